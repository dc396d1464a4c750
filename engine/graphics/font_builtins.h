// The font builtins: what script code asks of the font assets by index.
// Invariant: a value that names no font answers "<undefined>", never an error.
#pragma once

void Font_AddFunctions();
