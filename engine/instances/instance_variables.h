// The instance block of the builtin-variable table: position, motion, image,
// collision, path, time line, layer, sequence and physics state of instances.
#pragma once

// Adds the instance builtin variables to the table, in slot-id order. Runs
// before the global builtin variables register.
void InstanceVariables_Register();
