// Comma-separated text read into a new ds_grid of strings: as wide as the first row has
// fields, as tall as the text has non-empty lines. Double quotes protect commas and line
// breaks; a doubled quote inside quotes is one quote.
#pragma once

#include <cstdint>
#include <vector>

class CDS_Grid;

// The new grid's index, or -1 when the file is in neither the save area nor the bundle.
int32_t CSV_LoadToGrid(const char* name);
// The starts of the text's rows; line ends outside quotes are overwritten with 0 bytes.
std::vector<char*> CSV_SplitRows(char* text, int32_t rows, int32_t length);
// The number of rows CSV_SplitRows finds (empty lines are no rows).
int32_t CSV_CountRows(const char* text, int32_t length);
// Stores the text as a string value in the cell; outside the grid, or with no grid or text,
// nothing changes.
void Grid_SetCellText(CDS_Grid* grid, int32_t column, int32_t row, const char* text);
