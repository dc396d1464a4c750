#include "data/buffer_builtins.h"

#include <cstdint>

#include "data/buffer.h"
#include "data/buffer_async.h"
#include "data/buffer_lock.h"
#include "data/buffer_table.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/args.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/variable_names.h"

namespace {

using Args = RValue*;

int32_t IndexArg(Args args, int index) { return int32_t(Arg_GetRefOfType(args, index, REFTYPE_BUFFER)); }

// The live buffer named by the argument, or null after the report.
IBuffer* BufferArg(Args args, int index, const char* report = "Illegal Buffer Index %d")
{
    // Outside the table: the reference reader's report; a free slot inside it: the buffer's.
    const int32_t slot = Arg_GetRefIndex(args, index, REFTYPE_BUFFER, Buffer_Capacity());
    if (slot < 0 || slot >= Buffer_Capacity()) return nullptr;
    IBuffer* b = Buffer_Get(slot);
    if (!b) Code_RaiseError(report, slot);
    return b;
}

void SetReal(RValue& result, double value)
{
    RValue_Free(&result);
    RValue_InitReal(&result, value);
}

void SetBuffer(RValue& result, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_BUFFER, uint32_t(index));
}

// A new buffer around a block the caller gave up, in the source's kind.
int32_t AdoptBlock(uint8_t* block, int32_t length, const IBuffer* like)
{
    if (!block || length <= 0) {
        MemoryManager::Free(block);
        return -1;
    }
    return Buffer_CreateFromMemory(block, length, true, like->type, like->alignment);
}

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, -1);
    const int32_t size = Arg_GetInt32(args, 0), type = Arg_GetInt32(args, 1), alignment = Arg_GetInt32(args, 2);
    if (size < 0) {
        Code_RaiseError("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Code_RaiseError("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    const int32_t index = Buffer_Create(size, type, alignment);
    if (index < 0) {
        Code_RaiseError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                        "buffer_vbuffer");
    }
    SetBuffer(result, index);
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t slot = IndexArg(args, 0);
    int32_t inUse = 0;
    {
        MutexLock hold(Buffer_AllocLock());
        IBuffer* b = Buffer_Get(slot);
        if (!b) return;
        inUse = b->inUseCount;
    }
    if (inUse > 0) {
        Code_RaiseError("Cannot delete buffer, it's in use by %d others", inUse);
        return;
    }
    Buffer_Free(slot);
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    bool live = false;
    switch (args[0].Kind()) {
    case VALUE_STRING: {
        // Quietly: a text that is no number names no buffer.
        int64_t index = -1;
        const char* text = RValue_StringText(&args[0]);
        live = text && String_ParseInt64(text, &index) && Buffer_Get(int32_t(index)) != nullptr;
        break;
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: live = Buffer_Get(int32_t(RValue_ToInt64(&args[0]))) != nullptr; break;
    default: break;
    }
    if (args[0].Kind() == VALUE_REF) live = Buffer_Get(RefPayload_Index(args[0].bits)) != nullptr;
    RValue_Free(&result);
    RValue_InitBool(&result, live);
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = Buffer_Get(IndexArg(args, 0));
    SetReal(result, b ? b->type : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = Buffer_Get(IndexArg(args, 0));
    SetReal(result, b ? b->alignment : -1);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, -1);
    if (IBuffer* b = BufferArg(args, 0)) SetReal(result, b->size);
}

void F_BufferGetUsedSize(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, -1);
    if (IBuffer* b = BufferArg(args, 0)) SetReal(result, b->usedSize);
}

void F_BufferSetUsedSize(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 1);
    if (size < 0) {
        Code_RaiseError("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    int32_t used = size > b->usedSize ? size : b->usedSize;
    b->usedSize = used < b->size ? used : b->size;
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    RValue_Free(&result);
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.ptr = b->data;
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, Buffer_SizeOf(Arg_GetInt32(args, 0)));
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Resize(Arg_GetInt32(args, 1));
}

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    if (args[2].Kind() == VALUE_UNDEFINED) {
        Code_RaiseError("%s: argument 3 incorrect type (%s) expecting a Number (DVGR)", "buffer_write",
                        RValue_KindName(&args[2]));
        return;
    }
    SetReal(result, b->Write(Arg_GetInt32(args, 1), &args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    RValue_Free(&result);
    RValue_InitReal(&result, 0);
    const int32_t code = b->Read(Arg_GetInt32(args, 1), &result);
    if (code != BUFFER_OK && result.Kind() == VALUE_REAL && result.real == BUFFER_READ_PAST_END) {
        RValue_InitReal(&result, 0);
        Code_RaiseError("Attempting to read from outside the buffer, returning 0");
    }
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    b->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) SetReal(result, b->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, -1);
    if (IBuffer* b = BufferArg(args, 0)) SetReal(result, b->cursor);
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 4);
    if (size < -1) {
        Code_RaiseError("Size cannot be a negative number");
        return;
    }
    b->Fill(Arg_GetInt32(args, 1), size, Arg_GetInt32(args, 2), &args[3], -1, true);
}

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, 0);
    IBuffer* source = BufferArg(args, 0, "Illegal Source Buffer Index %d");
    if (!source) return;
    IBuffer* destination = BufferArg(args, 3, "Illegal Destination Buffer Index %d");
    if (!destination) return;
    if (source == destination) {
        Code_RaiseError("Source and Destination buffers can't be the same");
        return;
    }
    const int32_t size = Arg_GetInt32(args, 2);
    if (size < -1) {
        Code_RaiseError("Size cannot be a negative number");
        return;
    }
    source->Copy(Arg_GetInt32(args, 1), size, destination, Arg_GetInt32(args, 4), true);
}

// A negative offset brought into [0, size).
int64_t IntoRange(int64_t offset, int32_t size)
{
    if (offset >= 0 || size <= 0) return offset < 0 ? 0 : offset;
    return (size + offset % size) % size;
}

void F_BufferCopyStride(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, 0);
    IBuffer* source = BufferArg(args, 0, "Illegal Source Buffer Index %d");
    if (!source) return;
    const int64_t sourceOffset = IntoRange(Arg_GetInt32(args, 1), source->size);
    const int32_t size = Arg_GetInt32(args, 2), sourceStride = Arg_GetInt32(args, 3), count = Arg_GetInt32(args, 4);
    if (size < 0) {
        Code_RaiseError("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        Code_RaiseError("Count cannot be a negative number");
        return;
    }
    IBuffer* destination = BufferArg(args, 5, "Illegal Destination Buffer Index %d");
    if (!destination) return;
    if (source == destination) {
        Code_RaiseError("Source and Destination buffers can't be the same");
        return;
    }
    if (size == 0 || count == 0) return;
    const int64_t destinationOffset = IntoRange(Arg_GetInt32(args, 6), destination->size);
    const int32_t destinationStride = Arg_GetInt32(args, 7);
    const int64_t need = destinationOffset + int64_t(destinationStride) * (count - 1) + size;
    if (destination->type == BUFFER_GROW && destination->size < need && need <= 2147483647)
        destination->Resize(int32_t(need));
    for (int64_t k = 0; k < count; ++k) {
        for (int64_t i = 0; i < size; ++i) {
            int64_t from = sourceOffset + k * sourceStride + i;
            int64_t to = destinationOffset + k * destinationStride + i;
            if (from < 0 || from >= source->size) {
                if (source->type != BUFFER_WRAP || source->size == 0) return;
                from = (from % source->size + source->size) % source->size;
            }
            if (to < 0 || to >= destination->size) {
                if (destination->type != BUFFER_WRAP || destination->size == 0) return;
                to = (to % destination->size + destination->size) % destination->size;
            }
            destination->data[to] = source->data[from];
            if (to + 1 > destination->usedSize) destination->usedSize = int32_t(to + 1);
        }
    }
}

// The whole used part to the file; -1 when it could not be written.
void F_BufferSave(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, 0);
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    if (!b->Save(Arg_GetString(args, 1), 0, -1)) SetReal(result, -1);
}

void F_BufferSaveExt(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 3);
    if (size < -1) {
        Code_RaiseError("Size cannot be a negative number");
        return;
    }
    SetReal(result, b->Save(Arg_GetString(args, 1), Arg_GetInt32(args, 2), size) ? 0 : -1);
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const char* name = Arg_GetString(args, 0);
    auto* loaded = new Buffer_Standard();
    if (!loaded->Load(name, 0, -1, 0)) {
        delete loaded;
        g_MainConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name ? name : "");
        SetReal(result, -1);
        return;
    }
    const int32_t index = Buffer_AllocSlot();
    Buffer_Adopt(index, loaded);
    SetBuffer(result, index);
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Load(Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    IBuffer* b = BufferArg(args, 0);
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 3);
    if (size < -1) {
        Code_RaiseError("Size cannot be a negative number");
        return;
    }
    b->Load(Arg_GetString(args, 1), Arg_GetInt32(args, 2), size, Arg_GetInt32(args, 4));
}

void F_BufferMd5(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->MD5(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferSha1(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->SHA1(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferCrc32(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->CRC32(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Base64Encode(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    auto* decoded = new Buffer_Standard();
    if (!decoded->Base64Decode(Arg_GetString(args, 0), 0, -1)) {
        delete decoded;
        SetBuffer(result, -1);
        return;
    }
    const int32_t index = Buffer_AllocSlot();
    Buffer_Adopt(index, decoded);
    SetBuffer(result, index);
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (IBuffer* b = BufferArg(args, 0)) b->Base64Decode(Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetBuffer(result, -1);
    IBuffer* b = BufferArg(args, 0, "Error in buffer_compress(): Illegal Buffer Index");
    if (!b) return;
    const int32_t size = Arg_GetInt32(args, 2);
    if (size < -1) {
        Code_RaiseError("Size cannot be a negative number");
        return;
    }
    int32_t length = 0;
    uint8_t* block = b->Compress(Arg_GetInt32(args, 1), size, &length);
    SetBuffer(result, AdoptBlock(block, length, b));
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetBuffer(result, -1);
    IBuffer* b = BufferArg(args, 0, "Error in buffer_decompress(): Illegal Buffer Index");
    if (!b) return;
    int32_t length = 0;
    uint8_t* block = b->Decompress(&length);
    SetBuffer(result, AdoptBlock(block, length, b));
}

// Queued saves and loads: the id of the request, or -1 inside a group or when refused.
void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, Buffer_SaveAsync(IndexArg(args, 0), Arg_GetString(args, 1), Arg_GetInt32(args, 2),
                                     Arg_GetInt32(args, 3), nullptr, nullptr, nullptr, true, nullptr));
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    SetReal(result, Buffer_LoadAsync(IndexArg(args, 0), Arg_GetString(args, 1), Arg_GetInt32(args, 2),
                                     Arg_GetInt32(args, 3), nullptr, nullptr, nullptr, true, nullptr));
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    Buffer_AsyncGroupBegin(Arg_GetString(args, 0));
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    SetReal(result, Buffer_AsyncGroupEnd());
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const bool text = args[1].Kind() == VALUE_STRING;
    const char* option = args[0].Kind() == VALUE_STRING ? RValue_StringText(&args[0]) : nullptr;
    SetReal(result, Buffer_AsyncGroupOption(option, text ? RValue_StringText(&args[1]) : nullptr,
                                            text ? 0.0 : Arg_GetReal(args, 1)));
}

} // namespace

void Buffer_AddFunctions()
{
    Buffer_GetMutex();
    Buffer_AllocLock();
    Function_Add("buffer_create", F_BufferCreate, 3, true);
    Function_Add("buffer_delete", F_BufferDelete, 1, true);
    Function_Add("buffer_write", F_BufferWrite, 3, true);
    Function_Add("buffer_read", F_BufferRead, 2, true);
    Function_Add("buffer_poke", F_BufferPoke, 4, true);
    Function_Add("buffer_peek", F_BufferPeek, 3, true);
    Function_Add("buffer_seek", F_BufferSeek, 3, true);
    Function_Add("buffer_save", F_BufferSave, 2, true);
    Function_Add("buffer_save_ext", F_BufferSaveExt, 4, true);
    Function_Add("buffer_load", F_BufferLoad, 1, true);
    Function_Add("buffer_load_ext", F_BufferLoadExt, 3, true);
    Function_Add("buffer_load_partial", F_BufferLoadPartial, 5, true);
    Function_Add("buffer_copy", F_BufferCopy, 5, true);
    Function_Add("buffer_copy_stride", F_BufferCopyStride, 8, true);
    Function_Add("buffer_exists", F_BufferExists, 1, true);
    Function_Add("buffer_get_type", F_BufferGetType, 1, true);
    Function_Add("buffer_get_alignment", F_BufferGetAlignment, 1, true);
    Function_Add("buffer_fill", F_BufferFill, 5, true);
    Function_Add("buffer_get_size", F_BufferGetSize, 1, true);
    Function_Add("buffer_tell", F_BufferTell, 1, true);
    Function_Add("buffer_resize", F_BufferResize, 2, true);
    Function_Add("buffer_md5", F_BufferMd5, 3, true);
    Function_Add("buffer_sha1", F_BufferSha1, 3, true);
    Function_Add("buffer_crc32", F_BufferCrc32, 3, true);
    Function_Add("buffer_base64_encode", F_BufferBase64Encode, 3, true);
    Function_Add("buffer_base64_decode", F_BufferBase64Decode, 1, true);
    Function_Add("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, true);
    Function_Add("buffer_sizeof", F_BufferSizeof, 1, true);
    Function_Add("buffer_get_address", F_BufferGetAddress, 1, true);
    Function_Add("buffer_get_used_size", F_BufferGetUsedSize, 1, true);
    Function_Add("buffer_set_used_size", F_BufferSetUsedSize, 2, true);
    Function_Add("buffer_compress", F_BufferCompress, 3, true);
    Function_Add("buffer_decompress", F_BufferDecompress, 1, true);
    Function_Add("buffer_save_async", F_BufferSaveAsync, 4, true);
    Function_Add("buffer_load_async", F_BufferLoadAsync, 4, true);
    Function_Add("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, true);
    Function_Add("buffer_async_group_end", F_BufferAsyncGroupEnd, 0, true);
    Function_Add("buffer_async_group_option", F_BufferAsyncGroupOption, 2, true);
}
