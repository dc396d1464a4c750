// The renderer's builtin variables, served to the runtime's table by name.
#pragma once

// Hands the bodies to the builtin-variable table (called before the table is filled).
void Render_ProvideVariables();
