// Loading native libraries: shared objects through the system's loader, and
// modules built into the runtime that stand in for a library (registered under
// the library's file name, found by the last component of the path asked for).
#pragma once

#include <cstddef>
#include <string>

// One exported name of a built-in module.
struct DynamicLibraryExport {
    const char* name;
    void* address;
};

// Registers (or replaces) a built-in module under a file name ("Steamworks.so").
// The export list is not copied.
void DynamicLibrary_RegisterModule(const char* fileName, const DynamicLibraryExport* exports, size_t count);

// Opens the library at the path: a built-in module whose file name is the path's
// last component, else the shared object. Null on failure, with *errorCode (an
// errno value: ENOENT when nothing is at the path, else ENOEXEC) and the loader's
// text in *errorText.
void* DynamicLibrary_Open(const char* path, int* errorCode, std::string* errorText);
// The address of an exported name, or null.
void* DynamicLibrary_Symbol(void* library, const char* name);
// Closes a library opened with DynamicLibrary_Open.
void DynamicLibrary_Close(void* library);
