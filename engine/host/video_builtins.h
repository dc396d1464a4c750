// The video builtins of the platform table: one video at a time, its frames
// handed to the game as a surface by video_draw. video_draw owns that surface
// and a fixed buffer of width x height x 4 bytes that receives each frame, and
// remakes both when the video's size changes.
//
// video_open resolves the name beside the game data first, then in the save
// area; a name found in neither is refused unless it is an http or https URL.
#pragma once

// Registers video_open to video_get_volume in the table's order.
void Video_AddFunctions();
// Frees the frame surface and buffer (game end, tests).
void Video_FreeFrameTarget();
