#include "gamedata_writer_shaders.h"

#include <cstring>

namespace {

struct BlobBuilder {
    std::vector<uint8_t> bytes;
    uint32_t Size() const { return uint32_t(bytes.size()); }
    void Put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    uint32_t Append(uint32_t v)
    {
        const uint32_t at = Size();
        bytes.resize(at + 4);
        Put(at, v);
        return at;
    }
    uint32_t Text(const std::string& s)
    {
        const uint32_t at = Size();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        return at;
    }
};

} // namespace

std::vector<uint8_t> ShaderStageBlob(const ShaderStageDesc& st)
{
    BlobBuilder b;
    b.bytes.assign(52, 0);
    b.Put(4, uint32_t(st.buffers.size()));
    b.Put(8, uint32_t(st.uniforms.size()));
    b.Put(12, uint32_t(st.samplers.size()));
    b.Put(16, uint32_t(st.textures.size()));
    b.Put(20, uint32_t(st.inputs.size()));
    // Tables first with name words patched once the texts are laid out.
    std::vector<std::pair<uint32_t, std::string>> names;
    b.Put(28, b.Size());
    for (const auto& e : st.buffers) {
        names.emplace_back(b.Append(0), e.name);
        b.Append(e.slot), b.Append(0), b.Append(0), b.Append(e.size);
    }
    b.Put(32, b.Size());
    for (const auto& u : st.uniforms) {
        names.emplace_back(b.Append(0), u.name);
        for (uint32_t w : {u.buffer, u.offset, u.size, u.kind, u.columns, u.rows, u.elements}) b.Append(w);
    }
    b.Put(36, b.Size());
    for (const auto& s : st.samplers) names.emplace_back(b.Append(0), s.name), b.Append(s.slot), b.Append(0);
    b.Put(40, b.Size());
    for (const auto& s : st.textures) names.emplace_back(b.Append(0), s.name), b.Append(s.slot), b.Append(0);
    b.Put(44, b.Size());
    for (const auto& in : st.inputs) {
        names.emplace_back(b.Append(0), in.semantic);
        b.Append(in.index), b.Append(0), b.Append(0), b.Append(0);
    }
    for (const auto& [at, name] : names) b.Put(at, b.Text(name));
    const std::string code = "GLSL" + st.code;
    b.Put(24, uint32_t(code.size()));
    b.Put(48, b.Size());
    b.bytes.insert(b.bytes.end(), code.begin(), code.end());
    while (b.bytes.size() % 4 != 0) b.bytes.push_back(0);
    return b.bytes;
}

ChunkWriter& WriteShaders(GameDataWriter& writer, const std::vector<ShaderDesc>& shaders)
{
    ChunkWriter& c = writer.Chunk("SHDR");
    c.U32(uint32_t(shaders.size()));
    const uint32_t table = Placeholders(c, shaders.size());
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderDesc& s = shaders[i];
        if (!s.present) continue;
        // The blobs ahead of the entry.
        FilePlace vertex{}, pixel{};
        auto put = [&](const std::vector<uint8_t>& bytes) {
            const FilePlace at = c.Here();
            c.Bytes(bytes.data(), bytes.size());
            return at;
        };
        std::vector<uint8_t> errorText(s.error.begin(), s.error.end());
        errorText.resize((errorText.size() + 4) / 4 * 4, 0);
        if (!s.noVertex) vertex = put(s.noPixel ? errorText : ShaderStageBlob(s.vertex));
        if (!s.noPixel) pixel = put(s.noVertex ? errorText : ShaderStageBlob(s.pixel));
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(s.name);
        c.U32(uint32_t(s.kind) | (s.extension ? 0x80000000u : 0));
        for (int k = 0; k < 6; ++k) c.NoString();
        if (s.noVertex)
            c.U32(0);
        else
            c.Ref(vertex);
        if (s.noPixel)
            c.U32(0);
        else
            c.Ref(pixel);
        c.U32(uint32_t(s.attributes.size()));
        for (const std::string& a : s.attributes) c.String(a);
        if (s.extension) {
            c.U32(s.version);
            if (s.version > 0) c.Zeros(32);
        }
    }
    return c;
}
