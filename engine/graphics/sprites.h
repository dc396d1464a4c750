// The sprite table: sprites by index, with the size, origin, bounding box and
// frame count that instances read, the per-pixel collision masks, and the
// reader of the game data's sprite chunk.
//
// Invariants: a collision mask covers the bounding box only ((bottom - top + 1)
// rows of ((right - left + 1) + 7) / 8 bytes, bit 7 of a byte is its leftmost
// pixel); a frame index is wrapped into 0..frame count - 1 before it selects a
// frame, mask or entry; frame entries and masks that lie in the game-data file
// are never freed or changed (a sprite using them does not own its entries).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/bitmaps.h"

class CInstance;
class CNineSliceData;
class GC_OwnerProxy;
struct TexturePageEntry;

// An instance's placement as the mask tests see it.
struct MaskTransform {
    float x = 0, y = 0;
    float xScale = 1, yScale = 1;
    float angle = 0; // degrees, counter-clockwise on screen
};
// A box in room pixels.
struct MaskBox {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Four corners of a tile, top-left, top-right, bottom-right, bottom-left:
// its cell in the room, or its picture in the tile set's mask sprite (where
// mirrored, flipped or turned tiles reorder the corners).
struct TileMaskQuad {
    float x[4] = {0, 0, 0, 0};
    float y[4] = {0, 0, 0, 0};
    float Left() const { return x[0]; }
    float Top() const { return y[0]; }
    float Right() const { return x[2]; }
    float Bottom() const { return y[2]; }
};

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
    SPRITE_KIND_VECTOR2 = 3
};
enum BBoxMode : int32_t { BBOX_AUTOMATIC = 0, BBOX_FULL_IMAGE = 1, BBOX_MANUAL = 2 };
enum CollisionKind : int32_t {
    COLLISION_BOX = 0,
    COLLISION_PRECISE = 1,
    COLLISION_ROTATED_RECT = 2,
    COLLISION_SKELETON = 3
};
// The shape argument of sprite_collision_mask.
enum MaskKind : int32_t {
    MASK_KIND_PRECISE = 0,
    MASK_KIND_RECTANGLE = 1,
    MASK_KIND_ELLIPSE = 2,
    MASK_KIND_DIAMOND = 3,
    MASK_KIND_SKELETON = 4
};

// A frame's pixels on the CPU: width x height 32-bit pixels, alpha in the top
// byte, rows top to bottom.
using SpriteBitmap = CBitmap32;

class CSprite {
public:
    CSprite() = default;
    ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    const char* name = nullptr; // owned by the sprite table
    // Bounding box in frame pixels, inclusive.
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t bboxMode = BBOX_AUTOMATIC;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t index = -1;
    int32_t kind = SPRITE_KIND_BITMAP;
    int32_t collisionKind = COLLISION_PRECISE;
    // Masks built at run time, one per frame; they take precedence over the file's.
    std::vector<std::vector<uint8_t>> collisionMasks;
    bool runtimeMasksBuilt = false;
    // Frame pixels kept on the CPU (sprites made at run time); empty otherwise.
    std::vector<std::unique_ptr<SpriteBitmap>> bitmaps;
    // The masks of the sprite's chunk entry, in place in the game-data file.
    const uint8_t* fileMasks = nullptr;
    int32_t fileMaskCount = 0;
    // One mask per frame rather than one for all frames.
    bool separateMasks = true;
    // Playback: frames per second (type 0) or per game frame (type 1).
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    // Each frame's place on a texture page (sprites from the game data), or
    // else each frame's own texture index (-1 for none).
    std::vector<TexturePageEntry*> frames;
    std::vector<int32_t> textures;
    // The largest distance from the origin to a frame corner, rounded up.
    int32_t boundingRadius = 0;
    bool transparent = true; // automatic boxes and precise masks look at alpha
    bool smooth = false;
    bool preload = true;
    bool fromDataFile = false;
    bool ownsFrameEntries = false; // the frame entries are records of the sprite's own
    // The nine-slice settings (shared with the scripts that hold them), or null;
    // the proxy keeps them reachable for the collector.
    CNineSliceData* nineSlice = nullptr;
    GC_OwnerProxy* gcProxy = nullptr;

    // Releases what the sprite holds and resets it to a 1 x 1 bitmap sprite
    // without frames (playback, bounding radius and file masks stay).
    void Clear();
    // Fills the sprite from its chunk entry at `entry` in the file at `base`;
    // false (after refusing the chunk) when a count or offset does not fit the file.
    bool LoadFromChunk(const uint8_t* entry, uint8_t* base);
    void ComputeBoundingRadius();
    // Attaches the object itself (not a copy), or detaches with null.
    void SetNineSlice(CNineSliceData* data);
    // The frame's page entry, or its texture index when the sprite has no
    // entries (both as a pointer-sized value); -1 for vector sprites and
    // sprites without frames.
    intptr_t GetTexturePageEntry(int32_t frame) const;

    // Drawing one frame; the sub-image selects it (floor, wrapped). Angles in
    // degrees, colours BGR, alpha 0..1.
    void Draw(float subImage, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
              float alpha) const;
    void DrawSimple(float subImage, float x, float y) const;
    // With the instance's position, image settings and image index.
    void DrawInstance(CInstance* instance) const;
    void DrawInstanceSimple(CInstance* instance) const;
    // The frame's top-left corner on (x, y), scaled to width x height.
    void DrawStretched(float subImage, float x, float y, float width, float height, uint32_t colour, float alpha) const;
    void DrawTiled(float subImage, float x, float y, float xScale, float yScale, bool hRepeat, bool vRepeat,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                   float alpha) const;
    // A rectangle of the full frame with its top-left corner at (x, y); bitmap sprites only.
    void DrawPart(float subImage, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, uint32_t colour, float alpha) const;
    // As DrawPart, turned about (x, y) by angle degrees, with the four corner
    // colours top-left, top-right, bottom-right, bottom-left.
    void DrawGeneral(float subImage, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    // The frame stretched onto four corners (top-left, top-right, bottom-right,
    // bottom-left); only frames on texture pages.
    void DrawPos(float subImage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha) const;

    // Bounding box and masks. The box is recomputed by its mode (a manual box
    // stands); masks are rebuilt from the frame bitmaps.
    void ComputeBBox();
    void BuildMasks();
    void FreeMasks();
    // The work of sprite_collision_mask on a bitmap sprite; the tolerance sits
    // in the top byte. Frames that lie in the game-data file are left alone.
    void SetCollisionMask(bool separate, int32_t mode, float left, float top, float right, float bottom,
                          int32_t maskKind, uint32_t toleranceShifted);
    void SetBBoxMode(int32_t mode);
    void SetManualBBox(float left, float top, float right, float bottom);
    // Run-length coded masks of a vector sprite, one stream per frame.
    void LoadVectorMasks(const uint8_t* const* streams, const uint32_t* lengths, int32_t count);
    // The frame read back from its texture page into a full-frame bitmap, or
    // null (a page not in rgba8unorm raises an error).
    std::unique_ptr<SpriteBitmap> GenerateBitmapDataForFrame(int32_t frame) const;
    // Reads every frame back into the bitmap array (bitmap sprites); false at
    // the first frame that cannot be read.
    bool MakeBitmapsFromTextures();
    // Clears the sprite and cuts the loader's first image into `count` frames
    // side by side.
    void LoadStrip(const IBitmapLoader* loader, bool removeBackground, bool smooth, int32_t count, bool keepBackground);
    // One texture per frame bitmap (preloaded when asked); nothing when the
    // frame entries lie in the data file.
    void CreateTextures();
    // Owned full-frame entries for the bitmaps, on their textures.
    void BuildFrameEntries();
    // A copy of a bitmap sprite (name and index stay); other kinds leave it alone.
    void Assign(const CSprite& source);
    // Appends the source's frames; refuses a destination from the data file.
    void Merge(const CSprite& source);
    // Each frame's alpha capped by the brightness of the source's frame.
    void SetAlphaFromSprite(const CSprite& source);
    // The sprite made from decoded R, G, B, A pixels cut into `count` frames
    // side by side (name and index stay); false without pixels.
    bool LoadFromImage(const uint8_t* rgba, int32_t imageWidth, int32_t imageHeight, int32_t count, bool precise,
                       bool removeBackground, bool smoothEdges, int32_t xOrig, int32_t yOrig, bool keepBackground);
    // From an encoded GIF, PNG or JPEG image (sides up to 16384 pixels).
    bool LoadFromMemory(const uint8_t* data, int32_t size, int32_t count, bool precise, bool removeBackground,
                        bool smoothEdges, int32_t xOrig, int32_t yOrig, bool keepBackground);
    // The sprite's frames replaced by one frame of the bitmap's size (name and index stay).
    void AddFrameFromSurfaceBitmap(std::unique_ptr<SpriteBitmap> bitmap, bool precise, bool removeBackground,
                                   bool smoothEdges, bool preloadFlag, int32_t xOrig, int32_t yOrig);
    // Appends a frame, resized to the sprite's size; the automatic box widens by its pixels.
    void AddFrameFromBitmap(std::unique_ptr<SpriteBitmap> bitmap);
    // From a data: URL, or a file of the save area or else the program's files.
    bool LoadFromFile(const char* fileName, int32_t count, bool precise, bool removeBackground, bool smoothEdges,
                      int32_t xOrig, int32_t yOrig, bool keepBackground);
    // Fills `mask` (bytes long) for the current box from the bitmap by the
    // shape kind; bytes of `previous` are ORed in.
    void BuildShapeMask(uint8_t* mask, size_t bytes, const SpriteBitmap* bitmap, int32_t maskKind, uint32_t tolerance,
                        const uint8_t* previous) const;

    // The frame's mask (frames wrap), or null when the sprite has none.
    const uint8_t* GetCollisionMask(int32_t frame) const;
    // Whether the mask bit at that frame pixel is set (false outside the
    // bounding box); a sprite without masks is solid over its bounding box.
    bool MaskPointAt(int32_t frame, int32_t imageX, int32_t imageY) const;
    bool HasEnabledNineSlice() const;
    // Whether a frame-space point hits a set bit of the mask (a null mask
    // hits); with the floor flag the point is floored, else truncated. A
    // nine-slice sprite first maps the point from the frame scaled by the
    // (absolute) scales onto its pixels.
    bool TestMaskPoint(float x, float y, const uint8_t* mask, float xScale, float yScale, bool floorFlag) const;
    // The instance box relative to the instance position before rotation;
    // legacy boxes end one pixel short on the right and bottom.
    MaskBox GetInstanceBBox(float xScale, float yScale, bool legacy) const;
    // The precise tests: pixel centres (default) or whole pixels on rounded
    // positions (legacy) over the overlap of the boxes, true at the first hit.
    static bool PreciseOverlap(const CSprite* a, int32_t frameA, const MaskBox& boxA, const MaskTransform& atA,
                               const CSprite* b, int32_t frameB, const MaskBox& boxB, const MaskTransform& atB);
    static bool PreciseOverlapLegacy(const CSprite* a, int32_t frameA, const MaskBox& boxA, const MaskTransform& atA,
                                     const CSprite* b, int32_t frameB, const MaskBox& boxB, const MaskTransform& atB);
    bool PrecisePoint(int32_t frame, const MaskTransform& at, float px, float py) const;
    // Position and point already rounded by the caller.
    bool PrecisePointLegacy(int32_t frame, const MaskTransform& at, float px, float py) const;
    // The rectangle ordered (left <= right, top <= bottom); legacy: rounded.
    bool PreciseRect(int32_t frame, const MaskBox& box, const MaskTransform& at, const MaskBox& rect) const;
    bool PreciseRectLegacy(int32_t frame, const MaskBox& box, const MaskTransform& at, const MaskBox& rect) const;
    // Segments; the caller orders nothing (legacy: position and ends rounded).
    bool PreciseLine(int32_t frame, const MaskBox& box, const MaskTransform& at, float x1, float y1, float x2,
                     float y2) const;
    bool PreciseLineLegacy(int32_t frame, const MaskBox& box, const MaskTransform& at, float x1, float y1, float x2,
                           float y2) const;
    // The ellipse inscribed in the ordered rectangle; position and rectangle rounded.
    bool PreciseEllipse(int32_t frame, const MaskBox& box, const MaskTransform& at, const MaskBox& rect) const;
    // This sprite placed as an instance against one tile: the room quad's pixel
    // centres inside the instance box that hit both the instance's mask and the
    // tile set's (a null mask of either is solid).
    bool PreciseTile(int32_t frame, const MaskBox& box, const MaskTransform& at, const TileMaskQuad& room,
                     const TileMaskQuad& maskQuad, const uint8_t* tileMask, const CSprite* tileSprite) const;
};

// A tile against a rectangle, the ellipse inscribed in one, or a segment
// (clipped to the tile, x1 <= x2): its mask sampled under the shape's points.
bool Tilemap_PreciseRect(const CSprite* sprite, const uint8_t* mask, const TileMaskQuad& room,
                         const TileMaskQuad& maskQuad, float x1, float y1, float x2, float y2);
bool Tilemap_PreciseEllipse(const CSprite* sprite, const uint8_t* mask, const TileMaskQuad& room,
                            const TileMaskQuad& maskQuad, float x1, float y1, float x2, float y2);
bool Tilemap_PreciseLine(const CSprite* sprite, const uint8_t* mask, const TileMaskQuad& room,
                         const TileMaskQuad& maskQuad, float x1, float y1, float x2, float y2);
// Shapes against a tile's room quad, without masks, on whole-pixel points.
bool Collision_EllipseHitsQuad(const TileMaskQuad& quad, float x1, float y1, float x2, float y2);
// The caller orders the ends so that x1 <= x2.
bool Collision_SegmentHitsQuad(const TileMaskQuad& quad, float x1, float y1, float x2, float y2);

// Whether a sphere at (x, y, z) may be seen: false when it lies wholly behind
// one of the view frustum's planes; the world matrix moves and scales it first
// when asked.
bool Sprite_SphereInView(float x, float y, float z, float radius, bool applyWorld);

// The table: a slot per index, null for an empty one.
extern int32_t g_SpriteCount;
extern CSprite** g_SpriteItems;

// The sprite, or null for an index outside the table or an empty slot.
CSprite* Sprite_Data(int32_t index);
// A collision mask's rows and bytes per row over a sprite's bounding box.
struct SpriteMaskShape {
    int32_t rows = 0;
    int32_t rowBytes = 0;
    size_t Bytes() const { return rows > 0 && rowBytes > 0 ? size_t(rows) * size_t(rowBytes) : 0; }
};
SpriteMaskShape Sprite_MaskShape(const CSprite& sprite);
// The page entry at that address when it is one the engine hands out to
// scripts (a sprite frame, a font's page entry, a tile set's entry or the
// fallback image); null for anything else.
const TexturePageEntry* Texture_HandedOutEntry(int64_t value);
// The tile sets' part of that check; the rooms area installs it.
void Texture_SetTilesetEntryCheck(bool (*handedOut)(const TexturePageEntry* entry));
bool Sprite_IsValid(int32_t index);
// The number of sub-images; 0 when no sprite has that index.
int32_t Sprite_GetFrameCount(int32_t index);
// The number of filled slots.
int32_t Sprite_Count();
// The number of sprites that came from the game data.
int32_t Sprite_DataFileCount();
// Appends a slot holding a new empty sprite named `name`, or "__newsprite"
// and its index; returns the index (-1 when the table cannot grow).
int32_t Sprite_AddEmpty(const char* name);
// Drops the last slot again (a failed load), so that the next add reuses it.
void Sprite_DropLast(int32_t index);
// Gives the slot's sprite its index and the slot's name, and maps the name.
void Sprite_Rename(int32_t index);
// A copy of the sprite in a new slot that owns its frames; -1 without sprite.
int32_t Sprite_Duplicate(int32_t index);
// The source copied into the destination slot (a new sprite when empty).
bool Sprite_Assign(int32_t destination, int32_t source);
// A new sprite from an image file or data: URL; -1 when it cannot be read,
// with the slot dropped again so that the next add takes the same index.
int32_t Sprite_Add(const char* fileName, int32_t count, bool precise, bool removeBackground, bool smoothEdges,
                   int32_t xOrig, int32_t yOrig);
// A frame bitmap from R, G, B, A pixels: converted with the options, or copied
// as it is when the background is kept; null without pixels.
std::unique_ptr<SpriteBitmap> Sprite_BitmapFromPixels(const uint8_t* rgba, int32_t w, int32_t h, bool removeBackground,
                                                      bool smoothEdges, bool keepBackground);
// The sprite's image replaced by a file's or a data: URL's; true when loaded.
bool Sprite_Replace(int32_t index, const char* fileName, int32_t count, bool precise, bool removeBackground,
                    bool smoothEdges, int32_t xOrig, int32_t yOrig);

// The sprite index with that name (the later of two of the same name), or -1.
int32_t Sprite_Find(const char* name);
// The sprite's name, or "<undefined>" for an index outside the table or an empty slot.
const char* Sprite_GetName(int32_t index);
// Appends the index of every filled slot, in index order.
void Sprite_CollectIds(std::vector<int32_t>& out);

// Empties the table (every sprite and name freed) before a game-data file is read.
void Sprite_Init();
// Reads the sprite chunk; an entry that does not fit the file refuses the chunk
// and leaves the table empty. Always true (the dispatcher reads the refusal).
bool Sprite_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base);
// Shut-down release of the whole table.
void Sprite_FreeAll();
// Deletes the sprite and empties its slot (the table never shrinks); false for
// an index outside the table or an empty slot.
bool Sprite_Delete(int32_t index);
// The image index unchanged when the count is 0 or less or the index lies in
// 0..count; otherwise wrapped into it.
float Sprite_WrapImageIndex(float imageIndex, float frameCount);
