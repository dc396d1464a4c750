#include "instances/instance_variables.h"

// No instance variables are served yet.
void InstanceVariables_Register() {}
