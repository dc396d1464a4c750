// The vertex_format_* builtins over the format registry (vertex_formats.h):
// a format is built element by element between vertex_format_begin and
// vertex_format_end and handed to scripts as a vertex-format reference.
// Invariant: a refused call leaves the builder as it was.
#pragma once

#include <cstdint>

void VertexFormat_Register();
