// The audio engine as the host drives it.
#pragma once

class DVObjectBase;

// The main audio bus struct, or null while no audio is set up.
DVObjectBase* Audio_GetMainBus();

// Starts audio (nothing under "-noaudio"): the library gets the engine's operation tables.
void Audio_Init();
// Shuts the audio library down; later calls do nothing.
void Audio_Quit();
// The per-frame audio work; also runs while frames only serve the debugger.
void Audio_Tick();
// Between-frame work, the last step of each pending-work pass.
void Audio_SubTick();
void Audio_SoundStopAll();
// Posts the "audio_system_status" system event.
void Audio_PostSystemStatusEvent();
