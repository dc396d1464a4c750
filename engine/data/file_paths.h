// Taking file names apart, and reading the process environment. Both '\' and '/' separate
// folders here, as in the names games are written with.
#pragma once

#include <string>

// The text up to the last '\' or '/', with that separator when keepSeparator; empty when
// there is no separator.
std::string Path_ExtractDirectory(const char* path, bool keepSeparator);
// A drive letter and its colon at the start ("C:"), else empty.
std::string Path_GetDrive(const char* path);
// From the last '.' anywhere in the path (the dot included) to the end, else empty.
std::string Path_GetExtension(const char* path);
// The text after the last '\' or '/', or the whole text.
std::string Path_GetFileName(const char* path);
// False when the variable is not set.
bool Environment_GetVariable(const char* name, std::string* value);
// The process's current folder, without a trailing separator; empty when it cannot be read
// (removed, or out of reach).
std::string Runner_GetCurrentDirectory();
