// The text form of lists, maps, grids, queues, stacks and priority queues.
//
// Reading never trusts a number from the text: every field is read only when its bytes are
// all there. Records a count asks for past the end of the text are the number 0, and a count
// may reach only a bounded number of such records beyond what the text can back. Values
// are read into a batch first; the structure is emptied and refilled only once the whole
// record was read. A pointer never comes back from a text as a live pointer.
#include "data/ds_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "data/ds_element.h"
#include "data/ds_grid.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_queue.h"
#include "data/stream.h"
#include "platform/console.h"
#include "script/array.h"
#include "script/memory.h"
#include "script/string.h"

namespace {

// Smallest value record: its kind word; in the legacy layout kind, number and text length.
constexpr int64_t kRecordBytes = 4;
constexpr int64_t kLegacyRecordBytes = 16;
// Deeper arrays are refused rather than risking the stack.
constexpr int kMaxDepth = 1000;

int64_t Left(const CStream* s) { return s->Position() < s->Size() ? s->Size() - s->Position() : 0; }

bool TakeInt32(CStream* s, int32_t* out)
{
    if (Left(s) < 4) return false;
    *out = s->ReadInt32();
    return true;
}

bool TakeBits(CStream* s, int64_t* out)
{
    if (Left(s) < 8) return false;
    *out = s->ReadInt64();
    return true;
}

bool TakeDouble(CStream* s, double* out)
{
    if (Left(s) < 8) return false;
    *out = s->ReadDouble();
    return true;
}

// Whether n records of at least `each` bytes can follow.
bool CountFits(const CStream* s, int64_t n, int64_t each) { return n >= 0 && n <= Left(s) / each; }

// A string field; length 0 gives the empty string, or with noTextWhenEmpty a string without text.
bool TakeText(CStream* s, RValue* out, bool noTextWhenEmpty)
{
    int32_t length = 0;
    if (!TakeInt32(s, &length) || length < 0 || length > Left(s)) return false;
    if (length == 0 && noTextWhenEmpty) {
        out->str = nullptr;
        out->flags = 0;
        out->kind = VALUE_STRING;
        return true;
    }
    std::vector<char> text(size_t(length) + 1, '\0');
    s->Read(text.data(), length);
    RValue_InitStringCopy(out, text.data());
    return true;
}

// A new array value of n elements, each the number 0 until read.
RValueArray* NewArray(RValue* out, int32_t n)
{
    RValueArray* array = Array_New();
    array->elements = n > 0 ? static_cast<RValue*>(MM_ALLOC(size_t(n) * sizeof(RValue))) : nullptr;
    array->length = array->capacity = n;
    out->arr = array;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    return array;
}

bool ReadRecord(RValue* value, CStream* s, int level, int depth);

// n records into a new array held by out.
bool ReadElements(RValue* out, CStream* s, int32_t n, int level, int depth)
{
    if (!CountFits(s, n, kRecordBytes)) return false;
    RValueArray* array = NewArray(out, n);
    for (int32_t i = 0; i < n; ++i)
        if (!ReadRecord(array->elements + i, s, level, depth + 1)) return false;
    return true;
}

// i32 m, then m records.
bool ReadRow(RValue* out, CStream* s, int level, int depth)
{
    int32_t m = 0;
    return TakeInt32(s, &m) && ReadElements(out, s, m, level, depth);
}

// i32 n rows, each a row: an array of n arrays.
bool ReadRows(RValue* out, CStream* s, int32_t n, int level, int depth)
{
    if (!CountFits(s, n, 4)) return false;
    RValueArray* rows = NewArray(out, n);
    for (int32_t i = 0; i < n; ++i)
        if (!ReadRow(rows->elements + i, s, level, depth + 1)) return false;
    return true;
}

bool ReadArray(RValue* out, CStream* s, int level, int depth)
{
    int32_t n = 0;
    if (!TakeInt32(s, &n)) return false;
    if (level == 3) return ReadElements(out, s, n, level, depth);
    // One row is a one-dimensional array in the second version; otherwise rows.
    if (level == 2 && n == 1) return ReadRow(out, s, level, depth);
    return ReadRows(out, s, n, level, depth);
}

bool ReadLegacy(RValue* value, CStream* s)
{
    int32_t kind = 0;
    double number = 0;
    if (!TakeInt32(s, &kind) || !TakeDouble(s, &number)) return false;
    RValue text;
    RValue_InitUndefined(&text);
    if (!TakeText(s, &text, false)) return false;
    // The kind only chooses between the number and the text; it never makes a reference.
    if (kind == VALUE_REAL) {
        RValue_FreeIfOwned(&text);
        RValue_InitReal(value, number);
    } else {
        *value = text;
    }
    return true;
}

// Kinds the first version gives back with an all-zero payload: those a later text can carry
// again. A pointer, and kinds that would need an object, read undefined.
bool ZeroPayloadKind(int32_t kind)
{
    switch (kind) {
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: return true;
    default: return false;
    }
}

bool ReadRecord(RValue* value, CStream* s, int level, int depth)
{
    RValue_InitUndefined(value);
    if (depth > kMaxDepth) return false;
    if (level == 0) return ReadLegacy(value, s);
    int32_t kind = 0;
    if (!TakeInt32(s, &kind)) return false;
    if (kind == VALUE_REAL) {
        double d = 0;
        if (!TakeDouble(s, &d)) return false;
        RValue_InitReal(value, d);
        return true;
    }
    if (kind == VALUE_STRING) return TakeText(s, value, level == 1);
    if (kind == VALUE_ARRAY) return ReadArray(value, s, level, depth);
    if (level == 1) {
        if (ZeroPayloadKind(kind)) value->kind = uint32_t(kind);
        return true;
    }
    switch (kind) {
    case VALUE_BOOL: {
        double d = 0;
        if (!TakeDouble(s, &d)) return false;
        value->real = d;
        value->kind = VALUE_BOOL;
        return true;
    }
    case VALUE_PTR: {
        int64_t bits = 0;
        return TakeBits(s, &bits); // stays undefined
    }
    case VALUE_INT64:
    case VALUE_REF: {
        int64_t bits = 0;
        if (!TakeBits(s, &bits)) return false;
        value->i64 = bits;
        value->kind = uint32_t(kind);
        return true;
    }
    case VALUE_UNDEFINED: return true;
    case VALUE_INT32: {
        int32_t i = 0;
        if (!TakeInt32(s, &i)) return false;
        RValue_InitInt32(value, i);
        return true;
    }
    default: g_MainConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind); return true;
    }
}

// Values read for a structure and not yet handed to it; released when it goes.
class ValueBatch {
public:
    ValueBatch() = default;
    ~ValueBatch()
    {
        for (RValue& v : m_values) RValue_FreeIfOwned(&v);
    }
    ValueBatch(const ValueBatch&) = delete;
    ValueBatch& operator=(const ValueBatch&) = delete;

    // n more records. Records past the end of the text are the number 0; a count of more
    // than kZeroFillLimit records beyond what the text can hold is refused (false), as is a
    // record that fails inside the text.
    bool Read(CStream* s, int64_t n, int level)
    {
        const int64_t each = level == 0 ? kLegacyRecordBytes : kRecordBytes;
        if (n < 0 || n - Left(s) / each > kZeroFillLimit) return false;
        for (int64_t i = 0; i < n && Left(s) > 0; ++i) {
            m_values.emplace_back();
            if (!DS_ReadValue(&m_values.back(), s, level)) return false;
        }
        return true;
    }
    // The number 0 past the records read.
    const RValue* At(size_t i) const
    {
        static const RValue zero = [] {
            RValue v;
            RValue_InitReal(&v, 0.0);
            return v;
        }();
        return i < m_values.size() ? &m_values[i] : &zero;
    }
    static constexpr int64_t kZeroFillLimit = 1 << 20;

private:
    std::vector<RValue> m_values;
};

// The decoded text with its version checked against the kind's three; level is the
// version's offset from base, or 0 for the legacy layout.
struct TextRecord {
    CStream stream;
    int level = 0;

    bool Open(const char* text, int32_t base, bool legacy)
    {
        stream.FromHex(text);
        int32_t version = 0;
        if (!TakeInt32(&stream, &version) || version < base + 1 || version > base + 3) return false;
        level = legacy ? 0 : version - base;
        return true;
    }
};

char* Finish(CStream& s) { return s.ToHex(); }

// An exactly sized array of n values, each the number 0.
RValue* NewSlots(int32_t n) { return n > 0 ? static_cast<RValue*>(MM_ALLOC(sizeof(RValue) * size_t(n))) : nullptr; }

template <typename Owner>
void StoreAll(RValue* slots, const ValueBatch& batch, size_t first, int32_t n, DS_GCProxy** proxy, int32_t dsType,
              Owner* owner)
{
    for (int32_t i = 0; i < n; ++i) {
        const RValue* v = batch.At(first + size_t(i));
        DS_NoteStore(proxy, dsType, owner, v);
        DS_StoreValue(&slots[i], v, *proxy);
    }
}

// ---- colon text of maps -----------------------------------------------------------

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool FieldEnd(char c) { return c == '\0' || c == ':' || c == ','; }

// A number field: up to 16 digits of the double's bits, most significant first; further
// digits and characters that are not digits are passed over.
const char* ColonNumber(const char* p, RValue* out)
{
    uint64_t bits = 0;
    int digits = 0;
    for (; !FieldEnd(*p); ++p) {
        const int v = HexValue(*p);
        if (v < 0 || digits == 16) continue;
        bits |= uint64_t(v) << (60 - 4 * digits);
        ++digits;
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    RValue_InitReal(out, d);
    return p;
}

// A string field: pairs of digits, one byte each; a digit without a partner is dropped.
const char* ColonString(const char* p, RValue* out)
{
    std::string text;
    int high = -1;
    for (; !FieldEnd(*p); ++p) {
        const int v = HexValue(*p);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            text.push_back(char(high << 4 | v));
            high = -1;
        }
    }
    RValue_InitStringCopy(out, text.c_str());
    return p;
}

const char* ColonField(const char* p, bool isString, RValue* out)
{
    return isString ? ColonString(p, out) : ColonNumber(p, out);
}

void ReadColonText(CDS_Map* map, const char* p)
{
    while (*p != '\0') {
        const char flag = *p++;
        if (*p == ':') ++p;
        RValue key, value;
        p = ColonField(p, (flag & 1) != 0, &key);
        if (*p == ':') ++p;
        p = ColonField(p, (flag & 2) != 0, &value);
        map->AppendUnmatched(&key, &value);
        RValue_Free(&key);
        RValue_Free(&value);
        // Whatever else the entry holds runs to the next ','.
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') ++p;
    }
}

} // namespace

void DS_WriteValue(CStream* s, const RValue* value)
{
    const uint32_t kind = value->kind & KIND_MASK;
    s->WriteInt32(int32_t(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: s->WriteDouble(value->real); break;
    case VALUE_STRING: {
        const RValueString* str = value->str;
        const int32_t length = str != nullptr && str->text != nullptr ? int32_t(str->Length()) : 0;
        s->WriteInt32(length);
        if (length > 0) s->Write(str->text, length);
        break;
    }
    case VALUE_ARRAY: {
        const RValueArray* array = value->arr;
        const int32_t n = array != nullptr ? array->length : 0;
        s->WriteInt32(n);
        for (int32_t i = 0; i < n; ++i) DS_WriteValue(s, array->elements + i);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: s->WriteInt64(value->i64); break;
    case VALUE_UNDEFINED: break;
    case VALUE_INT32: s->WriteInt32(value->i32); break;
    default: g_MainConsole->Output("Attempting to WriteValue for unsupported type %d\n", int32_t(value->kind)); break;
    }
}

void DS_SetTextResult(RValue& result, char* text)
{
    RValue_Free(&result);
    RValue_InitStringCopy(&result, text != nullptr ? text : "");
    delete[] text;
}

bool DS_ReadValue(RValue* value, CStream* stream, int level)
{
    RValue_FreeIfOwned(value);
    if (ReadRecord(value, stream, level, 0)) return true;
    RValue_FreeIfOwned(value);
    RValue_InitUndefined(value);
    return false;
}

// ---- writers ---------------------------------------------------------------------------

char* CDS_Stack::WriteText() const
{
    CStream s;
    s.WriteInt32(DS_TEXT_STACK + 3);
    s.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &items[i]);
    return Finish(s);
}

char* CDS_Queue::WriteText() const
{
    CStream s;
    s.WriteInt32(DS_TEXT_QUEUE + 3);
    s.WriteInt32(tail);
    s.WriteInt32(head);
    s.WriteInt32(capacity);
    for (int32_t i = 0; i < capacity; ++i) DS_WriteValue(&s, &items[i]);
    return Finish(s);
}

char* CDS_List::WriteText() const
{
    CStream s;
    s.WriteInt32(DS_TEXT_LIST + 3);
    s.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &items[i]);
    return Finish(s);
}

char* CDS_Map::WriteText() const
{
    CStream s;
    s.WriteInt32(DS_TEXT_MAP + 3);
    s.WriteInt32(count);
    ForEach([&s](const RValue* key, const RValue* value) {
        DS_WriteValue(&s, key);
        DS_WriteValue(&s, value);
    });
    return Finish(s);
}

char* CDS_Priority::WriteText() const
{
    CStream s;
    s.WriteInt32(DS_TEXT_PRIORITY + 3);
    s.WriteInt32(count);
    for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &priorities[i]);
    for (int32_t i = 0; i < count; ++i) DS_WriteValue(&s, &values[i]);
    return Finish(s);
}

char* CDS_Grid::WriteText() const
{
    CStream s;
    s.WriteInt32(DS_TEXT_GRID + 3);
    s.WriteInt32(width);
    s.WriteInt32(height);
    if (cells != nullptr)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y) DS_WriteValue(&s, Cell(x, y));
    return Finish(s);
}

// ---- readers ---------------------------------------------------------------------------

bool CDS_Stack::ReadText(const char* text, bool legacy)
{
    TextRecord r;
    int32_t n = 0;
    ValueBatch batch;
    if (!r.Open(text, DS_TEXT_STACK, legacy) || !TakeInt32(&r.stream, &n) || !batch.Read(&r.stream, n, r.level))
        return false;
    Clear();
    items = NewSlots(n);
    count = capacity = n;
    StoreAll(items, batch, 0, n, &proxy, DS_TYPE_STACK, this);
    return true;
}

bool CDS_Queue::ReadText(const char* text, bool legacy)
{
    TextRecord r;
    int32_t t = 0, h = 0, c = 0;
    ValueBatch batch;
    if (!r.Open(text, DS_TEXT_QUEUE, legacy) || !TakeInt32(&r.stream, &t) || !TakeInt32(&r.stream, &h) ||
        !TakeInt32(&r.stream, &c))
        return false;
    if (h < 0 || h > t || t > c || !batch.Read(&r.stream, c, r.level)) return false;
    Clear();
    MemoryManager::Free(items);
    items = NewSlots(c);
    tail = t;
    head = h;
    capacity = c;
    // Only the items are kept: every other slot holds the number 0.
    StoreAll(items + h, batch, size_t(h), t - h, &proxy, DS_TYPE_QUEUE, this);
    return true;
}

bool CDS_List::ReadText(const char* text, bool legacy)
{
    TextRecord r;
    int32_t n = 0;
    ValueBatch batch;
    if (!r.Open(text, DS_TEXT_LIST, legacy) || !TakeInt32(&r.stream, &n) || !batch.Read(&r.stream, n, r.level))
        return false;
    Clear();
    MemoryManager::Free(items);
    items = NewSlots(n);
    count = capacity = n;
    StoreAll(items, batch, 0, n, &proxy, DS_TYPE_LIST, this);
    return true;
}

bool CDS_Priority::ReadText(const char* text, bool legacy)
{
    TextRecord r;
    int32_t n = 0;
    ValueBatch batch;
    if (!r.Open(text, DS_TEXT_PRIORITY, legacy) || !TakeInt32(&r.stream, &n) ||
        !batch.Read(&r.stream, int64_t(n) * 2, r.level))
        return false;
    Clear();
    priorities = NewSlots(n);
    values = NewSlots(n);
    count = valueCapacity = priorityCapacity = n;
    StoreAll(priorities, batch, 0, n, &proxy, DS_TYPE_PRIORITY, this);
    StoreAll(values, batch, size_t(n), n, &proxy, DS_TYPE_PRIORITY, this);
    return true;
}

bool CDS_Grid::ReadText(const char* text, bool legacy)
{
    TextRecord r;
    int32_t w = 0, h = 0;
    ValueBatch batch;
    if (!r.Open(text, DS_TEXT_GRID, legacy) || !TakeInt32(&r.stream, &w) || !TakeInt32(&r.stream, &h)) return false;
    const int64_t n = w > 0 && h > 0 ? int64_t(w) * h : 0;
    if (!batch.Read(&r.stream, n, r.level)) return false;
    SetSize(w, h);
    DS_DetachProxy(&proxy);
    size_t next = 0;
    for (int32_t x = 0; x < w && n > 0; ++x)
        for (int32_t y = 0; y < h; ++y) Store(x, y, batch.At(next++));
    return true;
}

bool CDS_Map::ReadText(const char* text)
{
    // The map is emptied whatever the text holds.
    DsMutexLock hold;
    Clear();
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
    if (text[1] == ':') {
        ReadColonText(this, text);
        return true;
    }
    TextRecord r;
    int32_t n = 0;
    ValueBatch batch;
    if (!r.Open(text, DS_TEXT_MAP, false) || !TakeInt32(&r.stream, &n) ||
        !batch.Read(&r.stream, int64_t(n) * 2, r.level))
        return false;
    for (int32_t i = 0; i < n; ++i) Add(batch.At(2 * size_t(i)), batch.At(2 * size_t(i) + 1));
    return true;
}
