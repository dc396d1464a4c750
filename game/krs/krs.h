// The game's code layer: what a game source includes. Game code lives in
// namespace game and writes values, member access and calls as its scripts do;
// every operation is a call of the runtime's (see the headers listed here).
// A game file keeps what is its own (KRS_VARS, KRS_BUILTINS, KRS_ASSETS,
// helpers, constants) in `namespace KRS_FILE { ... }` inside namespace game and
// defines its functions outside it: the build gives every file its own
// KRS_FILE, so files compiled in one batch never see each other's names.
#pragma once

#include "krs/access.h"
#include "krs/calls.h"
#include "krs/frame.h"
#include "krs/function.h"
#include "krs/names.h"
#include "krs/registry.h"
#include "krs/value.h"
