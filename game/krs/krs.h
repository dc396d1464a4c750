// The game's code layer: what a game source includes. Game code lives in
// namespace game and writes values, member access and calls as its scripts do;
// every operation is a call of the runtime's (see the headers listed here).
#pragma once

#include "krs/access.h"
#include "krs/calls.h"
#include "krs/frame.h"
#include "krs/function.h"
#include "krs/names.h"
#include "krs/registry.h"
#include "krs/value.h"
