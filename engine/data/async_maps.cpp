#include "data/async_maps.h"

#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "net/network.h"

namespace {

int32_t NewHeaderMap() { return CreateDsMap(0); }

void DropHeaderMap(int32_t map) { DestroyDsMap(map, true); }

int32_t NewProgressMap(const HTTP_REQ_CONTEXT* request)
{
    return CreateDsMap(5, "id", double(request->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                       request->url ? request->url : "", "contentLength", double(request->contentLength), nullptr,
                       "sizeDownloaded", double(request->bytesReceived), nullptr);
}

} // namespace

void AsyncMaps_Install()
{
    AsyncDataHooks hooks;
    hooks.createHeaderMap = NewHeaderMap;
    hooks.destroyHeaderMap = DropHeaderMap;
    hooks.progressMap = NewProgressMap;
    hooks.freeBuffer = Buffer_Free;
    Async_SetDataHooks(hooks);
}
