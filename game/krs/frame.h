// The frame of a running game function: its stack-trace frame, the self and
// other it runs with (a `with` loop changes them in place) and its arguments.
// Frames nest on the C++ stack; the innermost is the current one, which the
// scopes, calls and line markers use. Invariant: a frame is current exactly
// between its construction and its destruction, exceptions included.
#pragma once

#include <cstdint>

#include "script/calls.h"

class CInstance;
struct RValue;

namespace krs {

class Frame;

// The innermost running frame (null outside game code).
inline __attribute__((always_inline)) Frame*& CurrentFrame()
{
    static Frame* current = nullptr;
    return current;
}

class Frame {
public:
    Frame(const char* name, CInstance* self, CInstance* other, int32_t argc = 0, RValue** argv = nullptr,
          const VariableRef* function = nullptr)
        : self(self), other(other), argc(argc), argv(argv), function(function), m_previous(CurrentFrame())
    {
        StackTrace_Push(&m_trace, name, -1);
        CurrentFrame() = this;
    }
    ~Frame()
    {
        StackTrace_Pop(&m_trace);
        CurrentFrame() = m_previous;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void Line(int32_t line) { m_trace.line = line; }
    int32_t CurrentLine() const { return m_trace.line; }
    // Argument i as the caller passed it; the shared undefined past argc.
    const RValue* Argument(int32_t i) const { return Arg_OrUndefined(argc, argv, i); }

    CInstance* self;
    CInstance* other;
    const int32_t argc;
    RValue** const argv;
    const VariableRef* const function; // the script's id record; null for global scripts and events

private:
    StackTraceFrame m_trace;
    Frame* m_previous;
};

} // namespace krs

// The line marker before each statement: the line the stack trace reports.
// Every function body has its frame in `krs_frame`.
#define KRS_LINE(n) (krs_frame.Line(n))
