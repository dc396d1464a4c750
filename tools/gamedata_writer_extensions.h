// The "EXTN" chunk: extension packages with their files, functions and options.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct ExtensionFunctionDesc {
    std::string name;
    std::string externalName; // empty: the name
    int32_t id = 0;
    int32_t callingConvention = 12;
    int32_t resultKind = 2;         // 1 a string
    std::vector<int32_t> arguments; // one kind each: 1 a string, 2 a number
};

struct ExtensionFileDesc {
    std::string fileName;
    std::string initFunction;
    std::string finalFunction;
    int32_t kind = 1;
    std::vector<ExtensionFunctionDesc> functions;
    bool empty = false; // written as a 0 offset
};

struct ExtensionOptionDesc {
    std::string name;
    std::string value; // written base64-encoded
    int32_t type = 2;  // 0 bool, 1 number, 2 string
};

struct ExtensionPackageDesc {
    std::string name;
    std::string version = "1.0.0";
    std::string internalName; // empty: no text
    std::vector<ExtensionFileDesc> files;
    std::vector<ExtensionOptionDesc> options;
    bool empty = false; // the package slot is written as a 0 offset
};

ChunkWriter& WriteExtensions(GameDataWriter& writer, const std::vector<ExtensionPackageDesc>& packages);
