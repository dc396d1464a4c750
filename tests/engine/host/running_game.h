// Games as the tools write them, for tests that start the runner on a
// game-data file (Runner_StartUp) and run it frame by frame. Event code is
// bytecode that names its variables and functions through the data file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "gamedata_writer_backgrounds.h"
#include "gamedata_writer_fonts.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_particles.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_sequences.h"
#include "gamedata_writer_shaders.h"
#include "gamedata_writer_sprites.h"
#include "gamedata_writer_vari.h"
#include "instances/instance.h"
#include "script/function_registry.h"
#include "script/object.h"

// A call argument: a number, a text of the game's string table (RunningGame::Text),
// or a variable's value (an instance's, or a builtin one's with INSTANCE_BUILTIN).
struct RunningArg {
    double number = 0;
    int32_t text = -1;
    std::string variable;
    int16_t instance = 0;
    RunningArg(double n) : number(n) {}
    static RunningArg Text(int32_t index)
    {
        RunningArg a(0);
        a.text = index;
        return a;
    }
    static RunningArg Var(const char* name, int16_t instance = INSTANCE_SELF)
    {
        RunningArg a(0);
        a.variable = name;
        a.instance = instance;
        return a;
    }
};

// One code entry with the places that name a variable or a function.
struct RunningCode {
    BytecodeAssembler code;
    std::vector<std::pair<int32_t, std::string>> variables; // instruction offset, name
    std::vector<std::pair<int32_t, std::string>> functions; // operand offset, name

    // self.<name> = value, or another instance kind's (a builtin variable's with INSTANCE_BUILTIN)
    RunningCode& Set(const char* name, double value, int32_t instance = INSTANCE_SELF)
    {
        code.PushDouble(value);
        variables.emplace_back(code.Here(), name);
        code.Pop(BT_VARIABLE, BT_DOUBLE, int16_t(instance), BytecodeAssembler::VarRef(0));
        return *this;
    }
    // name(arguments...), arguments given first to last; the result goes to
    // self.<into>, or is dropped without one.
    RunningCode& Call(const char* name, std::vector<double> arguments = {}, const char* into = nullptr)
    {
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) code.PushDouble(*a).Conv(BT_DOUBLE, BT_VARIABLE);
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(arguments.size()));
        if (into == nullptr) {
            code.PopZ(BT_VARIABLE);
        } else {
            variables.emplace_back(code.Here(), into);
            code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        }
        return *this;
    }
    // The same with text arguments.
    RunningCode& CallArgs(const char* name, std::vector<RunningArg> arguments, const char* into = nullptr)
    {
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) {
            if (!a->variable.empty()) {
                variables.emplace_back(code.Here(), a->variable);
                code.PushVar(a->instance, BytecodeAssembler::VarRef(0));
            } else if (a->text >= 0)
                code.PushString(a->text).Conv(BT_STRING, BT_VARIABLE);
            else
                code.PushDouble(a->number).Conv(BT_DOUBLE, BT_VARIABLE);
        }
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(arguments.size()));
        if (into == nullptr) {
            code.PopZ(BT_VARIABLE);
        } else {
            variables.emplace_back(code.Here(), into);
            code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        }
        return *this;
    }
};

// A game of sprites, objects whose events run the given code entries, and rooms.
// Every sprite frame shows one 8 x 8 white page entry; a sprite's collision
// shape is its box and masks, whatever its size.
struct RunningGame {
    HeaderDesc header;
    OptionsDesc options;
    std::vector<RunningCode> codes;
    std::vector<SpriteDesc> sprites;
    std::vector<FontDesc> fonts;
    // The page entries of the one 8 x 8 page; empty: one entry showing all of it.
    // A sprite frame {kRunningPageMarker, k} names entry k.
    std::vector<TexturePageDesc> pages;
    static constexpr int kRunningPageMarker = -2;
    // The page's RGBA pixels, pageWidth x pageHeight; empty: an 8 x 8 white page.
    std::vector<uint8_t> pageImage;
    int32_t pageWidth = 8, pageHeight = 8;
    std::vector<ObjectDesc> objects;
    std::vector<RoomDesc> rooms;
    // Tile sets; one without a page entry shows the first entry of the page.
    std::vector<BackgroundDesc> tilesets;
    std::vector<ShaderDesc> shaders;
    // Named images (EMBI): a name and the index of its page entry (sprites needed for the page).
    std::vector<std::pair<std::string, int32_t>> embeddedImages;
    // Particle emitter templates and system assets (no chunks when both are empty).
    std::vector<ParticleEmitterDesc> particleEmitters;
    std::vector<ParticleSystemDesc> particleSystems;
    // Sequences, read before the rooms that place them.
    std::vector<SequenceDesc> sequences;
    // Texts the code pushes, first in the string table (so their indices are these).
    std::vector<std::string> strings;
    // Writes chunks of other kinds after the rooms.
    std::function<void(GameDataWriter&)> moreChunks;

    RunningArg Text(const std::string& text)
    {
        auto at = std::find(strings.begin(), strings.end(), text);
        if (at == strings.end()) at = strings.insert(at, text);
        return RunningArg::Text(int32_t(at - strings.begin()));
    }

    int32_t Code(RunningCode code)
    {
        code.code.Exit();
        codes.push_back(std::move(code));
        return int32_t(codes.size()) - 1;
    }

    std::vector<uint8_t> Build()
    {
        GameDataWriter w;
        for (const std::string& s : strings) w.Intern(s);
        header.roomOrder.clear();
        for (size_t r = 0; r < rooms.size(); ++r) header.roomOrder.push_back(int32_t(r));
        WriteHeader(w, header);
        WriteOptions(w, options);
        if (!sprites.empty()) {
            TexturePageDesc page;
            page.sourceWidth = page.sourceHeight = page.targetWidth = page.targetHeight = 8;
            page.boundingWidth = page.boundingHeight = 8;
            const std::vector<FilePlace> entries = WriteTexturePages(w, pages.empty() ? std::vector{page} : pages);
            TextureDesc texture;
            texture.width = texture.height = 8;
            texture.image = EncodePNG(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF));
            if (!pageImage.empty()) {
                texture.width = pageWidth, texture.height = pageHeight;
                texture.image = EncodePNG(pageWidth, pageHeight, pageImage);
            }
            WriteTextures(w, {texture});
            for (SpriteDesc& s : sprites) {
                if (s.frames.empty()) s.frames = {entries[0]};
                for (FilePlace& f : s.frames)
                    if (f.chunk == kRunningPageMarker) f = entries.at(f.offset);
            }
            WriteSprites(w, sprites);
            if (!embeddedImages.empty()) {
                ChunkWriter& embi = w.Chunk("EMBI");
                embi.U32(1).U32(uint32_t(embeddedImages.size()));
                for (const auto& [name, entry] : embeddedImages) embi.String(name).Ref(entries.at(size_t(entry)));
            }
            for (BackgroundDesc& b : tilesets)
                if (b.pageEntry.chunk == -1) b.pageEntry = entries[0];
        }
        if (!tilesets.empty()) WriteBackgrounds(w, tilesets);
        if (!fonts.empty()) WriteFonts(w, fonts, header.version);
        std::vector<CodeEntryDesc> entries;
        for (size_t k = 0; k < codes.size(); ++k)
            entries.push_back(codes[k].code.Entry("running_" + std::to_string(k)));
        const std::vector<FilePlace> starts = WriteCode(w, entries, true);
        CodeReferences refs;
        for (size_t k = 0; k < codes.size(); ++k) refs.Add(starts[k], codes[k].functions, codes[k].variables);
        refs.Write(w);
        if (!shaders.empty()) WriteShaders(w, shaders);
        if (!particleEmitters.empty() || !particleSystems.empty()) {
            WriteParticleEmitters(w, particleEmitters);
            WriteParticleSystems(w, particleSystems);
        }
        WriteObjects(w, objects, header.version);
        if (!sequences.empty()) WriteSequences(w, sequences);
        WriteRooms(w, rooms);
        if (moreChunks) moreChunks(w);
        WriteIdList(w, "GLOB", {});
        return w.Build();
    }
};

inline ObjectDesc RunningObject(const char* name, std::vector<ObjectEventDesc> events, int32_t parent = -1)
{
    ObjectDesc o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

inline RoomDesc RunningRoom(const char* name, std::vector<RoomPlacedDesc> placed)
{
    RoomDesc r;
    r.name = name;
    r.placed = std::move(placed);
    for (const RoomPlacedDesc& p : r.placed) r.creationOrder.push_back(p.id);
    return r;
}

// A real-valued instance variable, -999 when it is missing or not a number.
inline double RunningMember(CInstance* instance, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    return v != nullptr && v->Kind() == VALUE_REAL ? v->real : -999;
}

// A builtin called with numbers, as a script calls it; its number result (a reference's index),
// -999 when it gives neither.
inline double RunningCall(const char* name, std::vector<double> arguments = {})
{
    std::vector<RValue> args(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) RValue_InitReal(&args[i], arguments[i]);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    const double d = result.Kind() == VALUE_REAL  ? result.real
                     : result.Kind() == VALUE_REF ? double(RefPayload_Index(result.bits))
                                                  : -999;
    RValue_Free(&result);
    return d;
}
