// The zip builtins: argument checks and results around the archive work.
#include <cstdint>

#include "data/buffer_async.h"
#include "data/zip_archive.h"
#include "platform/console.h"
#include "script/builtin_result.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

using Args = RValue*;

DVZipFile* ZipArg(const RValue* value)
{
    if (value->Kind() != VALUE_OBJECT || !value->obj || value->obj->kind != OBJECT_KIND_ZIP_FILE) return nullptr;
    return static_cast<DVZipFile*>(value->obj);
}

bool IsText(const RValue* value) { return value->Kind() == VALUE_STRING; }

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    int32_t level = 0;
    if (argc > 0) {
        level = Arg_GetInt32(args, 0);
        if (level < 0 || level > 9) {
            g_MainConsole->Output("zip_create() - compression level must be between 0 and 9 but specified value was "
                                  "%d - reverting to default\n",
                                  level);
            level = 0;
        }
    }
    RValue_Free(&result);
    RValue_InitObject(&result, new DVZipFile(level));
}

void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, -1);
    if (argc < 3) return Code_RaiseError("zip_add_file() - wrong number of arguments passed to function");
    DVZipFile* zip = ZipArg(&args[0]);
    if (!zip) return Code_RaiseError("zip_add_file() - first argument should be zip file object");
    if (!IsText(&args[1]))
        return Code_RaiseError("zip_add_file() - second argument should be path to destination location in zip file");
    if (!IsText(&args[2])) return Code_RaiseError("zip_add_file() - third argument should be path to source file");
    const int32_t flags = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    if (zip->saving.load())
        return Code_RaiseError("zip_add_file() - can't add new file as specified zip file is currently being saved");
    zip->entries.push_back({RValue_StringText(&args[1]), RValue_StringText(&args[2]), flags, -1});
    Result_SetNumber(result, 0);
}

void F_ZipSave(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, -1);
    if (Buffer_IsGroupOpen())
        return Code_RaiseError(
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    if (argc != 2) return Code_RaiseError("zip_save() - wrong number of arguments passed to function");
    DVZipFile* zip = ZipArg(&args[0]);
    if (!zip) return Code_RaiseError("zip_save() - first argument should be zip file object");
    if (!IsText(&args[1])) return Code_RaiseError("zip_save() - second argument should be output path");
    if (zip->saving.load())
        return Code_RaiseError(
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    const int32_t id = Zip_Save(zip, RValue_StringText(&args[1]));
    if (id == -2) return Code_RaiseError("zip_save() - couldn't create buffer for output zip");
    Result_SetNumber(result, id);
}

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, Zip_Unzip(Arg_GetString(args, 0), Arg_GetString(args, 1)));
}

void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, -1);
    if (Buffer_IsGroupOpen())
        return Code_RaiseError(
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    Result_SetNumber(result, Zip_UnzipAsync(Arg_GetString(args, 0), Arg_GetString(args, 1)));
}

} // namespace

void Zip_AddFunctions()
{
    Function_Add("zip_create", F_ZipCreate, -1, true);
    Function_Add("zip_add_file", F_ZipAddFile, -1, true);
    Function_Add("zip_save", F_ZipSave, -1, true);
    Function_Add("zip_unzip", F_ZipUnzip, 2, true);
    Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2, true);
}
