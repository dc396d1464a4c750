// The remote-debugger link as the rest of the engine sees it.
#pragma once

bool Debug_IsConnected();
// Records that a debugger connected or went away.
void Debug_SetConnected(bool connected);
// Appends console output to the log text sent with the next status packet.
void Debug_AppendLogText(const char* text);
