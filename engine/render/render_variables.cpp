// The renderer's builtin variables: the application surface.
#include "render/render_variables.h"

#include "render/surfaces.h"
#include "script/builtin_variables.h"
#include "script/variable_values.h"

namespace render_variables {
using namespace variable_values;

bool GetApplicationSurface(CInstance*, int32_t, RValue* out)
{
    return Ref(out, REFTYPE_SURFACE, GR_Surface_ApplicationSurface());
}

} // namespace render_variables

void Render_ProvideVariables()
{
    using namespace render_variables;
    Variable_BuiltIn_Provide("application_surface", GetApplicationSurface, nullptr);
}
