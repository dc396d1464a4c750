#include "data/http_results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "script/conversions.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

class HttpResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Buffer_DeleteAll();
    }
    void TearDown() override
    {
        for (int32_t m : maps) DestroyDsMap(m, true);
        Buffer_DeleteAll();
    }
    int32_t Headers(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        const int32_t map = CreateDsMap(0);
        maps.push_back(map);
        for (const auto& [key, value] : entries) {
            RValue k = TestValue_String(key), v = TestValue_String(value);
            DS_GetMap(map)->Set(&k, &v);
            RValue_Free(&k);
            RValue_Free(&v);
        }
        return map;
    }
    std::string Text(int32_t map, int32_t* length = nullptr, bool* cookie = nullptr)
    {
        char* text = HTTP_BuildHeaderText(map, length, cookie);
        std::string out = text ? text : "<null>";
        std::free(text);
        return out;
    }
    // A finished request as the request thread leaves it.
    static HTTP_REQ_CONTEXT* Finished(const char* body, void* user)
    {
        auto* request =
            new HTTP_REQ_CONTEXT("http://example.test/a", int32_t(std::strlen(body)) + 1, nullptr, nullptr, user);
        std::memcpy(request->receiveBuffer, body, std::strlen(body));
        request->bytesReceived = int32_t(std::strlen(body));
        request->success = 1;
        return request;
    }
    double Number(int32_t map, const char* key)
    {
        RValue k = TestValue_String(key);
        const DsMapEntry* e = DS_GetMap(map)->Find(&k);
        RValue_Free(&k);
        return e ? RValue_ToReal(&e->value) : -999;
    }
    std::string String(int32_t map, const char* key)
    {
        RValue k = TestValue_String(key);
        const DsMapEntry* e = DS_GetMap(map)->Find(&k);
        RValue_Free(&k);
        return e && e->value.Kind() == VALUE_STRING ? RValue_StringText(&e->value) : "<none>";
    }
    std::vector<int32_t> maps;
};

TEST_F(HttpResults, HeaderTextAndContentLength)
{
    int32_t length = -1;
    EXPECT_EQ(Text(Headers({{"Content-Length", "5"}}), &length), "Content-Length: 5\r\n");
    EXPECT_EQ(length, 5);

    length = 10;
    EXPECT_EQ(Text(Headers({{"content-length", "7"}}), &length), "content-length: 7\r\n");
    EXPECT_EQ(length, 7);
    length = 3;
    EXPECT_EQ(Text(Headers({{"Content-Length", "7"}}), &length), "Content-Length: 3\r\n");

    bool cookie = false;
    EXPECT_EQ(Text(Headers({{"Cookie", "a=1"}}), nullptr, &cookie), "Cookie: a=1\r\n");
    EXPECT_TRUE(cookie);
    EXPECT_EQ(Text(987654), "");
}

TEST_F(HttpResults, HeadersThatWouldSplitTheRequestAreLeftOut)
{
    CapturedStdOut out;
    EXPECT_EQ(Text(Headers({{"X-Evil", "a\r\nHost: other"}})), "");
    EXPECT_EQ(Text(Headers({{"X-Evil\nHost", "a"}})), "");
    EXPECT_EQ(Text(Headers({{"Host: other", "a"}})), "");
    EXPECT_EQ(Text(Headers({{"X-Fine", "a:b"}})), "X-Fine: a:b\r\n");
    EXPECT_NE(out.Text().find("HTTP header refused"), std::string::npos);
}

TEST_F(HttpResults, ResultMapsForBufferFileAndText)
{
    const int32_t buffer = Buffer_Create(0, BUFFER_GROW, 1);
    Buffer_Get(buffer)->Resize(20);
    Buffer_Get(buffer)->cursor = 20;
    Buffer_Get(buffer)->inUseCount = 1;
    const std::string hundred(100, 'h');
    HTTP_REQ_CONTEXT* request = Finished(hundred.c_str(), reinterpret_cast<void*>(intptr_t(buffer)));
    int32_t map = -1;
    EXPECT_EQ(HTTP_ProcessBufferResult(request, &map), kHttpEventSubtype);
    maps.push_back(map);
    EXPECT_EQ(Number(map, "result"), 120);
    EXPECT_EQ(Buffer_Get(buffer)->cursor, 120);
    EXPECT_EQ(Number(map, "sizeDownloaded"), 100);
    EXPECT_EQ(Number(map, "status"), 0);
    EXPECT_EQ(String(map, "url"), "http://example.test/a");
    EXPECT_EQ(Buffer_Get(buffer)->inUseCount, 0);
    delete request;

    request = Finished("body text", nullptr);
    request->success = 0;
    request->httpStatus = 404;
    EXPECT_EQ(HTTP_ProcessTextResult(request, &map), kHttpEventSubtype);
    maps.push_back(map);
    EXPECT_EQ(String(map, "result"), "body text");
    EXPECT_EQ(Number(map, "http_status"), 404);
    EXPECT_EQ(Number(map, "status"), -1);
    delete request;

    TempSandbox box("game", "Marrow");
    box.Enter(box.bundle);
    request = Finished("file body", strdup("down/got.txt"));
    EXPECT_EQ(HTTP_ProcessFileResult(request, &map), kHttpEventSubtype);
    maps.push_back(map);
    EXPECT_EQ(String(map, "result"), "down/got.txt");
    EXPECT_EQ(Number(map, "status"), 0);
    std::ifstream in(box.dataHome + "/Marrow/down/got.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "file body");
    delete request;
}

} // namespace
