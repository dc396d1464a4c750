#include "gamedata_writer_extensions.h"

namespace {

std::string ToBase64(const std::string& text)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const uint32_t v =
            uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < text.size()) {
        uint32_t v = uint32_t(uint8_t(text[i])) << 16;
        if (i + 1 < text.size()) v |= uint32_t(uint8_t(text[i + 1])) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < text.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void TextOrNone(ChunkWriter& c, const std::string& text)
{
    if (text.empty())
        c.NoString();
    else
        c.String(text);
}

} // namespace

ChunkWriter& WriteExtensions(GameDataWriter& writer, const std::vector<ExtensionPackageDesc>& packages)
{
    ChunkWriter& c = writer.Chunk("EXTN");
    c.U32(uint32_t(packages.size()));
    const uint32_t packageTable = Placeholders(c, packages.size());
    for (size_t p = 0; p < packages.size(); ++p) {
        const ExtensionPackageDesc& package = packages[p];
        if (package.empty) continue;
        c.RefAt(uint32_t(packageTable + 4 * p), c.Here());
        TextOrNone(c, package.internalName);
        TextOrNone(c, package.name);
        TextOrNone(c, package.version);
        c.NoString();
        const uint32_t fileListRef = Placeholders(c, 1);
        const uint32_t optionListRef = Placeholders(c, 1);

        c.RefAt(fileListRef, c.Here());
        c.U32(uint32_t(package.files.size()));
        const uint32_t fileTable = Placeholders(c, package.files.size());
        for (size_t f = 0; f < package.files.size(); ++f) {
            const ExtensionFileDesc& file = package.files[f];
            if (file.empty) continue;
            c.RefAt(uint32_t(fileTable + 4 * f), c.Here());
            TextOrNone(c, file.fileName);
            TextOrNone(c, file.finalFunction);
            TextOrNone(c, file.initFunction);
            c.I32(file.kind);
            c.U32(uint32_t(file.functions.size()));
            const uint32_t functionTable = Placeholders(c, file.functions.size());
            for (size_t n = 0; n < file.functions.size(); ++n) {
                const ExtensionFunctionDesc& function = file.functions[n];
                c.RefAt(uint32_t(functionTable + 4 * n), c.Here());
                c.String(function.name);
                c.I32(function.id);
                c.I32(function.callingConvention);
                c.I32(function.resultKind);
                c.String(function.externalName.empty() ? function.name : function.externalName);
                c.U32(uint32_t(function.arguments.size()));
                for (int32_t kind : function.arguments) c.I32(kind);
            }
        }

        c.RefAt(optionListRef, c.Here());
        c.U32(uint32_t(package.options.size()));
        const uint32_t optionTable = Placeholders(c, package.options.size());
        for (size_t o = 0; o < package.options.size(); ++o) {
            const ExtensionOptionDesc& option = package.options[o];
            c.RefAt(uint32_t(optionTable + 4 * o), c.Here());
            c.String(option.name);
            c.String(ToBase64(option.value));
            c.I32(option.type);
        }
    }
    return c;
}
