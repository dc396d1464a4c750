// The data area's side of the runtime's typed buffer access.
#include "data/buffer_value_access.h"

#include "data/buffer.h"
#include "script/value_buffer.h"

namespace {

int32_t ValueAccessWrite(IBuffer* buffer, int32_t dataType, RValue* value) { return buffer->Write(dataType, value); }
int32_t ValueAccessRead(IBuffer* buffer, int32_t dataType, RValue* out) { return buffer->Read(dataType, out); }
void ValueAccessWriteString(IBuffer* buffer, const char* text) { buffer->WriteString(text); }
char* ValueAccessReadString(IBuffer* buffer) { return buffer->ReadString(); }
RValue* ValueAccessScratch(IBuffer* buffer) { return &buffer->scratch; }
int32_t ValueAccessRemaining(const IBuffer* buffer) { return buffer->Remaining(); }
int64_t ValueAccessReadable(const IBuffer* buffer)
{
    const int64_t bytes = buffer->type == BUFFER_WRAP ? buffer->size : buffer->Remaining();
    return bytes > 0 ? bytes : 0;
}

} // namespace

void Buffer_InstallValueAccess()
{
    ValueBuffer_Install({ValueAccessWrite, ValueAccessRead, ValueAccessWriteString, ValueAccessReadString,
                         ValueAccessScratch, ValueAccessRemaining, ValueAccessReadable});
}
