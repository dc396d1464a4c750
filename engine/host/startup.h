// Start-up sequence, frame and shut-down of one life of the runtime.
#pragma once

void Runner_StartUp();
void Run_DoFrame();
void Runner_EndGame();
void Runner_StopInput();
void Runner_Shutdown();
void Runner_InitGameState();
void Runner_ReleaseGameState();
