// The file layer's builtin variables: the save area's name and the temporary and cache folders.
#include "data/folder_variables.h"

#include <string>

#include "data/sandbox.h"
#include "data/temp_folders.h"
#include "script/builtin_variables.h"
#include "script/game_header.h"
#include "script/variable_values.h"

namespace folder_variables {
using namespace variable_values;

bool GetSaveId(CInstance*, int32_t, RValue* out)
{
    Variable_DirectoryValue(out, GetSavePrePend());
    return true;
}
bool FolderValue(RValue* out, const std::string& folder)
{
    if (folder.empty())
        RValue_InitUndefined(out);
    else
        RValue_InitStringCopy(out, folder.c_str());
    return true;
}
bool GetTempDirectory(CInstance*, int32_t, RValue* out)
{
    const char* folder = TempFolder_Get();
    return FolderValue(out, folder ? std::string(folder) : std::string());
}
bool GetCacheDirectory(CInstance*, int32_t, RValue* out)
{
    const char* folder = CacheFolder_Get(g_GameHeader.projectName.c_str());
    return FolderValue(out, folder ? std::string(folder) : std::string());
}

} // namespace folder_variables

void Data_ProvideVariables()
{
    using namespace folder_variables;
    Variable_BuiltIn_Provide("game_save_id", GetSaveId, nullptr);
    Variable_BuiltIn_Provide("temp_directory", GetTempDirectory, nullptr);
    Variable_BuiltIn_Provide("cache_directory", GetCacheDirectory, nullptr);
}
