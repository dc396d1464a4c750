#include "script/conversions.h"
#include "script/instance_services.h"
#include "script/value.h"
#include "script/variable_access.h"

DVObjectBase* RValue_ToInstance(const RValue* value)
{
    switch (value->kind) { // the whole word, as tagged values name nothing
    case VALUE_OBJECT: return value->obj;
    case VALUE_REF: {
        int32_t type = RefPayload_Type(value->bits);
        if (type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE) return nullptr;
        break;
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: break;
    default: return nullptr;
    }
    return AsObject(Instance_FindByIdOrObject(int32_t(uint32_t(uint64_t(RValue_ToInt64(value))))));
}
