#include "instances/instance_ids.h"

#include "instances/instance.h"

int32_t Instance_NextId = INSTANCE_ID_FIRST - 1;

int32_t Instance_TakeNextId()
{
    if (Instance_NextId < INSTANCE_ID_FIRST - 1) Instance_NextId = INSTANCE_ID_FIRST - 1;
    return ++Instance_NextId;
}
