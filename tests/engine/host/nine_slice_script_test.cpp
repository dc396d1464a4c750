// Nine-slice structs from a running game: a tools-written data file started
// with Runner_StartUp; the nine-slice builtins called as script calls them and
// the struct's properties read and written through the runtime's member access.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "running_game.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class NineSliceScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    ::testing::AssertionResult Start()
    {
        RunningGame game;
        SpriteDesc s;
        s.name = "spr_panel";
        s.width = s.height = 8;
        game.sprites = {s, s, s};
        game.sprites[1].name = "spr_other";
        // The third carries the nine-slice block of a version-3 entry.
        SpriteDesc& framed = game.sprites[2];
        framed.name = "spr_framed";
        framed.version = 3;
        framed.hasNineSlice = true;
        framed.nineSliceLeft = 2, framed.nineSliceTop = 3, framed.nineSliceRight = 1, framed.nineSliceBottom = 4;
        framed.nineSliceEnabled = true;
        const int32_t modes[5] = {1, 2, 3, 4, 0};
        std::copy(modes, modes + 5, framed.nineSliceModes);
        game.objects = {RunningObject("obj_idle", {})};
        game.rooms = {RunningRoom("rm_panel", {{0, 0, 0, 100001}})};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// A builtin called with the given values; its result is returned (owned by the caller).
RValue NineSliceCall(const char* name, std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    for (RValue& a : args) RValue_Free(&a);
    return result;
}

RValue Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Modes(std::vector<double> modes)
{
    RValue v;
    RValue_InitUndefined(&v);
    for (size_t i = 0; i < modes.size(); ++i) RValue_InitReal(Array_SlotForWrite(&v, int32_t(i)), modes[i]);
    return v;
}

// s.<name> or s.<name>[index] as script reads it; the error message when it raises one.
std::string ReadMember(const RValue& s, const char* name, int32_t index, RValue* out)
{
    RValue_InitUndefined(out);
    try {
        Variable_GetFromValue(&s, Variable_FindSlotByName(s.obj, name), index, out, false, false);
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

std::string WriteMember(const RValue& s, const char* name, int32_t index, RValue value)
{
    std::string message;
    try {
        Variable_SetOnValue(&s, Variable_FindSlotByName(s.obj, name), index, &value);
    } catch (const DVKRSException& e) {
        message = e.Message();
    }
    RValue_Free(&value);
    return message;
}

std::vector<int32_t> ModesOf(const CNineSliceData* n) { return {n->tileModes, n->tileModes + 5}; }

TEST_F(NineSliceScripts, PropertiesFollowTheirRules)
{
    ASSERT_TRUE(Start());
    RValue s = NineSliceCall("sprite_nineslice_create", {});
    ASSERT_EQ(s.Kind(), VALUE_OBJECT);
    ASSERT_EQ(s.obj->kind, OBJECT_KIND_NINESLICE);
    auto* n = static_cast<CNineSliceData*>(s.obj);
    EXPECT_STREQ(n->className, "NineSlice");
    EXPECT_STREQ(n->prototype->className, "NineSlicePrototype");

    // A new struct: borders 0, off, every mode stretch.
    RValue v;
    EXPECT_EQ(ReadMember(s, "left", ARRAY_INDEX_NONE, &v), "");
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    EXPECT_EQ(v.real, 0);
    EXPECT_EQ(ReadMember(s, "enabled", ARRAY_INDEX_NONE, &v), "");
    EXPECT_EQ(v.real, 0);
    EXPECT_EQ(ReadMember(s, "tilemode", ARRAY_INDEX_NONE, &v), "");
    ASSERT_TRUE(RValue_HoldsArray(&v));
    EXPECT_EQ(v.arr->length, 5);
    RValue_Free(&v);

    n->mesh.changed = false;
    EXPECT_EQ(WriteMember(s, "left", ARRAY_INDEX_NONE, Num(7)), "");
    EXPECT_EQ(n->left, 7);
    EXPECT_TRUE(n->mesh.changed);
    EXPECT_EQ(WriteMember(s, "enabled", ARRAY_INDEX_NONE, Num(1)), "");
    EXPECT_TRUE(n->enabled);
    EXPECT_EQ(ReadMember(s, "left", ARRAY_INDEX_NONE, &v), "");
    EXPECT_EQ(v.real, 7);
    const std::string notArray = "trying to index a property which is not an array";
    EXPECT_NE(ReadMember(s, "top", 0, &v).find(notArray), std::string::npos);
    EXPECT_NE(WriteMember(s, "enabled", 2, Num(0)).find(notArray), std::string::npos);
    EXPECT_TRUE(n->enabled);

    // Whole arrays: a mode outside 0..4 becomes stretch with one message.
    const size_t before = out.Text().size();
    EXPECT_EQ(WriteMember(s, "tilemode", ARRAY_INDEX_NONE, Modes({1, 7, 2, 0, 4})), "");
    EXPECT_EQ(ModesOf(n), (std::vector<int32_t>{1, 0, 2, 0, 4}));
    const std::string printed = out.Text().substr(before);
    const std::string invalid =
        "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n";
    EXPECT_EQ(printed.find(invalid), printed.rfind(invalid));
    EXPECT_NE(printed.find(invalid), std::string::npos) << printed;
    EXPECT_NE(WriteMember(s, "tilemode", ARRAY_INDEX_NONE, Modes({1, 2}))
                  .find("Array passed to tilemode property is too small - should have 5 elements"),
              std::string::npos);
    EXPECT_EQ(ModesOf(n), (std::vector<int32_t>{1, 0, 2, 0, 4}));
    EXPECT_EQ(WriteMember(s, "tilemode", ARRAY_INDEX_NONE, Num(3)), "") << "not an array: ignored";
    EXPECT_EQ(ModesOf(n), (std::vector<int32_t>{1, 0, 2, 0, 4}));

    // One element: stored as given, 5 is out of range.
    EXPECT_NE(WriteMember(s, "tilemode", 5, Num(1)).find("trying to access index 5 from an array with 5 elements"),
              std::string::npos);
    EXPECT_EQ(WriteMember(s, "tilemode", 4, Num(9)), "");
    EXPECT_EQ(n->tileModes[4], 9);
    EXPECT_EQ(ReadMember(s, "tilemode", 2, &v), "");
    EXPECT_EQ(v.real, 2);
    EXPECT_NE(ReadMember(s, "tilemode", -1, &v).find("trying to access index -1 from an array with 5 elements"),
              std::string::npos);
    EXPECT_EQ(ReadMember(s, "tilemode", ARRAY_INDEX_NONE, &v), "");
    ASSERT_TRUE(RValue_HoldsArray(&v));
    std::vector<double> read;
    for (int32_t i = 0; i < v.arr->length; ++i) read.push_back(v.arr->ElementAt(i)->real);
    EXPECT_EQ(read, (std::vector<double>{1, 0, 2, 0, 9}));
    RValue_Free(&v);
    RValue_Free(&s);
}

TEST_F(NineSliceScripts, SpritesShareTheStructTheScriptHolds)
{
    ASSERT_TRUE(Start());
    CSprite* panel = Sprite_Data(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->nineSlice, nullptr);

    RValue a = NineSliceCall("sprite_get_nineslice", {Num(0)});
    RValue b = NineSliceCall("sprite_get_nineslice", {Num(0)});
    ASSERT_EQ(a.Kind(), VALUE_OBJECT);
    ASSERT_EQ(b.Kind(), VALUE_OBJECT);
    EXPECT_EQ(a.obj, b.obj) << "the same struct twice";
    EXPECT_EQ(panel->nineSlice, a.obj);
    EXPECT_EQ(WriteMember(a, "right", ARRAY_INDEX_NONE, Num(3)), "");
    EXPECT_EQ(panel->nineSlice->right, 3) << "changing the struct changes the sprite";

    // Only the sprite holds it now: a full collection keeps it.
    // A weak reference held by the global struct sees whether it is freed.
    const DVObjectBase* held = a.obj;
    auto* watch = new CWeakRef();
    watch->SetTarget(a.obj);
    g_GlobalObject->AddObjectByName("nineslice_watch", watch);
    RValue loose = NineSliceCall("sprite_nineslice_create", {});
    auto* looseWatch = new CWeakRef();
    looseWatch->SetTarget(loose.obj);
    g_GlobalObject->AddObjectByName("nineslice_loose_watch", looseWatch);
    RValue_Free(&loose);
    RValue_Free(&a);
    RValue_Free(&b);
    ASSERT_TRUE(GC_IsEnabled());
    GC_CollectAll();
    GC_CollectAll();
    EXPECT_EQ(looseWatch->target, nullptr) << "a struct nothing holds is collected";
    EXPECT_EQ(watch->target, held);
    ASSERT_EQ(panel->nineSlice, held);
    EXPECT_EQ(panel->nineSlice->right, 3);

    // Another sprite takes the very object; -1 detaches.
    RValue shared;
    RValue_InitObject(&shared, panel->nineSlice);
    RValue r = NineSliceCall("sprite_set_nineslice", {Num(1), shared});
    EXPECT_EQ(r.real, -1);
    EXPECT_EQ(Sprite_Data(1)->nineSlice, panel->nineSlice);
    r = NineSliceCall("sprite_set_nineslice", {Num(0), Num(-1)});
    EXPECT_EQ(r.real, -1);
    EXPECT_EQ(panel->nineSlice, nullptr);
    EXPECT_NE(Sprite_Data(1)->nineSlice, nullptr);

    const size_t before = out.Text().size();
    r = NineSliceCall("sprite_set_nineslice", {Num(0), Num(4)});
    NineSliceCall("sprite_get_nineslice", {Num(57)});
    const std::string printed = out.Text().substr(before);
    EXPECT_NE(printed.find("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Sprite id 57 not found\n"), std::string::npos) << printed;
    EXPECT_EQ(panel->nineSlice, nullptr);

    std::string message;
    try {
        NineSliceCall("sprite_get_nineslice", {Num(0), Num(1)});
    } catch (const DVKRSException& e) {
        message = e.Message();
    }
    EXPECT_NE(message.find("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument"),
              std::string::npos)
        << message;
}

TEST_F(NineSliceScripts, TheDataFileBlockComesBackAsTheStruct)
{
    ASSERT_TRUE(Start());
    const CNineSliceData* n = Sprite_Data(2)->nineSlice;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Sprite_Data(0)->nineSlice, nullptr) << "no block, no struct";
    EXPECT_EQ(n->left, 2);
    EXPECT_EQ(n->top, 3);
    EXPECT_EQ(n->right, 1);
    EXPECT_EQ(n->bottom, 4);
    EXPECT_TRUE(n->enabled);
    EXPECT_EQ(ModesOf(n), (std::vector<int32_t>{1, 2, 3, 4, 0}));
    EXPECT_TRUE(n->mesh.changed);
    RValue s = NineSliceCall("sprite_get_nineslice", {Num(2)});
    ASSERT_EQ(s.Kind(), VALUE_OBJECT);
    EXPECT_EQ(s.obj, n);
    RValue v;
    EXPECT_EQ(ReadMember(s, "bottom", ARRAY_INDEX_NONE, &v), "");
    EXPECT_EQ(v.real, 4);
    RValue_Free(&s);
    GC_CollectAll();
    EXPECT_EQ(Sprite_Data(2)->nineSlice, n);
}

} // namespace
