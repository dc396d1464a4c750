// The builtin variables served through an instance.
#pragma once

// Adds the instance block of the builtin-variable table, in its fixed order.
void InstanceVariables_Register();
