// LoadSaveFile: a file held whole in memory with a stream-like interface, so that no
// operating-system file stays open across script calls. Open reads the whole file (bundle
// first, then save area); a file opened for writing reaches the save area only at close.
//
// Invariants: the data is a grow buffer of alignment 1 whose cursor is the file position and
// whose size is the file length; a zero byte always follows the data (the buffer's block is
// one byte longer and zero-filled), so number parsing stops at the end.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

struct LoadSaveFile {
    IBuffer* data = nullptr;
    bool textMode = false;
    std::string writeBackPath; // meaningful only while writeBack is 1
    int32_t writeBack = 0;
};

// The end marker LoadSaveFile_GetChar gives at and past the end.
inline constexpr char kLoadSaveFileEnd = char(0xFF);

// mode: the letters 't', 'r', 'w', 'a' and '+' anywhere in it. Null only when a read-only
// mode finds the file nowhere.
LoadSaveFile* LoadSaveFile_Open(const char* name, const char* mode);
// A read-only record over a copy of the bytes (no write-back).
LoadSaveFile* LoadSaveFile_FromBytes(const void* bytes, int32_t length);
// Writes back when asked to and frees the record; whether a write-back succeeded.
bool LoadSaveFile_Close(LoadSaveFile* file);

char LoadSaveFile_GetChar(LoadSaveFile* file);
// Every LF of the text not directly preceded by CR (in the text) is written as CR LF.
int32_t LoadSaveFile_PutString(LoadSaveFile* file, const char* text);
int32_t LoadSaveFile_Read(void* out, int32_t elementSize, int32_t count, LoadSaveFile* file);
int32_t LoadSaveFile_Write(const void* bytes, int32_t elementSize, int32_t count, LoadSaveFile* file);
// Skips white space, parses a number; the characters consumed (0 stores 0 in *out).
int32_t LoadSaveFile_ReadNumber(LoadSaveFile* file, double* out);
// origin 0 start, 1 current, 2 end; the new position.
int32_t LoadSaveFile_Seek(LoadSaveFile* file, int32_t offset, int32_t origin);
int32_t LoadSaveFile_Tell(const LoadSaveFile* file);
// The length of the file in memory.
int32_t LoadSaveFile_Size(const LoadSaveFile* file);
bool LoadSaveFile_IsEOF(const LoadSaveFile* file);
bool LoadSaveFile_IsEOL(const LoadSaveFile* file);
