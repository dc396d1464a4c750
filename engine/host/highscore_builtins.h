// The classic high-score builtins of the interaction table. The table is read
// from "hiscore.dat" in the save area on the first use of any of them
// (highscore_clear marks it read without reading) and written at shut-down
// when it changed.
#pragma once

// Reads the file into the table (a missing or foreign file changes nothing).
void HighScore_Load();
// Whether the table has been loaded (or cleared) this run.
bool HighScore_Loaded();
// Process start: the default table, nothing loaded yet, nothing to save.
void HighScore_Reset();
// Shut-down: writes the file when the table changed; a failed write is
// reported on the main console and the table stays marked as changed.
bool HighScore_SaveAtShutdown();

// Registers highscore_clear, highscore_add, highscore_value, highscore_name
// and draw_highscore.
void HighScore_AddFunctions();
