#include "script/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/command_line.h"
#include "platform/console.h"
#include "host/game_end.h"
#include "script/event_context.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/error_box.h"
#include "script/method.h"
#include "script/object.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace {

class ScriptErrors : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_ErrorShow = ErrorShowState{};
        g_RunnerOptions.headless = true;
        g_EventContext = EventContext{};
    }
    void TearDown() override
    {
        g_ErrorShow = ErrorShowState{};
        g_RunnerOptions.headless = false;
        g_ErrorOnWarning = false;
    }
};

const char* ErrorsMember(const RValue* value, const char* name)
{
    RValue* member = DVObjectBase_FindMemberByName(value->obj, name);
    return member ? RValue_StringText(member) : nullptr;
}

// Shaped like compiled script functions: a frame each, the line set per statement.
void CompiledInner()
{
    StackTraceScope frame("krs_Script_inner");
    frame.Line(4);
    Code_RaiseError("%s argument %d incorrect type", "foo", 2);
}

void CompiledOuter()
{
    StackTraceScope frame("krs_Script_outer");
    frame.Line(-1);
    CompiledInner();
}

// What the unhandled path left: its exit code, what it printed, and whether it stopped the run.
struct Unhandled {
    int32_t exitCode;
    std::string out;
    bool runEnded;
};

// Hands an exception to the top-level end as the frame loop does, then puts the process-wide
// state it changes back.
template <typename Raise> Unhandled EndUncaught(Raise raise)
{
    Unhandled u{};
    {
        CapturedStdOut out;
        try {
            raise();
        } catch (DVKRSException& e) {
            Exception_HandleUnhandled(e);
        }
        u.out = out.Text();
    }
    u.exitCode = g_ExitCode;
    u.runEnded = Exception_RunEndedUnhandled();
    g_ExitCode = 0;
    g_ErrorProbe = false;
    g_PendingRoomSwitch = -1;
    g_ErrorShow = ErrorShowState{};
    Exception_ResetUnhandled();
    return u;
}

} // namespace

TEST_F(ScriptErrors, CaughtInsideTryWithTheExceptionStruct)
{
    try {
        CompiledOuter();
        FAIL() << "no exception";
    } catch (DVKRSException& e) {
        const RValue* v = e.GetThrownValue();
        ASSERT_TRUE(DVKRSException_IsStruct(v));
        EXPECT_STREQ(e.Message(), "foo argument 2 incorrect type");
        EXPECT_STREQ(ErrorsMember(v, "message"), "foo argument 2 incorrect type");
        EXPECT_STREQ(
            ErrorsMember(v, "longMessage"),
            "ERROR in action number 1\nof Create Event for object <undefined>:\nfoo argument 2 incorrect type\n");
        EXPECT_STREQ(ErrorsMember(v, "script"), "krs_Script_inner");
        RValue* line = DVObjectBase_FindMemberByName(v->obj, "line");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->real, 0.0);

        RValue* trace = DVObjectBase_FindMemberByName(v->obj, "stacktrace");
        ASSERT_NE(trace, nullptr);
        ASSERT_EQ(trace->Kind(), VALUE_ARRAY);
        ASSERT_EQ(trace->arr->length, 2);
        EXPECT_STREQ(RValue_StringText(trace->arr->ElementAt(0)), "krs_Script_inner (line 4)");
        EXPECT_STREQ(RValue_StringText(trace->arr->ElementAt(1)), "krs_Script_outer");

        DVObjectBase* prototype = v->obj->prototype;
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->className, "[[DVKRSException]]");
        EXPECT_EQ(prototype->kind, OBJECT_KIND_NATIVE_PROTOTYPE);
        EXPECT_EQ(prototype->prototype, nullptr);
        RValue* toString = DVObjectBase_FindMemberByName(prototype, "toString");
        ASSERT_NE(toString, nullptr);
        EXPECT_EQ(toString->flags, MEMBER_ATTR_HIDDEN);
        EXPECT_EQ(toString->obj->kind, OBJECT_KIND_METHOD);
    }
    // The frames popped themselves while the exception unwound.
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST_F(ScriptErrors, ThrownValuesTravelWithAReference)
{
    RValue text;
    RValue_InitStringCopy(&text, "thrown");
    try {
        throw DVKRSException(&text);
    } catch (DVKRSException& e) {
        EXPECT_EQ(e.GetThrownValue()->str, text.str);
        EXPECT_EQ(text.str->refCount, 2);
        EXPECT_STREQ(e.Message(), "");
    }
    EXPECT_EQ(text.str->refCount, 1);
    RValue_Free(&text);
}

TEST_F(ScriptErrors, MessagesAreCutAndTextsAreNotFormats)
{
    EXPECT_EQ(ScriptTest_RaisedBy([] { Code_RaiseErrorText("100% %s %n"); }), "100% %s %n");
    std::string big(5000, 'x');
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Code_RaiseError("%s", big.c_str()); }).size(), 1023u);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Code_RaiseErrorText(big.c_str()); }).size(), 5000u);
}

TEST_F(ScriptErrors, ProbeOnlyRecords)
{
    {
        ErrorProbeScope probe;
        EXPECT_NO_THROW(Code_RaiseError("bad"));
        EXPECT_NO_THROW(Code_RaiseErrorText("bad"));
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_FALSE(g_ErrorProbe);
}

TEST_F(ScriptErrors, OtherThreadsShowInsteadOfThrowing)
{
    bool threw = false;
    testing::internal::CaptureStdout();
    std::thread worker([&] {
        try {
            Code_RaiseError("from a job");
        } catch (DVKRSException&) {
            threw = true;
        }
    });
    worker.join();
    EXPECT_FALSE(threw);
    // The worker touches nothing of the main thread's: the main thread shows the text at its next frame.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(g_ErrorShow.gameEnding);
    testing::internal::CaptureStdout();
    Error_ShowPendingFromThreads();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR!!! :: from a job\n"), std::string::npos) << out;
    EXPECT_TRUE(g_ErrorShow.gameEnding);
    EXPECT_EQ(g_PendingRoomSwitch, -400);
    g_PendingRoomSwitch = -1;
}

TEST_F(ScriptErrors, Warnings)
{
    testing::internal::CaptureStdout();
    {
        StackTraceScope frame("krs_Script_warn");
        frame.Line(2);
        Code_Warning("careful %d", 1);
    }
    Code_Warning("plain");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning! - krs_Script_warn(3) : careful 1\nWarning! - <unknown>(0) : plain\n");

    g_ErrorOnWarning = true;
    EXPECT_EQ(ScriptTest_RaisedBy([] { Code_Warning("now %s", "fatal"); }), "now fatal");
}

TEST_F(ScriptErrors, ErrorStreamGrowsPastItsFirstBlock)
{
    TErrStreamConsole stream;
    std::string chunk(16000, 'a');
    for (int i = 0; i < 8; ++i) stream.Append("%s", chunk.c_str());
    EXPECT_EQ(stream.Length(), 8u * 16000u);
    const char* appended = stream.Append("%d!", 42);
    EXPECT_STREQ(appended, "42!");
    std::string longer(20000, 'b');
    stream.Output("%s", longer.c_str());
    EXPECT_EQ(stream.Length(), 8u * 16000u + 3u + 16383u);
}

TEST_F(ScriptErrors, UncaughtInHeadlessModePrintsTheFramedTextAndEndsTheRunWith1)
{
    const std::string rule(92, '#');
    const Unhandled u = EndUncaught(CompiledOuter);
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_TRUE(u.runEnded);
    EXPECT_EQ(u.out, "ERROR!!! :: " + rule +
                         "\nERROR in action number 1\nof Create Event for object <undefined>:\n"
                         "foo argument 2 incorrect type\n" +
                         rule + "\nkrs_Script_inner (line 4)\nkrs_Script_outer\n\n");
}

TEST_F(ScriptErrors, UncaughtPlainValuesShowTheirText)
{
    const Unhandled u = EndUncaught([] {
        RValue five;
        RValue_InitReal(&five, 5);
        throw DVKRSException(&five);
    });
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_EQ(u.out, "ERROR!!! :: 5\n\n");
}

TEST_F(ScriptErrors, ExceptionsThrownWhileTheRunEndsKeepTheFirstExitCode)
{
    const Unhandled u = EndUncaught([] {
        try {
            CompiledOuter();
        } catch (DVKRSException& first) {
            Exception_HandleUnhandled(first);
        }
        RValue text;
        RValue_InitStringCopy(&text, "thrown by shut-down");
        DVKRSException second(&text);
        RValue_Free(&text);
        throw second;
    });
    EXPECT_EQ(u.exitCode, 1);
    EXPECT_EQ(u.out.find("thrown by shut-down"), std::string::npos) << u.out;
}

namespace {

void AnswerThree(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 3); }

RValue HandlerValue(BuiltinFunction native)
{
    CScriptRef* method = new CScriptRef();
    method->builtinNative = native;
    RValue value;
    RValue_InitObject(&value, method);
    return value;
}

} // namespace

TEST_F(ScriptErrors, InstalledHandlerDecidesTheExitCode)
{
    RValue args[1] = {HandlerValue(AnswerThree)};
    RValue previous;
    RValue_InitUndefined(&previous);
    F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, args);
    EXPECT_EQ(previous.Kind(), VALUE_UNDEFINED);

    // The handler's answer is the exit code, and nothing is shown.
    const Unhandled u = EndUncaught(CompiledOuter);
    EXPECT_EQ(u.exitCode, 3);
    EXPECT_TRUE(u.runEnded);
    EXPECT_EQ(u.out, "");

    // Undefined clears the handler and gives back the previous one.
    RValue clear[1];
    RValue_InitUndefined(&clear[0]);
    RValue old;
    RValue_InitUndefined(&old);
    F_ExceptionUnhandledHandler(old, nullptr, nullptr, 1, clear);
    EXPECT_EQ(old.obj, args[0].obj);
    EXPECT_EQ(g_UnhandledHandler.Kind(), VALUE_UNDEFINED);
}

TEST_F(ScriptErrors, HandlerMustBeCallable)
{
    RValue text[1];
    RValue_InitStringCopy(&text[0], "handler");
    RValue number[1];
    RValue_InitReal(&number[0], 99999);
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, text); }),
              "argument needs to be callable");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, number); }),
              "attempting to call invalid function with script index 99999");
    EXPECT_EQ(g_UnhandledHandler.Kind(), VALUE_UNDEFINED);
    RValue_Free(&text[0]);
}

TEST_F(ScriptErrors, FailBuiltinsRaiseTheArgumentText)
{
    RValue args[1];
    RValue_InitStringCopy(&args[0], "expected 3 got %d");
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { F_RaiseErrorText(result, nullptr, nullptr, 1, args); }), "expected 3 got %d");
    RValue_Free(&args[0]);
    RValue_InitReal(&args[0], 4.5);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { F_RaiseErrorText(result, nullptr, nullptr, 1, args); }), "4.50");
}
