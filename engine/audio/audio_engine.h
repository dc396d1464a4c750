// The audio engine as the host drives it.
#pragma once

// Shuts the audio library down; later calls do nothing.
void Audio_Quit();
