// HTTP requests against a loopback server: GET, POST and general requests with
// their result maps, header maps keeping the first value of a repeated name, a
// large body without a length, an empty-buffer target, a shorter Content-Length,
// the ninth request parked and started on a reap (oldest first), the connect
// timeout clamps, and a closed port.
#include "data/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "async_capture.h"
#include "data/async_maps.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_list_map_builtins.h"
#include "data/ds_map.h"
#include "data/http_results.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/http_loopback.h"
#include "support/tls_loopback.h"

namespace {

class HttpClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        AsyncMaps_Install();
        AsyncCapture_Begin();
        Async_SetReaper(HTTP_ReapFinishedThreads);
    }
    void TearDown() override
    {
        server.Release();
        HTTP_JoinAll(true);
        AsyncCapture_End();
        Async_SetReaper(nullptr);
        Async_SetDataHooks(AsyncDataHooks{});
        HTTP_SetConnectTimeout(60000);
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = TestBuiltins_CallTakingStrings(Http_AddFunctions, name, std::move(args));
        RValue_FreeIfOwned(&r);
    }
    static double Number(const char* name, std::vector<RValue> args)
    {
        RValue r = TestBuiltins_CallTakingStrings(Http_AddFunctions, name, std::move(args));
        const double value = RValue_ToReal(&r);
        RValue_FreeIfOwned(&r);
        return value;
    }
    static RValue S(const std::string& text)
    {
        RValue v;
        RValue_InitStringCopy(&v, text.c_str());
        return v;
    }
    static RValue N(double n)
    {
        RValue v;
        RValue_InitReal(&v, n);
        return v;
    }
    // Runs async stages until `count` HTTP results arrived (progress events are skipped).
    static std::vector<DeliveredEvent> Results(size_t count)
    {
        std::vector<DeliveredEvent> results;
        for (int i = 0; i < 2000 && results.size() < count; ++i) {
            AsyncCapture_Events().clear();
            Async_DispatchEvents();
            for (const DeliveredEvent& e : AsyncCapture_Events())
                if (e.numbers.count("status") && e.numbers.at("status") != 1) results.push_back(e);
            if (results.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return results;
    }
    HttpLoopback server;
};

TEST_F(HttpClient, GetPostAndRequestDeliverTheirResultMaps)
{
    const double get = Number("http_get", {S(server.Url("/text"))});
    const double post = Number("http_post_string", {S(server.Url("/echo")), S("a=1&b=2")});
    const int32_t headers = CreateDsMap(1, "X-Extra", 0.0, "yes");
    const double put = Number("http_request", {S(server.Url("/echo")), S("PUT"), N(headers), S("body!")});
    EXPECT_EQ(Number("http_get", {S("ftp://127.0.0.1/")}), -1);
    EXPECT_EQ(Number("http_get", {S("HTTP://127.0.0.1/")}), -1);
    ASSERT_GE(get, 0);
    EXPECT_EQ(post, get + 1);
    EXPECT_EQ(put, get + 2);
    const std::vector<DeliveredEvent> results = Results(3);
    ASSERT_EQ(results.size(), 3u);
    for (const DeliveredEvent& e : results) {
        EXPECT_EQ(e.subtype, 62);
        EXPECT_EQ(e.numbers.at("status"), 0);
        EXPECT_EQ(e.numbers.at("http_status"), 200);
        EXPECT_TRUE(e.numbers.count("response_headers"));
        const double id = e.numbers.at("id");
        if (id == get) EXPECT_EQ(e.texts.at("result"), "hello");
        if (id == post) EXPECT_EQ(e.texts.at("result"), "a=1&b=2");
        if (id == put) EXPECT_EQ(e.texts.at("result"), "body!");
    }
    bool sawForm = false, sawExtra = false, sawAgent = false;
    for (const std::string& r : server.Requests()) {
        sawForm |= r.find("Content-Type: application/x-www-form-urlencoded\r\n") != std::string::npos;
        sawExtra |= r.rfind("PUT /echo", 0) == 0 && r.find("X-Extra: yes\r\n") != std::string::npos;
        sawAgent |= r.find("User-Agent: Kelvrin HTTP\r\n") != std::string::npos;
    }
    EXPECT_TRUE(sawForm);
    EXPECT_TRUE(sawExtra);
    EXPECT_TRUE(sawAgent);
    DestroyDsMap(headers, true);
}

int32_t g_HeaderValueSeen = 0;
std::string g_HeaderValue;

int32_t ReadDupHeader(HTTP_REQ_CONTEXT* request, int32_t* map)
{
    if (const CDS_Map* headers = DS_GetMap(request->responseHeaders)) {
        RValue key;
        RValue_InitStringCopy(&key, "X-Dup");
        if (const DsMapEntry* e = headers->Find(&key)) g_HeaderValue = RValue_StringText(&e->value);
        RValue_FreeIfOwned(&key);
        ++g_HeaderValueSeen;
    }
    return HTTP_ProcessTextResult(request, map);
}

TEST_F(HttpClient, ARepeatedHeaderKeepsItsFirstValueAndLargeBodiesGrowTheBuffer)
{
    g_HeaderValueSeen = 0;
    HTTP_Get(server.Url("/headers").c_str(), ReadDupHeader, nullptr, nullptr, 60000);
    const double big = Number("http_get", {S(server.Url("/big"))});
    const std::vector<DeliveredEvent> results = Results(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(g_HeaderValueSeen, 1);
    EXPECT_EQ(g_HeaderValue, "first");
    for (const DeliveredEvent& e : results) {
        if (e.numbers.at("id") != big) continue;
        ASSERT_EQ(e.texts.at("result").size(), 300000u);
        EXPECT_EQ(e.texts.at("result").substr(299990), "cdefghijkl");
    }
}

TEST_F(HttpClient, AnEmptyBufferTakesTheResponseAndAShorterContentLengthCutsTheBody)
{
    const int32_t target = Buffer_Create(0, BUFFER_GROW, 1);
    RValue targetRef;
    RValue_InitRef(&targetRef, REFTYPE_BUFFER, uint32_t(target));
    const double into = Number("http_request", {S(server.Url("/text")), S("GET"), N(-1), targetRef});
    EXPECT_EQ(Buffer_Get(target)->inUseCount, 1);

    const int32_t source = Buffer_Create(0, BUFFER_GROW, 1);
    Buffer_WriteBlock(source, "0123456789", 10);
    const int32_t headers = CreateDsMap(1, "Content-Length", 0.0, "4");
    RValue sourceRef;
    RValue_InitRef(&sourceRef, REFTYPE_BUFFER, uint32_t(source));
    const double cut = Number("http_request", {S(server.Url("/echo")), S("POST"), N(headers), sourceRef});
    const std::vector<DeliveredEvent> results = Results(2);
    ASSERT_EQ(results.size(), 2u);
    for (const DeliveredEvent& e : results) {
        if (e.numbers.at("id") == into) {
            EXPECT_EQ(e.numbers.at("result"), 5);
            EXPECT_EQ(e.numbers.at("sizeDownloaded"), 5);
        }
        if (e.numbers.at("id") == cut) EXPECT_EQ(e.texts.at("result"), "0123");
    }
    IBuffer* b = Buffer_Get(target);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data), 5), "hello");
    EXPECT_EQ(b->inUseCount, 0);
    Buffer_Free(target);
    Buffer_Free(source);
    DestroyDsMap(headers, true);
}

TEST_F(HttpClient, TheNinthRequestWaitsAndStartsOnAReapOldestFirst)
{
    std::vector<double> held;
    for (int i = 0; i < 8; ++i) held.push_back(Number("http_get", {S(server.Url("/hold"))}));
    const double ninth = Number("http_get", {S(server.Url("/text"))});
    const double tenth = Number("http_post_string", {S(server.Url("/echo")), S("x")});
    EXPECT_EQ(HTTP_RunningCount(), 8);
    for (int i = 0; i < 400 && server.Holding() < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.Holding(), 8);
    Async_DispatchEvents();
    EXPECT_EQ(server.Requests().size(), 8u); // nothing parked has started
    // One held request ends: its reap starts the oldest parked one (the GET), not the POST.
    server.ReleaseOne();
    ASSERT_EQ(Results(1).size(), 1u);
    for (int i = 0; i < 400 && server.Requests().size() < 9; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests[8].rfind("GET /text", 0), 0u) << requests[8];
    server.Release();
    std::vector<DeliveredEvent> rest = Results(9);
    ASSERT_EQ(rest.size(), 9u);
    requests = server.Requests();
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[9].rfind("POST /echo", 0), 0u) << requests[9];
    bool sawNinth = false, sawTenth = false;
    for (const DeliveredEvent& e : rest) {
        sawNinth |= e.numbers.at("id") == ninth;
        sawTenth |= e.numbers.at("id") == tenth;
    }
    EXPECT_TRUE(sawNinth);
    EXPECT_TRUE(sawTenth);
}

TEST_F(HttpClient, ConnectTimeoutsClampAndAClosedPortFailsWithoutAStatus)
{
    EXPECT_EQ(Number("http_get_connect_timeout", {}), 60000);
    Call("http_set_connect_timeout", {N(0)});
    EXPECT_EQ(Number("http_get_connect_timeout", {}), 1);
    Call("http_set_connect_timeout", {N(700000)});
    EXPECT_EQ(Number("http_get_connect_timeout", {}), 600000);
    Call("http_set_connect_timeout", {N(5000)});

    // A port nobody listens on: bind one, note it, close it.
    int closedPort = 0;
    {
        HttpLoopback gone;
        closedPort = gone.Port();
    }
    Number("http_get", {S("http://127.0.0.1:" + std::to_string(closedPort) + "/")});
    const std::vector<DeliveredEvent> results = Results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].numbers.at("status"), -1);
    EXPECT_EQ(results[0].numbers.at("http_status"), 0);
}

} // namespace

namespace {

TEST_F(HttpClient, HttpsToASelfSignedServerIsRefused)
{
    TlsLoopback tls;
    CapturedStdOut out;
    Number("http_get", {S(tls.Url("/"))});
    const std::vector<DeliveredEvent> results = Results(1);
    // Refused for its certificate, reported when the thread is reaped.
    EXPECT_NE(out.Text().find("HttpError:"), std::string::npos) << out.Text();
    EXPECT_NE(out.Text().find("certificate"), std::string::npos) << out.Text();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].numbers.at("status"), -1);
    EXPECT_EQ(results[0].numbers.at("http_status"), 0);
    EXPECT_EQ(results[0].texts.at("result"), "");
    EXPECT_EQ(tls.Served(), 0);
}

} // namespace
