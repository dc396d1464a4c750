// Audio engine life cycle.
#include "audio/audio_engine.h"

void Audio_Quit()
{
    // Nothing is started yet, so there is nothing to stop.
}
