// The variable chunk (VARI): the names of the variables that bytecode uses,
// each with the chain of its occurrences in the code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamedata_writer.h"

struct VariableDesc {
    std::string name;
    int32_t first = -1; // two fields the runtime reads and does not use
    int32_t second = -1;
    // Places of the instructions whose following word names the variable. They
    // must lie in chunks written before this one; their words' top five bits
    // are kept, the rest becomes the distance chain.
    std::vector<FilePlace> occurrences;
};

struct VariablesDesc {
    bool newFormat = true; // the 20-byte entries of bytecode version 15 and later
    uint32_t declaredCount = 0;
    uint32_t memberSlotHint = 0;
    uint32_t localsCount = 0;
    std::vector<VariableDesc> variables;
    bool terminator = false; // ends the list with a zero name offset
};

// Writes the chunk and the distance chains into the code words.
ChunkWriter& WriteVariables(GameDataWriter& writer, const VariablesDesc& desc);

// The function and variable references of assembled code entries, gathered by name in order of first use.
struct CodeReferences {
    using Uses = std::vector<std::pair<int32_t, std::string>>; // (offset in the entry, name)
    std::vector<FunctionRefDesc> functions;
    VariablesDesc variables;

    // The uses of one entry whose code starts at `start`.
    void Add(FilePlace start, const Uses& functionUses, const Uses& variableUses);
    // The FUNC chunk (new layout) then the VARI chunk.
    void Write(GameDataWriter& writer) const;
};
