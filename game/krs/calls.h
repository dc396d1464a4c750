// Calls of the game's code: builtins through their BuiltinRef record, other
// game scripts directly, method values through the runtime's method call;
// `new`, array and struct literals, method values and `with` loops through the
// runtime's entry points. Every call runs with the current frame's self and other.
// Invariant: arguments are passed as pointers to values that outlive the call;
// a builtin gets them bitwise, a script makes its own copies.
#pragma once

#include <array>
#include <cstdint>

#include "krs/access.h"
#include "krs/frame.h"
#include "krs/names.h"
#include "script/errors.h"
#include "script/method.h"

namespace krs {

// One argument of a call: a value already held, or a temporary made here and
// released after the call.
class Arg {
public:
    KRS_INLINE Arg(const Value& v) : m_ptr(&v.raw) {}
    Arg(Value&& v) : m_ptr(&m_temp)
    {
        m_temp = v.raw;
        RValue_InitUndefined(&v.raw);
    }
    Arg(const MemberRef& m) : Arg(m.Get()) {}
    Arg(const ElementRef& e) : Arg(e.Get()) {}
    Arg(const Asset& a) : Arg(Value(a)) {}
    Arg(double d) : m_ptr(&m_temp) { RValue_InitReal(&m_temp, d); }
    Arg(int i) : m_ptr(&m_temp) { RValue_InitReal(&m_temp, double(i)); }
    Arg(bool b) : m_ptr(&m_temp) { RValue_InitBool(&m_temp, b); }
    Arg(const char* text) : Arg(Value(text)) {}
    KRS_INLINE ~Arg()
    {
        if (m_ptr == &m_temp) RValue_FreeIfOwned(&m_temp);
    }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    KRS_INLINE RValue* Ptr() const { return const_cast<RValue*>(m_ptr); }

private:
    const RValue* m_ptr;
    RValue m_temp;
};

// A builtin the game calls, by its script name: random(9999999).
class Builtin {
public:
    explicit Builtin(const char* name) : ref{name, 0} { AddBuiltinRecord(&ref); }
    Builtin(const Builtin&) = delete;
    Builtin& operator=(const Builtin&) = delete;

    template <class... A> KRS_INLINE Value operator()(const A&... args) const
    {
        return Call(std::array<RValue*, sizeof...(A)>{Arg(args).Ptr()...});
    }

    BuiltinRef ref;

private:
    template <size_t N> KRS_INLINE Value Call(std::array<RValue*, N> argv) const
    {
        Value result;
        Frame* frame = CurrentFrame();
        Builtin_Call(frame->self, frame->other, &result.raw, int32_t(N), &ref, argv.data());
        return result;
    }
};

// Another game script, called directly.
class Script {
public:
    constexpr explicit Script(ScriptFunction function) : function(function) {}
    template <class... A> KRS_INLINE Value operator()(const A&... args) const
    {
        return Call(std::array<RValue*, sizeof...(A)>{Arg(args).Ptr()...});
    }

    ScriptFunction function;

private:
    template <size_t N> KRS_INLINE Value Call(std::array<RValue*, N> argv) const
    {
        Value result;
        Frame* frame = CurrentFrame();
        function(frame->self, frame->other, &result.raw, int32_t(N), argv.data());
        return result;
    }
};

namespace detail {
template <size_t N> Value CallValue(const Value& callee, std::array<RValue*, N> argv)
{
    Value result;
    Frame* frame = CurrentFrame();
    Method_CallValue(frame->self, frame->other, &result.raw, int32_t(N), &callee.raw, argv.data());
    return result;
}
template <size_t N> Value New(ScriptFunction constructor, std::array<RValue*, N> argv)
{
    Value object, ignored;
    RValue_InitNewStruct(&object.raw);
    Frame* frame = CurrentFrame();
    g_NewDepth = 1;
    constructor(AsSelf(object.raw.obj), frame->self, &ignored.raw, int32_t(N), argv.data());
    return object;
}
template <size_t N> Value ArrayOf(std::array<RValue*, N> values)
{
    Value array;
    Frame* frame = CurrentFrame();
    Array_FromValues(&array.raw, frame ? AsObject(frame->self) : nullptr, int32_t(N), values.data());
    return array;
}
} // namespace detail

// Calls a method value (or a number naming a function).
template <class... A> Value Call(const Value& callee, const A&... args)
{
    return detail::CallValue(callee, std::array<RValue*, sizeof...(A)>{Arg(args).Ptr()...});
}

// `new Constructor(args...)`.
template <class... A> Value New(const Script& constructor, const A&... args)
{
    return detail::New(constructor.function, std::array<RValue*, sizeof...(A)>{Arg(args).Ptr()...});
}

// `[a, b, c]`.
template <class... A> Value ArrayOf(const A&... values)
{
    return detail::ArrayOf(std::array<RValue*, sizeof...(A)>{Arg(values).Ptr()...});
}

// `{}`: a new empty struct.
inline Value NewStruct()
{
    Value s;
    RValue_InitNewStruct(&s.raw);
    return s;
}

// A method value of a game script, bound to `target` (unbound when null).
inline Value MethodOf(const Script& script, DVObjectBase* target)
{
    Value m;
    Method_Create(&m.raw, script.function, target);
    return m;
}

// `throw value`: carries the value through the game's frames to the nearest
// catch, which gets it back with Caught.
[[noreturn]] inline void Throw(const Value& value) { throw DVKRSException(&value.raw); }
inline Value Caught(const DVKRSException& exception) { return Value::Copy(exception.GetThrownValue()); }

// A function bound in the global object, called by its name at run time (the
// game's functions that other files define bind themselves there).
template <class... A> Value CallGlobal(const Name& name, const A&... args) { return Call(global[name].Get(), args...); }

// The argument count and the arguments of the running function.
inline int32_t ArgumentCount() { return CurrentFrame()->argc; }
inline Value Argument(const Value& i) { return Value::Copy(CurrentFrame()->Argument(i.Int())); }

// `with (target)`: runs the loop body once per instance the target names, with
// self and other of the current frame changed for each pass.
class WithLoop {
public:
    explicit WithLoop(const Value& target) : m_frame(CurrentFrame())
    {
        m_running = WithIterator_Begin(&m_it, &m_frame->self, &m_frame->other, &target.raw) > 0;
    }
    ~WithLoop() { WithIterator_End(&m_it, &m_frame->self, &m_frame->other); }
    WithLoop(const WithLoop&) = delete;
    WithLoop& operator=(const WithLoop&) = delete;
    bool Running() const { return m_running; }
    void Next() { m_running = WithIterator_Next(&m_it, &m_frame->self); }

private:
    Frame* m_frame;
    WithIterator m_it{};
    bool m_running = false;
};

} // namespace krs

#define KRS_WITH(target) for (::krs::WithLoop krs_with{target}; krs_with.Running(); krs_with.Next())

#define KRS_DECLARE_BUILTIN(name) static ::krs::Builtin name{#name};
// Builtins called by a file, under their script names.
#define KRS_BUILTINS(...) KRS_FOR_EACH(KRS_DECLARE_BUILTIN, __VA_ARGS__)
