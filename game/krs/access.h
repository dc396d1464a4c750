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
#include "script/array.h"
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

    // The common case (an own member of self or other, no element) inline; the rest out of line.
    KRS_INLINE Value Get() const
    {
        if (m_holder <= Holder::Other && m_index == ARRAY_INDEX_NONE && m_id >= SLOT_ID_FIRST_NAME)
            return Value::Copy(Object()->SlotForRead(m_id));
        return GetOther();
    }
    KRS_INLINE operator Value() const { return Get(); }

    KRS_INLINE const MemberRef& operator=(const Value& value) const
    {
        if (m_holder <= Holder::Other && m_index == ARRAY_INDEX_NONE && m_id >= SLOT_ID_FIRST_NAME) {
            DVObjectBase* object = Object();
            GCWriteContextScope context(object);
            RValue_Assign(object->SlotForWrite(m_id), &value.raw);
        } else {
            SetOther(value);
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
    KRS_INLINE DVObjectBase* Object() const
    {
        Frame* frame = CurrentFrame();
        if (m_holder == Holder::Static) return Script_GetStaticObject(frame->function->id);
        return AsObject(m_holder == Holder::Self ? frame->self : frame->other);
    }
    Value GetOther() const;
    void SetOther(const Value& value) const;

    Holder m_holder;
    int32_t m_id;
    int32_t m_index;
    const RValue* m_target;
};

// self, other and global as scripts write them: self[var::hp].
struct Scope {
    Holder holder;
    KRS_INLINE MemberRef operator[](const Name& name) const { return MemberRef(holder, name.Id()); }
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
        // A value that is no array, or an index out of range, raises the runtime's error.
        Array_ElementForRead(&m_array.raw, m_index);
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
