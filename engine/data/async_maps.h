// The maps and buffers of the async list: each record's header map, the
// progress map of a receiving request and the buffer of a posted event.
#pragma once

// Hands the async list its map and buffer operations.
void AsyncMaps_Install();
