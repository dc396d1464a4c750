// The graphics assets' builtin variables: the font texture-page size.
#include "graphics/graphics_variables.h"

#include "graphics/graphics_assets.h"
#include "script/args.h"
#include "script/builtin_variables.h"
#include "script/variable_values.h"

namespace graphics_variables {
using namespace variable_values;

bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out)
{
    RValue_InitInt64(out, g_FontTexturePageSize);
    return true;
}
bool SetFontTexturePageSize(CInstance*, int32_t, RValue* value)
{
    g_FontTexturePageSize = Arg_GetInt32(value, 0);
    return true;
}

} // namespace graphics_variables

void Graphics_ProvideVariables()
{
    using namespace graphics_variables;
    Variable_BuiltIn_Provide("font_texture_page_size", GetFontTexturePageSize, SetFontTexturePageSize);
}
