// The async list: delivery order and async_load around each event, events
// posted by a handler in the same walk, maps and buffers freed also when no
// event runs, the destroyed-map warning, ids shared by every producer, header
// maps, head-linked requests, progress events and the pending calls.
#include "net/network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/async_maps.h"
#include "data/ds_handles.h"
#include "data/ds_map.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/value.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace {

std::vector<std::string> g_AsyncLog;
std::vector<int32_t> g_FreedBuffers;
int32_t g_PostFromHandler = -1; // subtype a handler of 70 posts once

void AqPerform(int32_t subtype)
{
    g_AsyncLog.push_back("event " + std::to_string(subtype) + " map " + std::to_string(AsyncLoadMap));
    if (subtype == 70 && g_PostFromHandler >= 0) {
        const int32_t map = CreateDsMap(0);
        Async_PostMapEvent(map, g_PostFromHandler);
        g_PostFromHandler = -1;
    }
    if (subtype == 71) DestroyDsMap(AsyncLoadMap, false); // the handler frees async_load itself
}

void AqDestroy(int32_t map)
{
    g_AsyncLog.push_back("destroy " + std::to_string(map) + " with async_load " + std::to_string(AsyncLoadMap));
    DestroyDsMap(map, false);
}

void AqFreeBuffer(int32_t buffer) { g_FreedBuffers.push_back(buffer); }

class AsyncQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        Async_DiscardAll();
        g_AsyncLog.clear();
        g_FreedBuffers.clear();
        g_PostFromHandler = -1;
        AsyncMaps_Install();
        Async_SetDeliveryHooks(AqPerform, AqDestroy);
    }
    void TearDown() override
    {
        Async_DiscardAll();
        Async_SetDeliveryHooks(nullptr, nullptr);
        Async_SetDataHooks(AsyncDataHooks{});
    }
    static std::string Log()
    {
        std::string all;
        for (const std::string& line : g_AsyncLog) all += line + "\n";
        return all;
    }
};

TEST_F(AsyncQueue, PostsArriveInOrderWithAsyncLoadClearedAroundEach)
{
    const int32_t first = CreateDsMap(0);
    const int32_t second = CreateDsMap(0);
    Async_PostMapEvent(first, 72);
    Async_PostMapEvent(second, 73);
    EXPECT_EQ(AsyncLoadMap, -1);
    Async_DispatchEvents();
    EXPECT_EQ(Log(), "event 72 map " + std::to_string(first) + "\ndestroy " + std::to_string(first) +
                         " with async_load " + std::to_string(first) + "\nevent 73 map " + std::to_string(second) +
                         "\ndestroy " + std::to_string(second) + " with async_load " + std::to_string(second) + "\n");
    EXPECT_EQ(AsyncLoadMap, -1);
    EXPECT_EQ(DS_GetMap(first), nullptr);
    EXPECT_EQ(DS_GetMap(second), nullptr);
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(AsyncQueue, AHandlersPostArrivesInTheSameWalk)
{
    g_PostFromHandler = 74;
    Async_PostMapEvent(CreateDsMap(0), 70);
    Async_DispatchEvents();
    ASSERT_EQ(g_AsyncLog.size(), 4u) << Log();
    EXPECT_EQ(g_AsyncLog[2].rfind("event 74", 0), 0u) << Log();
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(AsyncQueue, EventsThatRaiseNothingStillFreeTheirMapsAndBuffers)
{
    AsyncDataHooks hooks;
    hooks.createHeaderMap = [] { return CreateDsMap(0); };
    hooks.destroyHeaderMap = [](int32_t map) { DestroyDsMap(map, true); };
    hooks.freeBuffer = AqFreeBuffer;
    Async_SetDataHooks(hooks);
    // Subtype 65: the performer filters it; the map and the buffer go all the same.
    const int32_t map = CreateDsMap(0);
    Async_PostMapBufferEvent(map, 5, 65);
    // A record without a process callback is delivered silently.
    auto* silent = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr);
    silent->state = HTTP_REQ_CONTEXT::READY;
    const int32_t header = silent->responseHeaders;
    ASSERT_NE(DS_GetMap(header), nullptr);
    Async_AddRequest(silent);
    Async_DispatchEvents();
    EXPECT_EQ(DS_GetMap(map), nullptr);
    EXPECT_EQ(DS_GetMap(header), nullptr); // the header map goes with its record
    EXPECT_EQ(g_FreedBuffers, std::vector<int32_t>{5});
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(AsyncQueue, AHandlerThatDestroysAsyncLoadGetsTheWarningOnce)
{
    CapturedStdOut out;
    const int32_t map = CreateDsMap(0);
    Async_PostMapEvent(map, 71);
    Async_DispatchEvents();
    const std::string text = out.Text();
    const std::string warning =
        "DestroyDsMap Attempting to destroy map that has already been destroyed " + std::to_string(map);
    const size_t at = text.find(warning);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, at + 1), std::string::npos) << text;
}

int32_t AqProcess(HTTP_REQ_CONTEXT* request, int32_t* map)
{
    *map = CreateDsMap(1, "id", double(request->id), nullptr);
    return 62;
}

TEST_F(AsyncQueue, IdsAreSharedByEveryProducerAndRequestsLinkNewestFirst)
{
    const int32_t base = Async_PeekRequestId();
    EXPECT_EQ(Async_PostMapEvent(CreateDsMap(0), 75)->id, base);
    EXPECT_EQ(Async_OpenEvent(1), base + 1);
    auto* older = new HTTP_REQ_CONTEXT("http://a.test/", 4, AqProcess, nullptr, nullptr);
    auto* newer = new HTTP_REQ_CONTEXT("http://b.test/", 0, AqProcess, nullptr, nullptr);
    EXPECT_EQ(older->id, base + 2);
    EXPECT_EQ(newer->id, base + 3);
    EXPECT_EQ(older->receiveBuffer[3], 0xFF);
    Async_AddRequestAtHead(older);
    Async_AddRequestAtHead(newer);
    older->state = newer->state = HTTP_REQ_CONTEXT::READY;
    Async_DispatchEvents();
    // The requests (at the head, newest first), then the posted event; the open record waits.
    ASSERT_EQ(g_AsyncLog.size(), 6u) << Log();
    EXPECT_EQ(g_AsyncLog[0].rfind("event 62", 0), 0u);
    EXPECT_EQ(g_AsyncLog[2].rfind("event 62", 0), 0u);
    EXPECT_EQ(g_AsyncLog[4].rfind("event 75", 0), 0u);
    EXPECT_EQ(Async_PendingCount(), 1);
    g_AsyncLog.clear();
    EXPECT_TRUE(Async_FinishEvent(base + 1, CreateDsMap(0), 63));
    EXPECT_FALSE(Async_FinishEvent(base + 1, -1, 63));
    Async_DispatchEvents();
    ASSERT_EQ(g_AsyncLog.size(), 2u) << Log();
    EXPECT_EQ(g_AsyncLog[0].rfind("event 63", 0), 0u);
}

std::vector<std::string> g_ProgressSeen;

void AqProgressPerform(int32_t subtype)
{
    const CDS_Map* map = DS_GetMap(AsyncLoadMap);
    std::string line = std::to_string(subtype);
    for (const char* key : {"id", "status", "contentLength", "sizeDownloaded"}) {
        RValue k;
        RValue_InitStringCopy(&k, key);
        const DsMapEntry* e = map ? map->Find(&k) : nullptr;
        line += std::string(" ") + key + "=" + (e ? std::to_string(int(e->value.real)) : "?");
        RValue_FreeIfOwned(&k);
    }
    g_ProgressSeen.push_back(line);
}

TEST_F(AsyncQueue, AReceivingRequestRaisesItsProgressEveryWalk)
{
    g_ProgressSeen.clear();
    Async_SetDeliveryHooks(AqProgressPerform, [](int32_t map) { DestroyDsMap(map, false); });
    auto* request = new HTTP_REQ_CONTEXT("http://c.test/", 0, AqProcess, nullptr, nullptr);
    request->state = HTTP_REQ_CONTEXT::IN_PROGRESS;
    request->contentLength = 300;
    request->bytesReceived = 120;
    Async_AddRequestAtHead(request);
    Async_DispatchEvents();
    Async_DispatchEvents();
    const std::string id = std::to_string(request->id);
    const std::string line = "62 id=" + id + " status=1 contentLength=300 sizeDownloaded=120";
    EXPECT_EQ(g_ProgressSeen, (std::vector<std::string>{line, line}));
    EXPECT_EQ(Async_PendingCount(), 1);
}

std::vector<std::pair<DVObjectBase*, double>> g_PendingSeen;

void AqPendingBuiltin(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    g_PendingSeen.emplace_back(reinterpret_cast<DVObjectBase*>(self), argc > 0 ? args[0].real : -1);
    RValue_InitReal(&result, 0);
}

TEST_F(AsyncQueue, PendingCallsRunFirstWithTheGlobalObject)
{
    ScriptTest_StartGlobalObject();
    Function_Add("aq_pending_call", AqPendingBuiltin, 1, false);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("aq_pending_call", &id));
    g_PendingSeen.clear();
    Async_SetDeliveryHooks([](int32_t) { g_PendingSeen.emplace_back(nullptr, -2); },
                           [](int32_t map) { DestroyDsMap(map, false); });
    RValue method, argument;
    RValue_InitReal(&method, id);
    RValue_InitReal(&argument, 8);
    Async_PostMapEvent(CreateDsMap(0), 72);
    Async_QueuePendingCall(&method, &argument);
    Async_DispatchEvents();
    ASSERT_EQ(g_PendingSeen.size(), 2u);
    EXPECT_EQ(g_PendingSeen[0], std::make_pair(g_GlobalObject, 8.0));
    EXPECT_EQ(g_PendingSeen[1].second, -2);
    Async_DispatchEvents(); // the queue is empty afterwards
    EXPECT_EQ(g_PendingSeen.size(), 2u);
}

} // namespace
