// Shapes and instances against the non-empty tiles of a tilemap: each cell
// whose masked value has an index and whose animation entry is not 0 is a
// tile; its shape is its picture in the collision-mask sprite, turned like the
// tile, and, for a precise sprite asked precisely, its set mask pixels.
//
// Invariant: the tilemap is found by element id in the layer builtins' target
// room; a missing tilemap, layer, cells or sprite answers false silently, only
// a missing tile set is reported.
#pragma once

#include <cstdint>

#include "instances/collision_queries.h"

class CInstance;

// Each answers true at the first tile hit and then adds the tilemap's
// reference to the list when one is given.
bool Tilemap_PointPlace(float x, float y, int32_t tilemap, CollisionHitList* list);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionHitList* list,
                           bool precise);
// The ellipse inscribed in the rectangle.
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionHitList* list,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, CollisionHitList* list,
                           bool precise);
// The instance's collision shape placed at (x, y); its position and box are
// put back before the answer.
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t tilemap, CollisionHitList* list,
                           bool precise);
