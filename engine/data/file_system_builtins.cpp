// File-system, file-name, parameter and environment builtins, and load_csv.
//
// Tests look in the bundle and in the save area; anything that changes the disk works on the
// write-resolved (save-area) path only. The find list holds names without folder part, each
// once, the save area's before the bundle's.
#include "data/file_system_builtins.h"

#include <set>
#include <string>
#include <vector>

#include "data/csv.h"
#include "data/file_paths.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

ParameterCountFn g_parameterCount = nullptr;
ParameterAtFn g_parameterAt = nullptr;

struct FindList {
    std::vector<std::string> names;
    size_t next = 0;
    bool active = false;
};
FindList g_find;

constexpr uint32_t kAttributeMask = 0x37;
constexpr uint32_t kDirectory = 16;

std::string WritePath(const char* name, int size = 1024)
{
    std::string path(size_t(size), '\0');
    if (LoadSave_ResolveWritePath(path.data(), size, name) != 0) return std::string();
    path.resize(std::char_traits<char>::length(path.c_str()));
    return path;
}

std::string ReadPath(const char* name, int size = 1024)
{
    std::string path(size_t(size), '\0');
    LoadSave_ResolveReadPath(path.data(), size, name);
    path.resize(std::char_traits<char>::length(path.c_str()));
    return path;
}

// The save area's copy when it has one, else the bundle's, else empty.
std::string FileSystemExistingPath(const char* name)
{
    if (LoadSave_SaveFileExists(name)) return WritePath(name);
    if (LoadSave_FileExists(name)) return ReadPath(name);
    return std::string();
}

// An argument's text, copied (a second argument read may reuse the first one's storage).
std::string TextArg(RValue* args, int index)
{
    const char* text = Arg_GetString(args, index);
    return text != nullptr ? text : "";
}

void SetBool(RValue& result, bool value)
{
    RValue_Free(&result);
    RValue_InitBool(&result, value);
}
void SetText(RValue& result, const std::string& text) { RValue_SetStringCopy(&result, text.c_str()); }

void F_FileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    File_SetNumber(result, LoadSave_FileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    SetBool(result, LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name));
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string from = TextArg(args, 0), to = TextArg(args, 1);
    bool renamed = false;
    if (LoadSave_SaveFileExists(from.c_str())) {
        const std::string fromPath = WritePath(from.c_str(), 2048);
        const std::string toPath = WritePath(to.c_str(), 2048);
        renamed = !fromPath.empty() && !toPath.empty() && File_Rename(fromPath.c_str(), toPath.c_str()) == 0;
    }
    SetBool(result, renamed);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_SetNumber(result, -1);
    const std::string source = TextArg(args, 0), destination = TextArg(args, 1);
    const std::string sourcePath = FileSystemExistingPath(source.c_str());
    const std::string destinationPath = WritePath(destination.c_str());
    File_CreateDirectoriesFor(destinationPath.c_str());
    // The source is read whole before the destination is opened: a copy onto itself (or onto
    // another name of the same file) must not truncate what it is copying.
    int32_t length = 0;
    uint8_t* block = LoadSave_ReadWholeFile(sourcePath.c_str(), &length);
    if (block == nullptr) block = LoadSave_ReadBundleFile(source.c_str(), &length);
    if (block == nullptr) {
        g_MainConsole->Output("Unable to open source file %s\n", source.c_str());
        return;
    }
    const bool written = File_WriteReplacing(destinationPath.c_str(), block, length > 0 ? size_t(length) : 0);
    LoadSave_FreeBlock(block);
    if (!written) {
        g_MainConsole->Output("Unable to write destination file %s\n", destination.c_str());
        return;
    }
    File_SetNumber(result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    const bool found = Directory_Exists(WritePath(name).c_str()) || Directory_Exists(ReadPath(name).c_str());
    File_SetNumber(result, found ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string path = WritePath(Arg_GetString(args, 0));
    SetBool(result, !path.empty() && Directory_Create(path.c_str()));
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string path = WritePath(Arg_GetString(args, 0));
    if (!path.empty()) Directory_Delete(path.c_str());
}

// Whether a search with these attributes takes an entry.
bool Takes(uint32_t wanted, uint32_t attributes)
{
    if ((attributes & kDirectory) != 0) return (wanted & kDirectory) != 0;
    return wanted == 0 || wanted == kDirectory || (wanted & attributes & kAttributeMask) != 0;
}

// Adds the matching entries of the folder that the resolved mask names.
void FindIn(const std::string& mask, uint32_t wanted, std::set<std::string>* seen)
{
    if (mask.empty()) return;
    const std::string folder = Path_ExtractDirectory(mask.c_str(), false);
    const std::string pattern = Path_GetFileName(mask.c_str());
    for (const FolderEntry& entry : File_ListFolder(folder.empty() ? "/" : folder.c_str(), pattern.c_str())) {
        if (!Takes(wanted, entry.attributes) || !seen->insert(entry.name).second) continue;
        g_find.names.push_back(entry.name);
    }
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    File_FindClose();
    const std::string mask = TextArg(args, 0);
    const auto wanted = uint32_t(Arg_GetInt32(args, 1));
    std::set<std::string> seen;
    FindIn(WritePath(mask.c_str()), wanted, &seen);
    FindIn(ReadPath(mask.c_str()), wanted, &seen);
    if (g_find.names.empty()) {
        SetText(result, "");
        return;
    }
    g_find.active = true;
    g_find.next = 1;
    SetText(result, g_find.names[0]);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!g_find.active || g_find.next >= g_find.names.size()) {
        SetText(result, "");
        return;
    }
    SetText(result, g_find.names[g_find.next++]);
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int32_t, RValue*) { File_FindClose(); }

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string nameCopy = TextArg(args, 0);
    const auto mask = uint32_t(Arg_GetInt32(args, 1));
    uint32_t attributes = 0;
    if (!File_GetAttributes(WritePath(nameCopy.c_str()).c_str(), &attributes) &&
        !File_GetAttributes(ReadPath(nameCopy.c_str()).c_str(), &attributes))
        attributes = 0;
    File_SetNumber(result, attributes & kAttributeMask & mask);
}

void F_FilenameName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetText(result, Path_GetFileName(Arg_GetString(args, 0)));
}

// The folder of the file's resolved path, with its separator; empty when it exists nowhere.
std::string FolderOfExisting(const char* name)
{
    return Path_ExtractDirectory(FileSystemExistingPath(name).c_str(), true);
}

bool EndsWithSeparator(const std::string& text) { return !text.empty() && (text.back() == '/' || text.back() == '\\'); }

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* path = Arg_GetString(args, 0);
    if (path == nullptr) {
        Code_RaiseErrorText("null string passed to filename_path");
        return;
    }
    if (*path == '\0') {
        SetText(result, "");
        return;
    }
    std::string folder = Path_ExtractDirectory(path, true);
    if (folder.empty()) {
        folder = FolderOfExisting(path);
        if (folder.empty()) {
            SetText(result, "");
            return;
        }
    }
    if (!EndsWithSeparator(folder)) folder += '/';
    SetText(result, folder);
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* path = Arg_GetString(args, 0);
    if (path == nullptr) {
        Code_RaiseErrorText("null string passed to filename_dir");
        return;
    }
    std::string folder = Path_ExtractDirectory(path, false);
    if (folder.empty()) folder = Path_ExtractDirectory(FileSystemExistingPath(path).c_str(), false);
    if (folder.size() > 1 && EndsWithSeparator(folder)) folder.pop_back();
    SetText(result, folder);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetText(result, Path_GetDrive(Arg_GetString(args, 0)));
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetText(result, Path_GetExtension(Arg_GetString(args, 0)));
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string text = TextArg(args, 0);
    const std::string ext = TextArg(args, 1);
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos) {
        text.resize(dot);
    } else if (!ext.empty() && ext[0] != '.') {
        text += '.';
    }
    SetText(result, text + ext);
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    File_SetNumber(result, Parameter_GetCount());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string text;
    Parameter_GetString(Arg_GetInt32(args, 0), &text);
    SetText(result, text);
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string value;
    Environment_GetVariable(Arg_GetString(args, 0), &value);
    SetText(result, value);
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_DS_GRID, uint32_t(-1));
    const char* name = RValue_StringText(&args[0]);
    if (name == nullptr) {
        Code_RaiseErrorText("load_csv - parameter should be a filename");
        return;
    }
    const int32_t grid = CSV_LoadToGrid(name);
    RValue_InitRef(&result, REFTYPE_DS_GRID, uint32_t(grid));
}

} // namespace

void Parameter_SetSource(ParameterCountFn count, ParameterAtFn at)
{
    g_parameterCount = count;
    g_parameterAt = at;
}

int32_t Parameter_GetCount() { return g_parameterCount != nullptr ? g_parameterCount() : 0; }

bool Parameter_GetString(int32_t index, std::string* out)
{
    if (index < 0 || index >= Parameter_GetCount() || g_parameterAt == nullptr) return false;
    const char* text = g_parameterAt(index);
    if (text == nullptr) return false;
    if (out != nullptr) *out = text;
    return true;
}

void File_FindClose() { g_find = FindList{}; }

void FileSystem_AddFunctions()
{
    Function_Add("file_exists", F_FileExists, 1, false);
    Function_Add("file_delete", F_FileDelete, 1, false);
    Function_Add("file_rename", F_FileRename, 2, false);
    Function_Add("file_copy", F_FileCopy, 2, false);
    Function_Add("directory_exists", F_DirectoryExists, 1, false);
    Function_Add("directory_create", F_DirectoryCreate, 1, false);
    Function_Add("directory_destroy", F_DirectoryDestroy, 1, false);
    Function_Add("file_find_first", F_FileFindFirst, 2, false);
    Function_Add("file_find_next", F_FileFindNext, 0, false);
    Function_Add("file_find_close", F_FileFindClose, 0, false);
    Function_Add("file_attributes", F_FileAttributes, 2, false);
    Function_Add("filename_name", F_FilenameName, 1, false);
    Function_Add("filename_path", F_FilenamePath, 1, false);
    Function_Add("filename_dir", F_FilenameDir, 1, false);
    Function_Add("filename_drive", F_FilenameDrive, 1, false);
    Function_Add("filename_ext", F_FilenameExt, 1, false);
    Function_Add("filename_change_ext", F_FilenameChangeExt, 2, false);
    Function_Add("parameter_count", F_ParameterCount, 0, false);
    Function_Add("parameter_string", F_ParameterString, 1, false);
    Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, false);
}

void File_AddCsvFunction() { Function_Add("load_csv", F_LoadCsv, 1, false); }
