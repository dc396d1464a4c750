// Feeds arbitrary text to the text readers of every data-structure kind. The first byte picks
// the kind (byte % 6) and the legacy layout (bit 3); the rest is the text. A refused text must
// leave the structure as it was (a map: empty, as its reader empties it first); a text that
// reads must write a text that reads back to itself (a map: to as many entries).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/ds_element.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_queue.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/gc.h"
#include "script/value.h"
#include "script/variable_names.h"

namespace {

std::string Take(char* text)
{
    std::string s = text != nullptr ? text : "";
    delete[] text;
    return s;
}

template <typename T> bool Read(T& s, const char* text, bool legacy) { return s.ReadText(text, legacy); }
template <> bool Read(CDS_Map& s, const char* text, bool) { return s.ReadText(text); }

// What a structure's text is after its reader refused a text: unchanged, or empty for a map.
template <typename T> std::string TextAfterRefusal(T& s) { return Take(s.WriteText()); }
template <> std::string TextAfterRefusal(CDS_Map&) { return Take(CDS_Map().WriteText()); }

// Whether the text was read.
template <typename T> bool Check(T& first, T& second, const std::string& text, bool legacy, bool exact)
{
    const std::string before = TextAfterRefusal(first);
    if (!Read(first, text.c_str(), legacy)) {
        if (Take(first.WriteText()) != before) std::abort();
        return false;
    }
    const std::string written = Take(first.WriteText());
    if (!Read(second, written.c_str(), false)) std::abort();
    if (exact && Take(second.WriteText()) != written) std::abort();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Thread_TagAsMain();
        Variable_ResetNames(0, 64);
        Console_SetStdOut(std::fopen("/dev/null", "w")); // the readers' notes on refused values, one per input
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 1 << 16) return 0;
    const int kind = data[0] % 6;
    const bool legacy = (data[0] & 8) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    RValue kept;
    RValue_InitReal(&kept, 42);
    switch (kind) {
    case 0: {
        CDS_List a, b;
        a.Add(&kept);
        Check(a, b, text, legacy, true);
        break;
    }
    case 1: {
        CDS_Map a, b;
        a.Add(&kept, &kept);
        // Keys that hash by identity (arrays) may change order, and the colon text may give a
        // key twice where its written form keeps one: for maps only the count must come back.
        const bool colon = text.size() >= 2 && text[1] == ':';
        if (Check(a, b, text, false, false) && !colon && a.Size() != b.Size()) std::abort();
        break;
    }
    case 2: {
        CDS_Grid a(1, 1), b(0, 0);
        a.Store(0, 0, &kept);
        Check(a, b, text, legacy, true);
        break;
    }
    case 3: {
        CDS_Queue a, b;
        a.Enqueue(&kept);
        Check(a, b, text, legacy, true);
        break;
    }
    case 4: {
        CDS_Stack a, b;
        a.Push(&kept);
        Check(a, b, text, legacy, true);
        break;
    }
    default: {
        CDS_Priority a, b;
        a.Add(&kept, &kept);
        Check(a, b, text, legacy, true);
        break;
    }
    }
    GC_CollectAll();
    return 0;
}
