// The seeded random stream: 1000 numbers drawn at seeding time and handed out
// in turn, so that the same seed replays the same decisions.
#pragma once

#include "krs/krs.h"

namespace game {
KRS_SCRIPTS(randomR_init, randomR_next, randomR, irandomR, randomR_range, irandomR_range)
}
