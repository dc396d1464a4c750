#include "script/value_buffer.h"

#include "script/value.h"

namespace {

// Without the data area: nothing is written and nothing can be read.
int32_t NoWrite(IBuffer*, int32_t, RValue*) { return BUFFER_INVALID; }
int32_t NoRead(IBuffer*, int32_t, RValue*) { return BUFFER_INVALID; }
void NoWriteString(IBuffer*, const char*) {}
char* NoReadString(IBuffer*) { return nullptr; }
RValue* NoScratch(IBuffer*)
{
    static RValue spare{};
    return &spare;
}
int32_t NoRemaining(const IBuffer*) { return 0; }
int64_t NoReadable(const IBuffer*) { return 0; }

} // namespace

ValueBufferAccess g_ValueBufferAccess = {NoWrite,   NoRead,      NoWriteString, NoReadString,
                                         NoScratch, NoRemaining, NoReadable};

void ValueBuffer_Install(const ValueBufferAccess& access) { g_ValueBufferAccess = access; }
