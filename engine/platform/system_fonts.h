// The system's fonts folder: where font_add looks for a font file last. One
// configured folder (not searched below it); a name is tried as given, then
// with ".ttf" appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The folder looked in; "" restores the default.
void SystemFont_SetFolder(const char* folder);
const std::string& SystemFont_Folder();
// Whether the folder holds the name, or the name with ".ttf".
bool SystemFont_Exists(const char* name);
// The whole file found by the same rule, or null; `size` gets its length.
std::unique_ptr<uint8_t[]> SystemFont_Load(const char* name, uint32_t* size);
