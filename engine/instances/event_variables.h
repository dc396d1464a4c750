// The running event's builtin variables, served to the runtime's table by name.
#pragma once

// Hands the bodies to the builtin-variable table (called before the table is filled).
void Instances_ProvideEventVariables();
