// The host's builtin variables, served to the runtime's table by name.
#pragma once

// Hands the bodies to the builtin-variable table (called before the table is filled).
void Host_ProvideVariables();
