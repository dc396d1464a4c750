// The camera builtins. Today: cameras made by scripts, not yet assigned to views.
#pragma once

#include <cstdint>

void Camera_AddFunctions();

int32_t Camera_Count();
