// Member access of the game's code: members of self, other, the global object,
// and of a struct or instance value, read and written through the runtime's
// slot operations by the name's slot id. Builtin variables (ids below the
// first name id) go through the builtin-variable table. A write to an object's
// own slot pushes the object as the collector's write context around it.
// Invariant: a MemberRef is a temporary of one expression; it holds no reference.
#pragma once

#include <cstdint>

#include "instances/instance.h"
#include "krs/frame.h"
#include "krs/names.h"
#include "script/builtin_variables.h"
#include "script/gc.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace krs {

enum class Holder : uint8_t { Self, Other, Global, Static, Value };

class MemberRef {
public:
    MemberRef(Holder holder, int32_t id, int32_t index = ARRAY_INDEX_NONE, const RValue* target = nullptr)
        : m_holder(holder), m_id(id), m_index(index), m_target(target)
    {}

    Value Get() const
    {
        Value out;
        if (m_holder != Holder::Value && m_id < SLOT_ID_FIRST_NAME) {
            // A builtin variable goes through the builtin-variable table, whichever scope names it.
            Frame* frame = CurrentFrame();
            Variable_BuiltIn_Get(m_holder == Holder::Other ? frame->other : frame->self, m_id, m_index, &out.raw);
            return out;
        }
        switch (m_holder) {
        case Holder::Self:
        case Holder::Other:
        case Holder::Static: {
            DVObjectBase* object = Object();
            if (m_index == ARRAY_INDEX_NONE) {
                RValue_CopyConstruct(&out.raw, object->SlotForRead(m_id));
            } else {
                object->GetVariable(m_id, m_index, &out.raw, false, false);
            }
            break;
        }
        case Holder::Global: Variable_GetGlobal(m_id, m_index, &out.raw, false, false); break;
        case Holder::Value: Variable_GetFromValue(m_target, m_id, m_index, &out.raw, false, false); break;
        }
        return out;
    }
    operator Value() const { return Get(); }

    const MemberRef& operator=(const Value& value) const
    {
        switch (m_holder) {
        case Holder::Self:
        case Holder::Other:
        case Holder::Static: {
            DVObjectBase* object = Object();
            if (m_index == ARRAY_INDEX_NONE && m_id >= SLOT_ID_FIRST_NAME) {
                GCWriteContextScope context(object);
                RValue_Assign(object->SlotForWrite(m_id), &value.raw);
            } else {
                object->SetVariable(m_id, m_index, &value.raw);
            }
            break;
        }
        case Holder::Global:
            if (m_id >= SLOT_ID_FIRST_NAME)
                Variable_SetGlobal(m_id, m_index, &value.raw);
            else if (BuiltinVariableSetter setter = g_BuiltinVariables[m_id].setter)
                setter(CurrentFrame()->self, m_index, const_cast<RValue*>(&value.raw));
            break;
        case Holder::Value: Variable_SetOnValue(m_target, m_id, m_index, &value.raw); break;
        }
        return *this;
    }
    const MemberRef& operator=(const MemberRef& other) const { return *this = other.Get(); }

    // One element of an array member.
    MemberRef operator[](const Value& index) const { return MemberRef(m_holder, m_id, index.Int(), m_target); }

    explicit operator bool() const { return bool(Get()); }
    const MemberRef& operator+=(const Value& v) const { return *this = Get() + v; }
    const MemberRef& operator-=(const Value& v) const { return *this = Get() - v; }

private:
    DVObjectBase* Object() const
    {
        Frame* frame = CurrentFrame();
        if (m_holder == Holder::Static) return Script_GetStaticObject(frame->function->id);
        return AsObject(m_holder == Holder::Self ? frame->self : frame->other);
    }

    Holder m_holder;
    int32_t m_id;
    int32_t m_index;
    const RValue* m_target;
};

// self, other and global as scripts write them: self[var::hp].
struct Scope {
    Holder holder;
    MemberRef operator[](const Name& name) const { return MemberRef(holder, name.Id()); }
};
inline constexpr Scope self{Holder::Self};
inline constexpr Scope other{Holder::Other};
inline constexpr Scope global{Holder::Global};
// The running script's static variables: members of its static struct.
inline constexpr Scope statics{Holder::Static};

// `static name = initial;`: the member is made at the script's first run only.
inline void InitStatic(const Name& name, const Value& initial)
{
    DVObjectBase* object = Script_GetStaticObject(CurrentFrame()->function->id);
    const RValue* slot = object->FindOwnSlot(name.Id());
    if (slot == nullptr || slot->Kind() == VALUE_UNSET) statics[name] = initial;
}

// A member of a struct or instance value: Of(position)[var::pos_x]. The value must
// outlive the expression.
struct ValueScope {
    const Value& target;
    MemberRef operator[](const Name& name) const
    {
        return MemberRef(Holder::Value, name.Id(), ARRAY_INDEX_NONE, &target.raw);
    }
};
inline ValueScope Of(const Value& target) { return ValueScope{target}; }

// An element of a local array value, read or written in place (copy on write
// is the runtime's).
class ElementRef {
public:
    ElementRef(Value& array, int32_t index) : m_array(array), m_index(index) {}
    const ElementRef& operator=(const ElementRef& other) const { return *this = other.Get(); }
    Value Get() const
    {
        Value out;
        Variable_ReadElement(&out.raw, &m_array.raw, nullptr, m_index, false, false);
        return out;
    }
    operator Value() const { return Get(); }
    const ElementRef& operator=(const Value& value) const
    {
        Variable_WriteElement(&m_array.raw, &value.raw, nullptr, m_index);
        return *this;
    }

private:
    Value& m_array;
    int32_t m_index;
};
inline ElementRef At(Value& array, const Value& index) { return ElementRef(array, index.Int()); }
inline Value At(const Value& array, const Value& index)
{
    return ElementRef(const_cast<Value&>(array), index.Int()).Get();
}

} // namespace krs
