// The remote-debugger link as the rest of the engine sees it.
#pragma once

bool Debug_IsConnected();
// Records that a debugger connected or went away.
void Debug_SetConnected(bool connected);
// Appends console output to the log text sent with the next status packet.
void Debug_AppendLogText(const char* text);

// The debugger asked the game to wait for it (read at run start and game start).
extern bool Debugger_WaitRequested;
// The per-frame debugger service.
void Debug_NetworkUpdate();
// Re-arms pending breakpoints (after a game restart).
void Debug_ArmBreakpoints();
// Queues a message for the debugger's next status packet (category 2: game and room flow).
void Debug_AddEventMessage(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
