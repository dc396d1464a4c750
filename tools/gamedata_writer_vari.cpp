#include "gamedata_writer_vari.h"

#include <algorithm>
#include <stdexcept>

ChunkWriter& WriteVariables(GameDataWriter& writer, const VariablesDesc& desc)
{
    ChunkWriter& chunk = writer.Chunk("VARI");
    if (desc.newFormat) chunk.U32(desc.declaredCount).U32(desc.memberSlotHint).U32(desc.localsCount);
    const uint32_t mask = desc.newFormat ? 0x0FFFFFFFu : 0x1FFFFFFFu;
    for (const VariableDesc& v : desc.variables) {
        chunk.String(v.name);
        if (desc.newFormat) chunk.I32(v.first).I32(v.second);
        chunk.I32(int32_t(v.occurrences.size()));
        if (v.occurrences.empty()) {
            chunk.U32(0);
            continue;
        }
        chunk.Ref(v.occurrences.front());
        for (size_t i = 0; i < v.occurrences.size(); ++i) {
            const FilePlace at = v.occurrences[i];
            const int64_t distance =
                i + 1 < v.occurrences.size() ? int64_t(v.occurrences[i + 1].offset) - int64_t(at.offset) : 0;
            if (i + 1 < v.occurrences.size() && v.occurrences[i + 1].chunk != at.chunk)
                throw std::invalid_argument("variable occurrences must share one chunk");
            ChunkWriter& code = writer.ChunkAt(at.chunk);
            const uint32_t word = code.ReadU32(at.offset + 4);
            code.PatchU32(at.offset + 4, (word & ~mask) | (uint32_t(distance) & mask));
        }
    }
    if (desc.terminator) chunk.U32(0);
    return chunk;
}

void CodeReferences::Add(FilePlace start, const Uses& functionUses, const Uses& variableUses)
{
    auto place = [&](int32_t at) { return FilePlace{start.chunk, start.offset + uint32_t(at)}; };
    for (const auto& [at, name] : functionUses) {
        auto f = std::find_if(functions.begin(), functions.end(), [&n = name](auto& d) { return d.name == n; });
        if (f == functions.end()) f = functions.insert(functions.end(), FunctionRefDesc{name, {}});
        f->occurrences.push_back(place(at));
    }
    std::vector<VariableDesc>& list = variables.variables;
    for (const auto& [at, name] : variableUses) {
        auto v = std::find_if(list.begin(), list.end(), [&n = name](auto& d) { return d.name == n; });
        if (v == list.end()) v = list.insert(list.end(), VariableDesc{name, -1, -1, {}});
        v->occurrences.push_back(place(at));
    }
}

void CodeReferences::Write(GameDataWriter& writer) const
{
    WriteFunctions(writer, functions, true);
    WriteVariables(writer, variables);
}
