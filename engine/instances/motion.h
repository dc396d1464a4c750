// The motion and movement builtins and the direct entry compiled code calls
// for motion_set. They all act on the calling instance.
#pragma once

class CInstance;

// motion_set for compiled code: direction (wrapped into 0..360) then speed.
void Motion_Set(CInstance* self, float direction, float speed);
void Motion_AddFunctions();
