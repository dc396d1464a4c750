// Nine-slice settings of a sprite: borders that keep their pixel size, a mode
// per edge and for the centre, and the drawing's cached mesh. The object is a
// script struct of the class "NineSlice" whose six native properties read and
// write the fields; sprites share the very object scripts hold.
//
// Invariant: `changed` is set by every change of a border or a tile mode.
#pragma once

#include <cstdint>
#include <vector>

#include "script/object.h"

enum NineSliceTileMode : int32_t {
    NINESLICE_STRETCH = 0,
    NINESLICE_REPEAT = 1,
    NINESLICE_MIRROR = 2,
    NINESLICE_BLANK = 3,
    NINESLICE_HIDE = 4
};
// Edges in the order of the tile modes.
enum NineSliceSlot : int32_t { NINESLICE_LEFT = 0, NINESLICE_TOP, NINESLICE_RIGHT, NINESLICE_BOTTOM, NINESLICE_CENTRE };
inline constexpr int32_t kNineSliceModeCount = 5;

// The drawing's cache of a tiled frame, a triangle list; its first field is the
// object's changed flag. Positions are relative to the unmoved frame's corner.
struct NineSliceMesh {
    bool changed = true;
    float width = 0, height = 0; // the signed draw size it was built for
    int32_t sprite = -1, frame = -1;
    float originX = 0, originY = 0; // the origin in draw space, with the size's sign
    std::vector<float> positions;   // x, y pairs
    std::vector<float> texCoords;   // u, v pairs

    int32_t VertexCount() const { return int32_t(positions.size() / 2); }
    void AddVertex(float x, float y, float u, float v);
};

class CSprite;

class CNineSliceData final : public DVObjectBase {
public:
    // A new object (borders 0, off, every mode stretch, changed), registered with the collector.
    CNineSliceData();
    ~CNineSliceData() override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
    // Draws a frame of a bitmap sprite stretched to w x h (signed: a negative
    // size mirrors), turned by angle degrees about (x, y).
    void Draw(float x, float y, float w, float h, float angle, uint32_t colour, float alpha, int32_t frame,
              const CSprite* sprite, bool ignoreOrigin);
    // Fills the mesh for a draw size, frame and sprite (any mode not stretch).
    void BuildTiledMesh(float w, float h, int32_t frame, const CSprite* sprite);
    void DrawMesh(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                  bool ignoreOrigin);

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tileModes[kNineSliceModeCount] = {0, 0, 0, 0, 0};
    NineSliceMesh mesh;
};

class CSprite;
// The sprite lets its nine-slice object and its collector proxy go.
void Sprite_ReleaseNineSlice(CSprite* sprite);

// A new game-data file starts with a new "NineSlicePrototype" (the previous
// one went with the collector's roots).
void NineSlice_ForgetPrototype();

// sprite_nineslice_create, sprite_get_nineslice and sprite_set_nineslice.
void NineSlice_AddFunctions();
