// Point and rectangle containment in rectangles, circles and triangles: the
// six geometry builtins of the game table, which involve no instance.
#pragma once

// Barycentric test: the edge from the second to the third corner is outside,
// and a degenerate triangle contains nothing.
bool Geometry_PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);

void Containment_AddFunctions();
