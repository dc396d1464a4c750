// The text and binary file builtins and the file table's registration.
//
// Two tables of 32 slots, text and binary, independent of each other; handle n is slot n,
// 1 to 31, and the lowest free slot is always taken. A slot is free exactly when it holds no
// record. Nothing reaches the disk before a close (or, for binary files, shut-down).
#include "data/file_builtins.h"

#include <cstdio>
#include <string>

#include "data/file_system_builtins.h"
#include "data/load_save_file.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

enum BinaryMode : int32_t { BIN_READ = 0, BIN_WRITE = 1, BIN_READ_WRITE = 2 };
enum TextState : int32_t { TEXT_FREE = 0, TEXT_READING = 1, TEXT_WRITING = 2 };

struct BinarySlot {
    std::string path;
    int32_t mode = BIN_READ;
    LoadSaveFile* file = nullptr;
};

struct TextSlot {
    std::string path;
    int32_t state = TEXT_FREE;
    LoadSaveFile* file = nullptr;
};

BinarySlot g_binary[kFileSlots];
TextSlot g_text[kFileSlots];

constexpr int32_t kPathSize = 1024;
const char kTooMany[] = "Cannot open another file (maximum exceeded).";

bool ValidHandle(int32_t handle) { return handle >= 1 && handle < kFileSlots; }

// The lowest free binary slot, emptied of what an earlier use left; -1 after the report.
int32_t TakeBinarySlot()
{
    for (int32_t i = 1; i < kFileSlots; ++i) {
        if (g_binary[i].file != nullptr) continue;
        g_binary[i].path.clear();
        return i;
    }
    Code_RaiseErrorText(kTooMany);
    return -1;
}

int32_t TakeTextSlot()
{
    for (int32_t i = 1; i < kFileSlots; ++i) {
        if (g_text[i].state != TEXT_FREE) continue;
        if (g_text[i].file != nullptr) LoadSaveFile_Close(g_text[i].file);
        g_text[i].file = nullptr;
        g_text[i].path.clear();
        return i;
    }
    Code_RaiseErrorText(kTooMany);
    return -1;
}

std::string Resolved(int (*resolve)(char*, int, const char*), const char* name)
{
    char path[kPathSize];
    resolve(path, sizeof path, name);
    return path;
}

// The save area's copy when there is one, else the bundle's; empty when neither exists.
std::string ExistingPath(const char* name)
{
    if (LoadSave_SaveFileExists(name)) return Resolved(LoadSave_ResolveWritePath, name);
    if (LoadSave_FileExists(name)) return Resolved(LoadSave_ResolveReadPath, name);
    return std::string();
}

BinarySlot* OpenBinary(RValue* args, int index)
{
    const int32_t handle = Arg_GetInt32(args, index);
    if (ValidHandle(handle) && g_binary[handle].file != nullptr) return &g_binary[handle];
    Code_RaiseErrorText("File is not opened.");
    return nullptr;
}

TextSlot* TextIn(RValue* args, int32_t state, const char* report)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    if (ValidHandle(handle) && g_text[handle].state == state) return &g_text[handle];
    Code_RaiseErrorText(report);
    return nullptr;
}

TextSlot* Reading(RValue* args) { return TextIn(args, TEXT_READING, "File is not opened for reading."); }
TextSlot* Writing(RValue* args) { return TextIn(args, TEXT_WRITING, "File not opened for writing."); }

// ---- binary files -----------------------------------------------------------

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t mode = Arg_GetInt32(args, 1);
    const int32_t slot = TakeBinarySlot();
    if (slot < 0 || name == nullptr) return;
    std::string path = ExistingPath(name);
    if (path.empty()) path = Resolved(LoadSave_ResolveWritePath, name);
    const char* openMode = mode == BIN_READ ? "rb" : mode == BIN_WRITE ? "wb" : "rw";
    if (mode != BIN_READ) File_CreateDirectoriesFor(path.c_str());
    LoadSaveFile* file = LoadSaveFile_Open(path.c_str(), openMode);
    if (file == nullptr) {
        g_MainConsole->Output("Error opening binary file %s\n", name);
        return;
    }
    BinarySlot& s = g_binary[slot];
    s.path = path;
    s.mode = mode == BIN_READ || mode == BIN_WRITE ? mode : BIN_READ_WRITE;
    s.file = file;
    File_SetNumber(result, slot);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    if (!ValidHandle(handle) || g_binary[handle].file == nullptr) {
        Code_RaiseErrorText("Trying to rewrite unopened file.");
        return;
    }
    BinarySlot& s = g_binary[handle];
    LoadSaveFile_Close(s.file);
    s.file = LoadSaveFile_Open(s.path.c_str(), "wb+");
    LoadSaveFile_Seek(s.file, 0, 0);
    s.mode = BIN_WRITE;
}

void F_FileBinClose(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    const int32_t handle = Arg_GetInt32(args, 0);
    if (!ValidHandle(handle) || g_binary[handle].file == nullptr) {
        Code_RaiseErrorText("Trying to close unopened file.");
        return;
    }
    BinarySlot& s = g_binary[handle];
    const bool written = LoadSaveFile_Close(s.file);
    s.file = nullptr;
    s.path.clear();
    File_SetNumber(result, written ? 1 : 0);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    if (BinarySlot* s = OpenBinary(args, 0)) File_SetNumber(result, LoadSaveFile_Tell(s->file));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    if (BinarySlot* s = OpenBinary(args, 0)) File_SetNumber(result, LoadSaveFile_Size(s->file));
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinarySlot* s = OpenBinary(args, 0);
    if (s == nullptr) return;
    const int32_t position = Arg_GetInt32(args, 1);
    LoadSaveFile_Seek(s->file, position > 0 ? position : 0, 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    BinarySlot* s = OpenBinary(args, 0);
    if (s == nullptr) return;
    uint8_t byte = 0;
    if (s->mode == BIN_WRITE || LoadSaveFile_Read(&byte, 1, 1, s->file) != 1) {
        Code_RaiseErrorText("Error reading byte.");
        return;
    }
    File_SetNumber(result, byte);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinarySlot* s = OpenBinary(args, 0);
    if (s == nullptr || s->mode == BIN_READ) return;
    const auto byte = uint8_t(Arg_GetInt32(args, 1) & 0xFF);
    LoadSaveFile_Write(&byte, 1, 1, s->file);
}

// ---- text files -------------------------------------------------------------

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, -1);
    const char* text = RValue_StringText(&args[0]);
    if (text == nullptr) {
        g_MainConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t slot = TakeTextSlot();
    if (slot < 0) return;
    TextSlot& s = g_text[slot];
    s.file = LoadSaveFile_FromBytes(text, int32_t(std::char_traits<char>::length(text)));
    s.path = "FileFromString";
    s.state = TEXT_READING;
    File_SetNumber(result, slot);
}

// Opens the slot's record at path with mode; state on success.
void OpenText(RValue& result, int32_t slot, const std::string& path, const char* mode, int32_t state)
{
    LoadSaveFile* file = LoadSaveFile_Open(path.c_str(), mode);
    if (file == nullptr) {
        g_MainConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    TextSlot& s = g_text[slot];
    s.file = file;
    s.path = path;
    s.state = state;
    File_SetNumber(result, slot);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t slot = TakeTextSlot();
    if (slot < 0 || name == nullptr) return;
    const std::string path = ExistingPath(name);
    if (path.empty()) {
        g_MainConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    OpenText(result, slot, path, "rt", TEXT_READING);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t slot = TakeTextSlot();
    if (slot < 0 || name == nullptr) return;
    const std::string path = Resolved(LoadSave_ResolveWritePath, name);
    File_CreateDirectoriesFor(path.c_str());
    OpenText(result, slot, path, "w", TEXT_WRITING);
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t slot = TakeTextSlot();
    if (slot < 0 || name == nullptr) return;
    const std::string path = Resolved(LoadSave_ResolveWritePath, name);
    // The bundle's copy is carried into the save area first, so the append starts from it.
    if (!LoadSave_SaveFileExists(name) && LoadSave_FileExists(name)) {
        int32_t length = 0;
        if (uint8_t* block = LoadSave_ReadBundleFile(name, &length)) {
            LoadSave_WriteSaveFile(name, block, length);
            LoadSave_FreeBlock(block);
        }
    }
    File_CreateDirectoriesFor(path.c_str());
    OpenText(result, slot, path, "a+", TEXT_WRITING);
}

void F_FileTextClose(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    const int32_t handle = Arg_GetInt32(args, 0);
    if (!ValidHandle(handle)) {
        Code_RaiseErrorText("Trying to close text file that has not been opened.");
        return;
    }
    TextSlot& s = g_text[handle];
    bool written = false;
    if (s.state != TEXT_FREE) {
        s.path.clear();
        written = LoadSaveFile_Close(s.file);
        s.file = nullptr;
    }
    s.state = TEXT_FREE;
    File_SetNumber(result, written ? 1 : 0);
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetStringCopy(&result, "");
    TextSlot* s = Reading(args);
    if (s == nullptr) return;
    std::string text;
    text.reserve(1024);
    while (!LoadSaveFile_IsEOF(s->file)) {
        const char c = LoadSaveFile_GetChar(s->file);
        if (c == '\r' || c == '\n') {
            LoadSaveFile_Seek(s->file, -1, 1); // the break stays for readln
            break;
        }
        if (c != kLoadSaveFileEnd) text += c;
    }
    RValue_SetStringCopy(&result, text.c_str());
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    TextSlot* s = Reading(args);
    if (s == nullptr) return;
    double value = 0;
    LoadSaveFile_ReadNumber(s->file, &value);
    File_SetNumber(result, value);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetStringCopy(&result, "");
    TextSlot* s = Reading(args);
    if (s == nullptr) return;
    std::string text;
    while (!LoadSaveFile_IsEOF(s->file)) {
        const char c = LoadSaveFile_GetChar(s->file);
        text += c;
        if (c == '\n') break;
    }
    RValue_SetStringCopy(&result, text.c_str());
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    if (TextSlot* s = Reading(args)) File_SetNumber(result, LoadSaveFile_IsEOF(s->file) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, 0);
    if (TextSlot* s = Reading(args)) File_SetNumber(result, LoadSaveFile_IsEOL(s->file) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextSlot* s = Writing(args);
    if (s == nullptr) return;
    if (const char* text = Arg_GetString(args, 1)) LoadSaveFile_PutString(s->file, text);
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    TextSlot* s = Writing(args);
    if (s == nullptr) return;
    char number[64];
    std::snprintf(number, sizeof number, "%g ", Arg_GetReal(args, 1));
    LoadSaveFile_PutString(s->file, number);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (TextSlot* s = Writing(args)) LoadSaveFile_PutString(s->file, "\n");
}

} // namespace

void File_CloseAllBinary()
{
    for (BinarySlot& s : g_binary) {
        if (s.file != nullptr) LoadSaveFile_Close(s.file);
        s.file = nullptr;
        s.path.clear();
        s.mode = BIN_READ;
    }
}

void File_CloseAllText()
{
    for (TextSlot& s : g_text) {
        if (s.file != nullptr && !LoadSaveFile_Close(s.file) && s.state == TEXT_WRITING)
            g_MainConsole->Output("ERROR: could not write text file %s\n", s.path.c_str());
        s = TextSlot{};
    }
}

void File_DropAllText()
{
    for (TextSlot& s : g_text) {
        if (s.file != nullptr) {
            s.file->writeBack = 0;
            LoadSaveFile_Close(s.file);
        }
        s = TextSlot{};
    }
}

LoadSaveFile* File_TextRecord(int32_t handle) { return ValidHandle(handle) ? g_text[handle].file : nullptr; }
LoadSaveFile* File_BinaryRecord(int32_t handle) { return ValidHandle(handle) ? g_binary[handle].file : nullptr; }

void File_AddFunctions()
{
    Function_Add("file_bin_open", F_FileBinOpen, 2, false);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, false);
    Function_Add("file_bin_close", F_FileBinClose, 1, false);
    Function_Add("file_bin_position", F_FileBinPosition, 1, false);
    Function_Add("file_bin_size", F_FileBinSize, 1, false);
    Function_Add("file_bin_seek", F_FileBinSeek, 2, false);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, false);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, false);
    Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, false);
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1, false);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, false);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, false);
    Function_Add("file_text_close", F_FileTextClose, 1, false);
    Function_Add("file_text_read_string", F_FileTextReadString, 1, false);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1, false);
    Function_Add("file_text_readln", F_FileTextReadln, 1, false);
    Function_Add("file_text_eof", F_FileTextEof, 1, false);
    Function_Add("file_text_eoln", F_FileTextEoln, 1, false);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2, false);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2, false);
    Function_Add("file_text_writeln", F_FileTextWriteln, 1, false);
    FileSystem_AddFunctions();
}
