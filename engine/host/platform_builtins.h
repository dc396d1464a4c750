// The platform builtin table ("Dravin.." group): the builtins that do real work
// on this platform, the stubs of other platforms' services, and last the
// runtime's internal builtins, registered in this fixed order.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

void Platform_AddFunctions();

void F_DeviceMouseCheckButton(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseX(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DeviceMouseY(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The application surface's rectangle in the window as [left, top, right, bottom].
void F_ApplicationGetPosition(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
