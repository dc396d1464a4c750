#include "instances/instance_ids.h"

int32_t Instance_NextId = 0;
