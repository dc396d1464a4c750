#include "rooms/camera_cache.h"

#include <cmath>
#include <memory>

#include "instances/camera.h"
#include "render/vertex_batch.h"
#include "script/operators.h"

namespace {

struct CameraCacheState {
    std::unique_ptr<CCamera> slots[CAMERA_CACHE_SLOTS];
    int64_t stamps[CAMERA_CACHE_SLOTS];
    int64_t hits = 0, fills = 0;
    CameraCacheState() { Clear(); }
    void Clear()
    {
        for (int32_t i = 0; i < CAMERA_CACHE_SLOTS; ++i) {
            slots[i].reset();
            stamps[i] = -1;
        }
        hits = fills = 0;
    }
};

CameraCacheState& CamCache()
{
    static CameraCacheState cache;
    return cache;
}

uint64_t g_renderStatistics = 0;

bool CamCacheNear(float a, float b) { return std::fabs(double(a) - double(b)) <= ComparisonEpsilon; }

} // namespace

void CameraCache_SetOrtho(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (camera == nullptr) return;
    CameraCacheState& c = CamCache();
    const int64_t frame = int64_t(VertexBuilder_Frame());
    for (int32_t i = 0; i < CAMERA_CACHE_SLOTS; ++i) {
        const CCamera* s = c.slots[i].get();
        if (c.stamps[i] < 0 || s == nullptr) continue;
        if (CamCacheNear(s->viewHeight, height) && CamCacheNear(s->viewWidth, width) && CamCacheNear(s->viewX, x) &&
            CamCacheNear(s->viewY, y) && CamCacheNear(s->angle, angle)) {
            c.stamps[i] = frame;
            camera->CopyView(s);
            camera->dirty = false;
            camera->ApplyMatrices();
            ++c.hits;
            return;
        }
    }
    camera->viewX = x;
    camera->viewY = y;
    camera->viewWidth = width;
    camera->viewHeight = height;
    camera->angle = angle;
    camera->BuildViewOrtho(x + width / 2, y + height / 2);
    camera->ApplyMatrices();
    int32_t slot = -1;
    for (int32_t i = 0; i < CAMERA_CACHE_SLOTS && slot < 0; ++i)
        if (c.stamps[i] < 0) slot = i;
    if (slot < 0) {
        slot = 0;
        for (int32_t i = 1; i < CAMERA_CACHE_SLOTS; ++i)
            if (c.stamps[i] < c.stamps[slot]) slot = i;
    }
    if (!c.slots[slot]) c.slots[slot] = std::make_unique<CCamera>();
    c.slots[slot]->CopyView(camera);
    c.stamps[slot] = frame;
    ++c.fills;
}

int64_t CameraCache_Stamp(int32_t slot)
{
    return slot >= 0 && slot < CAMERA_CACHE_SLOTS ? CamCache().stamps[slot] : -1;
}

void CameraCache_Rect(int32_t slot, float out[5])
{
    const CCamera* s = slot >= 0 && slot < CAMERA_CACHE_SLOTS ? CamCache().slots[slot].get() : nullptr;
    out[0] = s ? s->viewX : 0, out[1] = s ? s->viewY : 0, out[2] = s ? s->viewWidth : 0;
    out[3] = s ? s->viewHeight : 0, out[4] = s ? s->angle : 0;
}

int64_t CameraCache_Hits() { return CamCache().hits; }
int64_t CameraCache_Fills() { return CamCache().fills; }
void CameraCache_Reset() { CamCache().Clear(); }

void RenderStats_Add(int64_t microseconds)
{
    if (microseconds > 0) g_renderStatistics += uint64_t(microseconds);
}
uint64_t RenderStats_Get() { return g_renderStatistics; }
void RenderStats_Reset() { g_renderStatistics = 0; }
