// The display builtins: the display's size and refresh rate, the system
// cursor in screen pixels, and the antialiasing and vsync settings that the
// next display reset applies. The shader capability query sits beside them.
#pragma once

void Display_AddFunctions();
// The shader builtins (shader_builtins.cpp).
void Shader_RegisterBuiltins();
