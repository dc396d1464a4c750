// The camera builtins. A camera made by camera_create is a slot of the camera
// table with an identity view and projection; the views that use cameras come
// with the room draw. Camera ids are table indices and are never reused.
#include "instances/camera_builtins.h"

#include <vector>

#include "script/function_registry.h"
#include "script/value.h"

namespace {

struct Camera {
    bool inUse = true;
};

std::vector<Camera>& Cameras()
{
    static std::vector<Camera> cameras;
    return cameras;
}

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Cameras().push_back(Camera{});
    RValue_InitReal(&result, double(Cameras().size() - 1));
}

} // namespace

int32_t Camera_Count() { return int32_t(Cameras().size()); }

void Camera_AddFunctions() { Function_Add("camera_create", F_CameraCreate, 0, false); }
