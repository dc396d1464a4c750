#include "script/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/threads.h"
#include "script/args.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/error_box.h"
#include "script/instance_services.h"
#include "script/method.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/variable_names.h"

bool g_ErrorProbe = false;
bool g_ErrorRecorded = false;
bool g_ErrorOnWarning = false;
int32_t g_ExitCode = 0;
RValue g_UnhandledHandler = [] {
    RValue value;
    RValue_InitUndefined(&value);
    return value;
}();

namespace {

constexpr size_t kMessageSize = 1024;
constexpr size_t kStreamInitialCapacity = 102400;
constexpr size_t kStreamScratchSize = 16384;
constexpr int kFrameRuleLength = 92;

const char* const kExceptionClassName = "DVKRSException";

void (*g_UnhandledEndRun)() = nullptr;
bool g_RunEndedUnhandled = false;

// Formats a message into its 1,024-byte buffer; longer text is cut.
void FormatMessage(char (&text)[kMessageSize], const char* format, va_list args)
{
    vsnprintf(text, sizeof text, format ? format : "", args);
}

// "name (line n)" for every compiled frame, innermost first, as Code_Alloc blocks.
int32_t CollectStackTrace(char*** out)
{
    int32_t count = 0;
    for (StackTraceFrame* frame = g_StackTraceHead; frame; frame = frame->next) ++count;
    char** lines = count ? static_cast<char**>(Code_Alloc(sizeof(char*) * size_t(count))) : nullptr;
    int32_t i = 0;
    for (StackTraceFrame* frame = g_StackTraceHead; frame; frame = frame->next, ++i) {
        const char* name = frame->name ? frame->name : "";
        size_t size = strlen(name) + 32;
        lines[i] = static_cast<char*>(Code_Alloc(size));
        if (frame->line < 0)
            snprintf(lines[i], size, "%s", name);
        else
            snprintf(lines[i], size, "%s (line %d)", name, frame->line);
    }
    *out = lines;
    return count;
}

// The text of a struct member that holds a string, or null.
const char* MemberText(DVObjectBase* object, const char* name)
{
    RValue* member = DVObjectBase_FindMemberByName(object, name);
    return member ? RValue_StringText(member) : nullptr;
}

// The text of an uncaught value, framed for an exception struct.
void UnhandledText(TErrStreamConsole& out, const RValue* value)
{
    if (DVKRSException_IsStruct(value)) {
        char rule[kFrameRuleLength + 1];
        memset(rule, '#', kFrameRuleLength);
        rule[kFrameRuleLength] = '\0';
        const char* longMessage = MemberText(value->obj, "longMessage");
        out.Append("%s\n", rule);
        out.Append("%s", longMessage ? longMessage : "");
        out.Append("%s\n", rule);
        RValue* trace = DVObjectBase_FindMemberByName(value->obj, "stacktrace");
        if (trace && trace->Kind() == VALUE_ARRAY && trace->arr) {
            for (int32_t i = 0; i < trace->arr->length; ++i) {
                const char* line = RValue_StringText(trace->arr->ElementAt(i));
                out.Append("%s\n", line ? line : "");
            }
        }
        return;
    }
    TextBuffer text;
    TextBuffer_AppendValue(&text, value);
    out.Append("%s\n", text.data ? text.data : "");
    TextBuffer_Free(&text);
}

} // namespace

// ---- DVKRSException ---------------------------------------------------------

DVKRSException::DVKRSException(const RValue* thrown) { RValue_CopyConstruct(&m_value, thrown); }

DVKRSException::DVKRSException(const DVKRSException& other) { RValue_CopyConstruct(&m_value, &other.m_value); }

DVKRSException::~DVKRSException() { RValue_FreeIfOwned(&m_value); }

const char* DVKRSException::Message() const
{
    if (!DVKRSException_IsStruct(&m_value)) return "";
    const char* text = MemberText(m_value.obj, "message");
    return text ? text : "";
}

bool DVKRSException_IsStruct(const RValue* value)
{
    return value->Kind() == VALUE_OBJECT && value->obj && value->obj->className &&
           strcmp(value->obj->className, kExceptionClassName) == 0;
}

void DVKRSException_Create(RValue* out, DVObjectBase* self, DVObjectBase* other, const char* message,
                           const char* longMessage, const char* scriptName, int32_t line, char** stackTrace,
                           int32_t count)
{
    DVObjectBase* exception = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase::SetClassNameOnce(exception, kExceptionClassName);
    DVObjectBase_InstallHooks(exception, false);

    // Each exception gets a native class prototype of its own, whose "toString"
    // renders the struct's default text.
    DVObjectBase* prototype = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
    prototype->className = "[[DVKRSException]]";
    prototype->prototype = nullptr;
    prototype->flags |= OBJFLAG_ACCEPTS_MEMBERS;
    DVObjectBase_InstallHooks(prototype, true);
    if (DVObjectBase* text = Method_CreateForBuiltin(Struct_DefaultText, 0, false))
        prototype->AddObjectByName("toString", text, MEMBER_ATTR_HIDDEN);
    exception->prototype = prototype;
    GC_WriteBarrier(exception, prototype);

    exception->AddStringByName("message", message ? message : "");
    exception->AddStringByName("longMessage", longMessage ? longMessage : "");
    exception->AddStringByName("script", scriptName ? scriptName : "unknown");
    exception->AddRealByName("line", double(line));

    RValue trace;
    trace.arr = Array_New();
    trace.flags = 0;
    trace.kind = VALUE_ARRAY;
    Array_Resize(trace.arr, count);
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue* element = trace.arr->ElementAt(i);
        RValue_InitStringCopy(element, stackTrace[i]);
        Code_Free(stackTrace[i]);
    }
    if (stackTrace) Code_Free(stackTrace);
    exception->AddValueByName("stacktrace", &trace);
    RValue_Free(&trace);

    RValue_FreeIfOwned(out);
    RValue_InitObject(out, exception);
}

// ---- Raising -------------------------------------------------------------------

void Code_RaiseErrorV(const char* format, va_list args)
{
    if (g_ErrorProbe) {
        g_ErrorRecorded = true;
        return;
    }
    char text[kMessageSize];
    FormatMessage(text, format, args);
    Error_Report(text, true, false);
}

void Code_RaiseError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Code_RaiseErrorV(format, args);
    va_end(args);
}

void Code_RaiseErrorText(const char* text)
{
    if (g_ErrorProbe) {
        g_ErrorRecorded = true;
        return;
    }
    Error_Report(text ? text : "", true, false);
}

void Code_Warning(const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    FormatMessage(text, format, args);
    va_end(args);
    if (g_ErrorOnWarning) {
        Code_RaiseErrorText(text);
        return;
    }
    StackTraceFrame* frame = g_StackTraceHead;
    g_MainConsole->Output("Warning! - %s(%d) : %s\n", frame ? frame->name : "<unknown>", frame ? frame->line + 1 : 0,
                          text);
}

void Extension_ConsolePrint(const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    FormatMessage(text, format, args);
    va_end(args);
    g_MainConsole->Output("%s", text);
}

bool Error_CanThrow() { return g_VariableNames.nameMap.entries != nullptr && Thread_IsMain(); }

void Error_Report(const char* text, bool abort, bool noThrow)
{
    if (!text) text = "";
    // Where the error happened is main-thread state: another thread reports its text alone.
    if (Thread_HasMain() && !Thread_IsMain()) {
        Error_ShowText(text, abort);
        return;
    }
    TErrStreamConsole longText;
    Error_BuildText(longText, text);

    if (!noThrow && Error_CanThrow()) {
        char** stackTrace = nullptr;
        int32_t count = CollectStackTrace(&stackTrace);
        const char* scriptName = Error_ScriptName();
        const ErrorSourcePosition position = Error_GetSourcePosition();
        const int32_t line = position.hasLines && position.line >= 0 ? position.line : 0;
        RValue value;
        RValue_InitUndefined(&value);
        DVKRSException_Create(&value, nullptr, nullptr, text, longText.GetText(), scriptName ? scriptName : "unknown",
                              line, stackTrace, count);
        throw DVKRSException(&value);
    }
    Error_ShowText(longText.GetText(), abort);
}

// ---- The unhandled path ---------------------------------------------------------

void Exception_SetEndRun(void (*endRun)()) { g_UnhandledEndRun = endRun; }

bool Exception_RunEndedUnhandled() { return g_RunEndedUnhandled; }

void Exception_ResetUnhandled() { g_RunEndedUnhandled = false; }

void Exception_HandleUnhandled(DVKRSException& exception)
{
    // Once the run is ending, what shut-down throws is swallowed: the first exit code stays.
    if (g_RunEndedUnhandled) return;
    RValue* thrown = exception.GetThrownValue();
    int32_t exitCode;
    if (g_UnhandledHandler.Kind() == VALUE_OBJECT && g_UnhandledHandler.obj &&
        g_UnhandledHandler.obj->kind == OBJECT_KIND_METHOD) {
        RValue result;
        RValue_InitReal(&result, 1.0);
        RValue* argv[1] = {thrown};
        CInstance* global = AsSelf(g_GlobalObject);
        try {
            Method_CallValue(global, global, &result, 1, &g_UnhandledHandler, argv);
        } catch (DVKRSException&) {
            // A handler that fails still ends the game with what it answered so far.
        }
        // From here on nothing reports any more.
        g_ErrorProbe = true;
        exitCode = RValue_ToInt32(&result);
        RValue_FreeIfOwned(&result);
    } else {
        TErrStreamConsole text;
        UnhandledText(text, thrown);
        Error_ShowText(text.GetText(), true);
        exitCode = 1;
    }
    g_ExitCode = exitCode;
    g_RunEndedUnhandled = true;
    // The host stops the run; its caller unwinds to the entry, which shuts down and returns
    // the exit code from the process's main.
    if (g_UnhandledEndRun) g_UnhandledEndRun();
}

// ---- Builtins ------------------------------------------------------------------------

void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue* fn = &args[0];
    RValue handler;
    RValue_InitUndefined(&handler);
    switch (fn->Kind()) {
    case VALUE_UNDEFINED: break;
    case VALUE_OBJECT:
        if (fn->obj && fn->obj->kind == OBJECT_KIND_METHOD) {
            RValue_CopyConstruct(&handler, fn);
            break;
        }
        Code_RaiseError("argument needs to be callable");
        return;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        // A function number becomes an unbound method, as a call through a value would.
        if (fn->Kind() == VALUE_REF && RefPayload_Type(fn->bits) != REFTYPE_SCRIPT) {
            Code_RaiseError("argument needs to be callable");
            return;
        }
        if (!Method_IsCallable(fn)) {
            Code_RaiseError("attempting to call invalid function with script index %d", RValue_ToInt32(fn));
            return;
        }
        Method_InitForFunction(&handler, RValue_ToInt32(fn));
        break;
    }
    default: Code_RaiseError("argument needs to be callable"); return;
    }

    if (g_UnhandledHandler.Kind() == VALUE_OBJECT && g_UnhandledHandler.obj && g_RootContainer)
        g_RootContainer->Remove(g_UnhandledHandler.obj);
    if (handler.Kind() == VALUE_OBJECT && handler.obj) GC_AddToRootContainer(handler.obj);

    // The previous handler moves into the result; the new one takes its place.
    RValue_FreeIfOwned(&result);
    result = g_UnhandledHandler;
    g_UnhandledHandler = handler;
}

void F_RaiseErrorText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Code_RaiseErrorText(argc > 0 ? Arg_GetString(args, 0) : "");
}

// ---- TErrStreamConsole -------------------------------------------------------------

TErrStreamConsole::TErrStreamConsole()
    : m_text(static_cast<char*>(Code_Alloc(kStreamInitialCapacity))), m_capacity(kStreamInitialCapacity)
{
    m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { Code_Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendV(format, args);
    va_end(args);
}

const char* TErrStreamConsole::Append(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* appended = AppendV(format, args);
    va_end(args);
    return appended;
}

const char* TErrStreamConsole::AppendV(const char* format, va_list args)
{
    static char scratch[kStreamScratchSize];
    int written = vsnprintf(scratch, sizeof scratch, format ? format : "", args);
    uint32_t length = written < 0 ? 0 : std::min<uint32_t>(uint32_t(written), kStreamScratchSize - 1);
    if (m_length + length + 2 >= m_capacity) {
        m_capacity += length + 1024;
        m_text = static_cast<char*>(Code_Realloc(m_text, m_capacity));
    }
    char* appended = m_text + m_length;
    memcpy(appended, scratch, length);
    m_length += length;
    m_text[m_length] = '\0';
    return appended;
}
