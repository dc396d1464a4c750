// Keyboard and mouse state.
#pragma once

// Clears the keyboard and mouse state (after modal dialogs and error reports).
void IO_Clear();
