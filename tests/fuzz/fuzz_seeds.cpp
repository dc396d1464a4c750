// fuzz-seeds: writes the seed corpus of every fuzz target, one folder per target, from the
// engine's own writers, so that no binary input is kept in the tree.
//   fuzz-seeds <output folder>
#include <bzlib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "bytecode_assembler.h"
#include "data/buffer_table.h"
#include "demo_game.h"
#include "fuzz_game_world.h"
#include "gamedata_writer_sprites.h"
#include "platform/threads.h"
#include "data/buffer.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_queue.h"
#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_sequences.h"
#include "gamedata_writer_vari.h"
#include "script/array.h"
#include "script/string.h"
#include "script/value.h"
#include "script/vm_exec.h"

namespace {

std::string g_root;

void Write(const std::string& target, const std::string& name, const void* data, size_t size)
{
    const std::string folder = g_root + "/" + target;
    mkdir(g_root.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}
void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    Write(target, name, bytes.data(), bytes.size());
}
void Write(const std::string& target, const std::string& name, const std::string& text)
{
    Write(target, name, text.data(), text.size());
}

// ---- Game-data files ----------------------------------------------------------

void WriteScripts(GameDataWriter& w, const std::vector<std::string>& names)
{
    ChunkWriter& c = w.Chunk("SCPT");
    c.U32(uint32_t(names.size()));
    const uint32_t table = c.Size();
    c.Zeros(4 * names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t at = c.Size();
        c.String(names[i]).U32(uint32_t(i));
        c.RefAt(uint32_t(table + 4 * i), c.At(at));
    }
}

// A game file with code, its variables and function references, and, when `scripts` is not
// None, the scripts: before the function references (which then name a script too) or after.
enum class Scripts { None, BeforeFunctions, AfterFunctions };

std::vector<uint8_t> GameFile(uint8_t version, const char* headerTag, Scripts scripts)
{
    const bool newLayout = version >= 15;
    GameDataWriter w;
    HeaderDesc header;
    header.tag = headerTag;
    header.version = version;
    header.projectName = "FuzzSeed";
    header.roomOrder = {0, 1};
    WriteHeader(w, header);
    OptionsDesc options;
    options.constants = {{"@@VersionMajor", "1"}, {"colour", "blue"}};
    WriteOptions(w, options);

    BytecodeAssembler a;
    a.PushImmediate(3).Conv(BT_INT, BT_VARIABLE).PushImmediate(4).Conv(BT_INT, BT_VARIABLE).Exit();
    BytecodeAssembler b;
    b.PushDouble(1.5).PopZ(BT_DOUBLE).Exit();
    const std::vector<FilePlace> code =
        WriteCode(w, {a.Entry("gml_Script_first"), b.Entry("gml_Script_second")}, newLayout);
    ChunkWriter& codeChunk = w.ChunkAt(code[0].chunk);
    if (scripts == Scripts::BeforeFunctions) WriteScripts(w, {"first", "second"});
    // Occurrences of a script (looked up first) and of a builtin in the first entry's words.
    std::vector<FunctionRefDesc> functions;
    if (scripts != Scripts::None) functions.push_back({"first", {codeChunk.At(code[0].offset + 8)}});
    functions.push_back({"ini_open", {codeChunk.At(code[0].offset + 4), codeChunk.At(code[0].offset + 12)}});
    WriteFunctions(w, functions, newLayout);
    if (scripts == Scripts::AfterFunctions) WriteScripts(w, {"first", "second"});
    VariablesDesc vari;
    vari.newFormat = newLayout;
    vari.declaredCount = 1;
    vari.variables = {{"fuzz_a", -1, -1, {code[1]}}, {"fuzz_b", -1, -1, {}}};
    WriteVariables(w, vari);
    WriteIdList(w, "GLOB", {1});
    WriteIdList(w, "KVEN", {});
    WriteFeatures(w, {"tiles", "audio"});
    w.Chunk("NINE").U32(0);
    return w.Build();
}

// A game file with two rooms: one with layers of every stored type (an effect set-up,
// sprites, a run-length tilemap, instances) and a sequence list, and one of the oldest form.
std::vector<uint8_t> RoomsFile()
{
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0, 1};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    RoomDesc layered;
    layered.name = "rm_layers";
    layered.views = {RoomViewDesc{}, RoomViewDesc{}};
    layered.placed = {{8, 8, 0, 100001}};
    layered.creationOrder = {100001};
    auto word = [](int32_t v) { return RoomWord::I(v); };
    RoomLayerDesc assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = 3;
    assets.effectType = "_filter_tint";
    assets.properties = {{1, "colour", "#FF00FF80"}, {0, "amount", "0.5"}};
    assets.assets[1] = {{RoomWord::Text("spr"), word(0), RoomWord::F(4), RoomWord::F(8), RoomWord::F(1), RoomWord::F(1),
                         RoomWord::U(0xFFFFFFFFu), RoomWord::F(1), word(0), RoomWord::F(0), RoomWord::F(0)}};
    RoomLayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = 4;
    tiles.type = 4;
    tiles.tileset = 0, tiles.tilesWide = 3, tiles.tilesHigh = 1;
    tiles.tileStream = {0x81, 2, 0, 0, 0, 0x01, 9, 0, 0, 0};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 5;
    instances.type = 2;
    instances.instanceIds = {100001};
    layered.layers = {assets, tiles, instances};
    layered.sequences = {0};
    RoomDesc old;
    old.name = "rm_old";
    old.version = 1;
    WriteRooms(w, {layered, old});
    return w.Build();
}

// A sequence chunk with every track type, tags and links, owned and embedded curves, message
// and moment events and event functions, placed in a room.
std::vector<uint8_t> SequencesFile()
{
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    w.Chunk("DAFL").U8(0); // the sequence chunk then needs its filler to start aligned
    SeqCurveDesc curve;
    curve.channels = {{"c", 2, 4, {{0, 0, 0, 0, 0.2f, 0.1f}, {1, 1, -0.2f, 0, 0, 0}}}};
    SeqKeyDesc key;
    key.text = "caption";
    key.wrapWord = 1;
    SeqKeyDesc curved = key;
    curved.channel = 1;
    curved.embedCurve = true;
    curved.curve = curve;
    std::vector<SeqTrackDesc> tracks;
    int32_t id = 0;
    for (const char* type : {"GraphicTrack", "AudioTrack", "RealTrack", "ColourTrack", "BoolTrack", "StringTrack",
                             "SequenceTrack", "ClipMaskTrack", "ClipMask_Mask", "ClipMask_Subject", "GroupTrack",
                             "SpriteFramesTrack", "InstanceTrack", "TextTrack", "ParticleTrack", "AudioEffectTrack"}) {
        SeqTrackDesc t;
        t.typeName = std::string("KV") + type;
        t.name = type;
        t.tags = {{1}, {2}, {0, id > 0 ? id - 1 : 3}};
        t.resources = {SeqResourceDesc{"KVAnimCurve", curve}, SeqResourceDesc{"", {}}};
        t.keyframes = {{0, 10, 0, 0, {key, curved}}, {10, 5, 1, 1, {key}}};
        ++id;
        tracks.push_back(t);
    }
    tracks[10].subTracks = {tracks[0], tracks[2]};
    SequenceDesc s;
    s.name = "seq_all";
    s.tracks = tracks;
    SeqEventKeyframeDesc events;
    events.frame = 59.9999f;
    events.messages = {{0, {"a", "b"}}};
    events.moments = {{0, true, "scr_moment"}, {1, false, ""}};
    s.messageKeyframes = {events};
    s.momentKeyframes = {events};
    s.eventFunctions = {{0, "scr_create"}, {9, "x"}};
    SequenceDesc gap;
    gap.present = false;
    WriteSequences(w, {s, gap, s});
    RoomDesc room;
    room.name = "rm_sequences";
    room.sequences = {0, 1, 2, 40};
    WriteRooms(w, {room});
    return w.Build();
}

void LoaderSeeds()
{
    Write("gamedata_loader", "sequences", SequencesFile());
    Write("gamedata_loader", "demo-game", BuildDemoGame());
    Write("gamedata_loader", "rooms-with-layers", RoomsFile());
    // Loaded in this order, the second looks its function names up while the first one's
    // scripts are still known by name: nothing of the first may be left by then.
    Write("gamedata_loader", "scripts-v17", GameFile(17, "GEN8", Scripts::BeforeFunctions));
    Write("gamedata_loader", "scripts-after-functions-v17", GameFile(17, "GEN8", Scripts::AfterFunctions));
    Write("gamedata_loader", "old-layout-v14", GameFile(14, "GEN8", Scripts::BeforeFunctions));
    Write("gamedata_loader", "no-scripts", GameFile(17, "GEN8", Scripts::None));
    Write("gamedata_loader", "gen7-header", GameFile(13, "GEN7", Scripts::None));
    GameDataWriter empty;
    empty.Chunk("GEN8");
    Write("gamedata_loader", "empty-header", empty.Build());
}

// ---- Interpreter programs: the fuzz target builds code from opcode picks ---------

void InterpreterSeeds()
{
    // Each input opens with its script count; these define none.
    const std::vector<std::vector<uint8_t>> programs = {
        {0, 4, 0, 7, 0, 5, 0, 3, 10, 0},                                  // push, pop into a variable, return
        {0, 0, 1, 2, 1, 0, 6, 1, 2, 7, 0, 10, 0},                         // push a variable, dup, pop, exit
        {0, 2, 2, 3, 9, 3, 5, 4, 1, 0x10, 0, 8, 0},                       // global, immediate, string
        {0, 11, 0, 0x12, 0x34, 0x56, 0x78},                               // a bare operand word
        {0, 4, 0, 5, 0, 12, 0, 3, 0, 2, 13, 0, 10, 0, 0, 1, 10, 0},       // 5 * 3 < 10 decides a skip
        {0, 14, 0, 3, 20, 0, 1, 14, 0, 3, 25, 1, 0, 10, 0},               // two counted loops on a local
        {0, 15, 0, 1, 1, 2, 2, 5, 0, 1, 3, 0, 0, 10, 0},                  // s.m = s.m + 3 on the struct argument
        {0, 14, 0, 3, 20, 0, 1, 15, 0, 1, 1, 2, 4, 7, 0, 0, 3, 2, 10, 0}, // s.n = s.m * a counted local
    };
    for (size_t i = 0; i < programs.size(); ++i) Write("vm_exec", "program-" + std::to_string(i), programs[i]);
    // Scripts: a count, then per script its declared arguments, its step count and its steps.
    const std::vector<std::vector<uint8_t>> calls = {
        // f(n) runs a loop on a local, then f(n - 1) when 0 < n < 4, and returns n; main returns f(3)
        {1, 1, 4, 14, 0, 3, 20, 0, 1, 17, 0, 0, 0, 0, 2, 19, 0, 0, 10, 0, 17, 0, 0, 0, 3, 10, 0, 0, 0},
        // a() = b(9, 7); b(x, y, z) sets a member of the struct through a local, calls c(), exits without a
        // value; c() runs a loop and returns 42. Main calls a(), b(a's result) (padded) and c(b's result).
        {3, 0,  4, 4,  0, 7,  0, 4, 0,  9,  0, 16, 0,  0,  2, 10, 0,  3,  3, 15, 0, 1, 1,
         2, 3,  6, 0,  1, 5,  0, 0, 16, 0,  0, 0,  18, 0,  0, 3,  14, 0,  4, 10, 1, 0, 4,
         0, 42, 0, 10, 0, 16, 0, 0, 0,  16, 0, 1,  1,  16, 0, 2,  1,  10, 0, 0,  0},
        // g(n, x): two calls g(n - 1, constant) into locals, returns x; main returns g(3, 11)
        {1, 2,  4, 17, 0,  0, 1, 0, 0,  1, 0,  2, 17, 0, 0, 1,  0, 0, 5, 0,
         3, 19, 0, 1,  10, 0, 4, 0, 11, 0, 17, 0, 0,  1, 3, 10, 0, 0, 0},
        // h(n): a loop, then a member of the struct times that loop's local, then h(n - 1), then exit; main calls
        // h(3), drops the result, then h(the struct argument), whose guard compares a struct with a number
        {1, 1, 4, 14, 0, 5,  8, 0, 0, 15, 0, 1, 1,  3, 4, 7,  0, 0, 5, 2,  17, 0, 0,
         0, 0, 6, 18, 0, 17, 0, 0, 0, 3,  7, 0, 19, 0, 0, 16, 0, 0, 1, 10, 0,  0, 0},
    };
    for (size_t i = 0; i < calls.size(); ++i) Write("vm_exec", "calls-" + std::to_string(i), calls[i]);
    // Counted loops that run as whole iterations from their second on. A loop step: 14, its instance, the
    // counter's slot, the limit, the step (1 + b % 4), its shape (bit 0: the step reads by push.l, bit 1: a body),
    // then for a body the total's slot, the two operands' slots and the operator.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } loops[] = {
        // for (i = 0; i < 31; i += 3) {}, the step read by push.v; returns i
        {"loop-bare", {0, 14, 0, 0, 31, 2, 0, 1, 0, 0, 10, 0, 0, 0}},
        // for (i = 0; i < 31; ++i) t = t + i; k = 7; for (j = 0; j < 20; j += 2) u = j - k; returns t
        {"loop-body", {0,  14, 0, 0,  31, 0, 3, 1, 1, 0, 0, 4, 0, 7,  0, 5, 4, 2,
                       14, 0,  3, 20, 1,  2, 4, 3, 2, 1, 1, 0, 1, 10, 0, 0, 0}},
        // f(n) { for (i = 0; i < 25; ++i) t = t + i; if (0 < n < 4) r = f(n - 1); return t } and main returns f(3)
        {"loop-call",
         {1, 1, 4, 14, 0, 0, 25, 0, 3, 1, 1, 0, 0, 17, 0, 0, 0, 0, 5, 1, 0, 1, 10, 0, 17, 0, 0, 0, 3, 10, 0, 0, 0}},
    };
    for (const auto& loop : loops) Write("vm_exec", loop.name, loop.bytes);
}

// ---- INI texts ----------------------------------------------------------------

void IniSeeds()
{
    const std::vector<std::string> texts = {
        "[s]\r\nplain =  spaced value \t\r\ndq=\" kept \"\nsq=' single '\n",
        "\xEF\xBB\xBF[a]\nk=v ; comment\n# note\n[b]\nk=1\n[a]\nk=dropped\n",
        "key before=section\n[s]\nno equals\nnext=joined\nempty=\n\n[t]\nq=\"\"\n",
        std::string("[w]\nx=1\n\0value to write", 23),
        std::string("[w]\n\0a \"quoted\" value", 21),
    };
    for (size_t i = 0; i < texts.size(); ++i) Write("ini_file", "text-" + std::to_string(i), texts[i]);
}

// ---- JSON texts ------------------------------------------------------------------

void JsonSeeds()
{
    const std::vector<std::string> texts = {
        "{\"a\":1.0}",
        "{\"list\":[1,\"two\",true,null,{\"n\":[]}],\"s\":\"\\u00e9\\n\"}",
        "[\"@i64@20000000000001$i64$\", -0.5e-3, 1e308, 123456789012345678]",
        "{\"a\":1} trailing",
        "{\"deep\":[[[[[[[[{\"x\":[]}]]]]]]]]}",
    };
    for (size_t i = 0; i < texts.size(); ++i) Write("json_decode", "text-" + std::to_string(i), texts[i]);
}

// ---- Buffer reads -----------------------------------------------------------------

// Byte 0 picks the kind, byte 1 the alignment; then triples of (type, offset, operation).
void BufferSeeds()
{
    for (uint8_t kind = 0; kind < 5; ++kind) {
        std::vector<uint8_t> bytes = {kind, uint8_t(kind + 2), 0, 0};
        for (uint8_t op = 0; op < 40; ++op) {
            bytes.push_back(uint8_t(op * 7));
            bytes.push_back(uint8_t(op * 13));
            bytes.push_back(op);
        }
        Write("buffer_read", "kind-" + std::to_string(kind), bytes);
    }
}

// ---- Values in their binary form ----------------------------------------------

// The first byte picks the buffer (kind = byte % 3, alignment = 1 << ((byte >> 2) % 4)).
std::vector<uint8_t> ValueSeed(uint8_t pick, const RValue& value)
{
    Buffer_Standard buffer(16, BUFFER_GROW, 1 << ((pick >> 2) % 4));
    RValue_Serialise(&value, &buffer);
    std::vector<uint8_t> bytes{pick};
    bytes.insert(bytes.end(), buffer.data, buffer.data + buffer.usedSize);
    return bytes;
}

void ValueSeeds()
{
    RValue number;
    RValue_InitReal(&number, 2.5);
    RValue text;
    RValue_InitStringCopy(&text, "seed text");
    RValue inner;
    RValue_InitUnset(&inner);
    RValue_InitInt32(Array_SlotForWrite(&inner, 1), 7);
    RValue outer;
    RValue_InitUnset(&outer);
    RValue_Copy(Array_SlotForWrite(&outer, 0), &text);
    RValue_Copy(Array_SlotForWrite(&outer, 1), &inner);
    RValue_InitInt64(Array_SlotForWrite(&outer, 2), int64_t(1) << 40);
    const struct {
        const char* name;
        uint8_t pick;
        const RValue* value;
    } seeds[] = {
        {"real-fixed", 0, &number},   {"string-grow", 1, &text},    {"array-wrap", 2, &outer},
        {"array-grow-8", 13, &outer}, {"array-wrap-4", 10, &inner},
    };
    for (const auto& s : seeds) Write("value_binary", s.name, ValueSeed(s.pick, *s.value));
    RValue_FreeIfOwned(&text);
}

// ---- Argument lists (NUL between arguments) -------------------------------------

void CommandLineSeeds()
{
    const std::vector<std::string> lists = {
        std::string("marrow-keep\0-game\0/games/with space/data.win\0-debugoutput\0log.txt", 65),
        std::string("mk\0\"\0-game\0a.win", 16),
        std::string("mk\0\0say \"hi\"\0tab\there", 21),
    };
    for (size_t i = 0; i < lists.size(); ++i) Write("command_line", "arguments-" + std::to_string(i), lists[i]);
}

// ---- Data-structure texts ----------------------------------------------------------

// Byte 0 picks the kind (byte % 6: list, map, grid, queue, stack, priority) and bit 3 the
// legacy layout; the rest is the text.
void DsTextSeed(const std::string& name, uint8_t pick, char* text)
{
    Write("ds_read", name, std::string(1, char(pick)) + (text != nullptr ? text : ""));
    delete[] text;
}

void DsTextSeeds()
{
    RValue number, text, array;
    RValue_InitReal(&number, 1);
    RValue_InitStringCopy(&text, "ab");
    RValue_InitUnset(&array);
    RValue_InitReal(Array_SlotForWrite(&array, 0), 2.5);
    RValue_Copy(Array_SlotForWrite(&array, 1), &text);
    RValue_InitInt64(Array_SlotForWrite(&array, 2), int64_t(1) << 40);
    const RValue* values[] = {&number, &text, &array};

    CDS_List list;
    CDS_Map map;
    CDS_Grid grid(2, 2);
    CDS_Queue queue;
    CDS_Stack stack;
    CDS_Priority priority;
    for (int i = 0; i < 3; ++i) {
        list.Add(values[i]);
        RValue key;
        RValue_InitReal(&key, i);
        map.Add(&key, values[i]);
        grid.Store(i % 2, i / 2, values[i]);
        queue.Enqueue(values[i]);
        stack.Push(values[i]);
        priority.Add(values[i], &key);
    }
    RValue out;
    RValue_InitUndefined(&out);
    queue.Dequeue(&out);
    DsTextSeed("list", 0, list.WriteText());
    DsTextSeed("map", 1, map.WriteText());
    DsTextSeed("grid", 2, grid.WriteText());
    DsTextSeed("queue", 3, queue.WriteText());
    DsTextSeed("stack", 4, stack.WriteText());
    DsTextSeed("priority", 5, priority.WriteText());
    Write("ds_read", "map-colon", std::string("\x01") + "0:3FF0000000000000:4000000000000000,1:6B6579:40");
    // Version 302: one row of three numbers; 301: rows. Legacy: {kind, number, text}.
    Write("ds_read", "list-302",
          std::string(1, '\0') + "2E0100000100000002000000010000000300000000000000000000000000F03F000000000000000000000"
                                 "040000000000000000000000840");
    Write("ds_read", "list-301",
          std::string(1, '\0') + "2D0100000100000002000000020000000000000001000000000000000000000000001440");
    Write("ds_read", "stack-legacy", std::string(1, '\x0C') + "6700000001000000010000000000000000000000020000006869");
    RValue_FreeIfOwned(&text);
}

// ---- Images ----------------------------------------------------------------------

void ImageSeeds()
{
    std::vector<uint8_t> pixels(4 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 3;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr))
        Write("image_decode", "png-rgba", png.data(), size);
    // The QOI variant: header (magic, 16-bit sizes, unused word), then colour,
    // small and medium differences, an index recall and a run.
    Write("image_decode", "qoi-ops",
          std::vector<uint8_t>{'f',  'i', 'o', 'q', 4,    0,    2,    0,    0,    0,    0,    0,
                               0xFE, 9,   8,   7,   0x95, 0xDF, 0x88, 0xE0, 0x00, 0x01, 0x12, 0x43});
}

// ---- Texture pages -----------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A raw page: "RAW ", width, height, 1 for 16-bit texels, then the texels.
Bytes RawPage(uint32_t w, uint32_t h, bool sixteen, size_t texelBytes)
{
    Bytes page = Join({{'R', 'A', 'W', ' '}, Le32(w), Le32(h), Le32(sixteen ? 1 : 0)});
    for (size_t i = 0; i < texelBytes; ++i) page.push_back(uint8_t(i * 29));
    return page;
}

// A GIF of a 1 x 1 frame of colour 0 on a screen of the given size.
Bytes SmallGif(uint16_t w, uint16_t h)
{
    return {'G',        'I',
            'F',        '8',
            '9',        'a',
            uint8_t(w), uint8_t(w >> 8),
            uint8_t(h), uint8_t(h >> 8),
            0x80,       0,
            0,          1,
            2,          3,
            4,          5,
            6,          0x2C,
            0,          0,
            0,          0,
            1,          0,
            1,          0,
            0,          2,
            2,          0x44,
            0x01,       0,
            0x3B};
}

Bytes QoiPage(uint16_t w, uint16_t h, const Bytes& stream)
{
    Bytes out = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes Bzip2Qoi(const Bytes& plain)
{
    Bytes packed(plain.size() * 2 + 600);
    unsigned int size = unsigned(packed.size());
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                             reinterpret_cast<char*>(const_cast<uint8_t*>(plain.data())), unsigned(plain.size()), 9, 0,
                             0);
    packed.resize(size);
    return Join({{'2', 'z', 'o', 'q', plain[4], plain[5], plain[6], plain[7]}, Le32(uint32_t(plain.size())), packed});
}

// A DDS header of a 4 x 4 DXT5 image and its one block.
Bytes DdsPage()
{
    Bytes page(128, 0);
    std::memcpy(page.data(), "DDS ", 4);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&page[at], &v, 4); };
    put(4, 124), put(12, 4), put(16, 4), put(28, 1), put(76, 32), put(80, 4);
    std::memcpy(&page[84], "DXT5", 4);
    for (int i = 0; i < 16; ++i) page.push_back(uint8_t(i * 17));
    return page;
}

Bytes PngPage()
{
    Bytes px(4 * 3 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 13);
    return EncodePNG(4, 3, px);
}

void TexturePageSeeds()
{
    const Bytes qoi = QoiPage(4, 2, {0xFE, 9, 8, 7, 0x95, 0xDF, 0x88, 0xE0, 0x00, 0x01, 0x12, 0x43});
    const struct {
        const char* name;
        uint8_t pick; // mip mode (pick % 3), 4: texture scale 2, 8: scalable page
        Bytes page;
    } seeds[] = {
        {"raw-32", 1, RawPage(3, 2, false, 24)},
        {"raw-16", 0, RawPage(2, 2, true, 8)},
        {"png-mips", 13, PngPage()},
        {"qoi", 2, qoi},
        {"qoi-bzip2-scaled", 12, Bzip2Qoi(qoi)},
        {"gif", 1, SmallGif(2, 1)},
        {"dds-dxt5", 0, DdsPage()},
        // Sizes their data cannot fill.
        {"raw-4096-without-texels", 0, RawPage(4096, 4096, false, 0)},
        {"qoi-11138x11776-one-run", 0, QoiPage(11138, 11776, {0x7F, 0xFF})},
        {"gif-screen-11138x11776", 0, SmallGif(11138, 11776)},
        {"gif-46593-wide", 0, SmallGif(46593, 2)},
    };
    for (const auto& s : seeds) {
        Bytes input{s.pick};
        input.insert(input.end(), s.page.begin(), s.page.end());
        Write("texture_page", s.name, input);
    }
}

// ---- Asset chunks: game files with pictures and rooms ------------------------------

// One sprite with two frames on one page of the given image.
Bytes PictureFile(const Bytes& image)
{
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    WriteOptions(w, OptionsDesc{});
    TexturePageDesc a;
    a.sourceWidth = a.targetWidth = a.boundingWidth = 2;
    a.sourceHeight = a.targetHeight = a.boundingHeight = 2;
    TexturePageDesc b = a;
    b.sourceX = 2;
    const std::vector<FilePlace> pages = WriteTexturePages(w, {a, b});
    TextureDesc page;
    page.image = image;
    TextureDesc external;
    external.width = 16, external.height = 8;
    WriteTextures(w, {page, external});
    SpriteDesc s;
    s.name = "spr_seed";
    s.width = 4, s.height = 2;
    s.bboxRight = 3, s.bboxBottom = 1;
    s.xOrigin = 1, s.yOrigin = 1;
    s.frames = {pages[0], pages[1]};
    s.masks = {Bytes(2, 0xF0)};
    WriteSprites(w, {s});
    return w.Build();
}

void AssetChunkSeeds()
{
    Write("asset_chunks", "demo-game", BuildDemoGame());
    Write("asset_chunks", "rooms-with-layers", RoomsFile());
    Write("asset_chunks", "png-page", PictureFile(PngPage()));
    Write("asset_chunks", "raw-page", PictureFile(RawPage(4, 2, false, 32)));
    Write("asset_chunks", "qoi-page", PictureFile(QoiPage(4, 2, {0xFE, 1, 2, 3, 0x47})));
    Write("asset_chunks", "raw-page-without-texels", PictureFile(RawPage(4096, 4096, false, 0)));
}

// ---- Saved games ---------------------------------------------------------------------

void GameLoadSeeds()
{
    FuzzWorld_Build();
    const int32_t index = Buffer_Create(0, BUFFER_GROW, 1);
    Game_SaveToBuffer(index);
    const IBuffer* b = Buffer_Get(index);
    const Bytes good(b->data, b->data + b->usedSize);
    Buffer_DeleteAll();
    FuzzWorld_Release();
    Write("game_load", "two-rooms", good);
    // The first instance's x (the first float 10 of the save), then its depth before it.
    const float ten = 10.0f;
    const auto at = std::search(good.begin(), good.end(), reinterpret_cast<const uint8_t*>(&ten),
                                reinterpret_cast<const uint8_t*>(&ten) + 4);
    if (at == good.end()) return;
    const size_t x = size_t(at - good.begin());
    auto withFloat = [&](size_t where, float f) {
        Bytes bytes = good;
        std::memcpy(&bytes[where], &f, 4);
        return bytes;
    };
    Write("game_load", "x-not-a-number", withFloat(x, std::nanf("")));
    Write("game_load", "depth-not-a-number", withFloat(x - 4, std::nanf("")));
    Write("game_load", "depth-past-int32", withFloat(x - 4, 1e30f));
}

// ---- Zip archives ----------------------------------------------------------------------

// An archive written by libzip: (name, bytes, stored) entries; a name ending in '/' is a folder.
Bytes ZipArchive(const std::vector<std::tuple<std::string, std::string, bool>>& entries)
{
    char path[] = "/tmp/kelvrin-zip-seed-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return {};
    for (const auto& [name, bytes, stored] : entries) {
        if (name.back() == '/') {
            zip_dir_add(archive, name.c_str(), 0);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
        if (index >= 0 && stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    std::ifstream in(path, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), {});
    unlink(path);
    return out;
}

void ZipSeeds()
{
    const std::string text(300, 'z');
    Write("zip_archive", "mixed",
          ZipArchive({{"a.txt", "alpha", true},
                      {"sub/", "", false},
                      {"sub/b.txt", text, false},
                      {"../escape.txt", "no", true},
                      {"sub\\..\\..\\c.txt", "no", false}}));
    // A stored entry whose size fields claim 0x7FFFFF00 bytes (local header at 22, directory record at 24).
    Bytes big = ZipArchive({{"big.bin", "0123456789", true}, {"small.txt", "0123456789", true}});
    if (big.size() > 30) {
        const Bytes claimed = Le32(0x7FFFFF00);
        std::copy(claimed.begin(), claimed.end(), big.begin() + 22);
        const uint8_t signature[4] = {'P', 'K', 1, 2};
        const auto directory = std::search(big.begin(), big.end(), signature, signature + 4);
        if (directory != big.end()) std::copy(claimed.begin(), claimed.end(), directory + 24);
        Write("zip_archive", "entry-claiming-2gb", big);
    }
}

// ---- Input playback records ---------------------------------------------------------------

// One frame's record: last char, the keyboard string's 1025 units, last and held key, the
// three key tables, last and held button per device, the three mouse tables, wheel up and
// down per device, then the mouse position.
Bytes InputRecord(uint32_t character, const char* typed, uint32_t key, uint32_t button, int32_t x, int32_t y)
{
    Bytes r = Le32(character);
    for (int i = 0; i < 1025; ++i) {
        const Bytes unit = Le32(typed != nullptr && i < int(std::strlen(typed)) ? uint8_t(typed[i]) : 0);
        r.insert(r.end(), unit.begin(), unit.end());
    }
    for (uint32_t v : {key, key}) {
        const Bytes word = Le32(v);
        r.insert(r.end(), word.begin(), word.end());
    }
    for (int table = 0; table < 3; ++table)
        for (int k = 0; k < 256; ++k) r.push_back(k == int(key & 0xFF) && table != 1 ? 1 : 0);
    for (int half = 0; half < 2; ++half)
        for (int device = 0; device < 10; ++device) {
            const Bytes word = Le32(device == 0 ? button : 0);
            r.insert(r.end(), word.begin(), word.end());
        }
    for (int table = 0; table < 3; ++table)
        for (int k = 0; k < 50; ++k) r.push_back(k == 0 && button != 0 && table != 1 ? 1 : 0);
    for (int k = 0; k < 20; ++k) r.push_back(k == 0 ? 1 : 0);
    for (int32_t v : {x, y}) {
        const Bytes word = Le32(uint32_t(v));
        r.insert(r.end(), word.begin(), word.end());
    }
    return r;
}

void PlaybackSeeds()
{
    const Bytes first = InputRecord('a', "hi", 65, 1, 100, 50), second = InputRecord(0, nullptr, 0, 0, 101, 52);
    Write("input_playback", "two-frames", Join({first, second}));
    Write("input_playback", "frame-and-a-half", Join({first, Bytes(second.begin(), second.begin() + 2000)}));
    Write("input_playback", "keys-and-buttons-past-their-tables",
          InputRecord(0x10FFFF, "\xFF\xFE", 0x7FFFFFFF, 0xFFFFFFFF, -1, INT32_MAX));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    LoaderSeeds();
    InterpreterSeeds();
    IniSeeds();
    ValueSeeds();
    CommandLineSeeds();
    JsonSeeds();
    BufferSeeds();
    DsTextSeeds();
    ImageSeeds();
    Thread_TagAsMain();
    TexturePageSeeds();
    AssetChunkSeeds();
    GameLoadSeeds();
    ZipSeeds();
    PlaybackSeeds();
    return 0;
}
