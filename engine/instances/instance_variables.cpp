#include "instances/instance_variables.h"

#include "script/builtin_variables.h"

void InstanceVariables_Register() {}
