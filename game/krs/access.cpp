// Member access beyond the inline case: builtin variables, elements, globals,
// static structs and members of values.
#include "krs/access.h"

namespace krs {

Value MemberRef::GetOther() const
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
    case Holder::Static:
        if (m_index == ARRAY_INDEX_NONE)
            RValue_CopyConstruct(&out.raw, Object()->SlotForRead(m_id));
        else
            Object()->GetVariable(m_id, m_index, &out.raw, false, false);
        break;
    case Holder::Global: Variable_GetGlobal(m_id, m_index, &out.raw, false, false); break;
    case Holder::Value: Variable_GetFromValue(m_target, m_id, m_index, &out.raw, false, false); break;
    }
    return out;
}

void MemberRef::SetOther(const Value& value) const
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
}

} // namespace krs
