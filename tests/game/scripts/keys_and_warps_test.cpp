// Keys, locks and warps: which key a lock takes, the colours new locks and keys
// get, and what a warp does to the player and to anything else that touches it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game_boot.h"
#include "instances/instance.h"
#include "script/string.h"
#include "support/capture_stdout.h"

namespace {

using krs::Value;

constexpr double kRed = 255, kLime = 65280, kAqua = 16776960, kFuchsia = 16711935, kSkeleton = 12903148,
                 kWhite = 16777215;

Value Object(const char* name) { return Game_Builtin("asset_get_index", {name}); }
Value Create(const char* object, double x = 0, double y = 0)
{
    return Game_Builtin("instance_create_depth", {x, y, 0, Object(object)});
}
void Set(const Value& instance, const char* member, const Value& value)
{
    Game_Builtin("variable_instance_set", {instance, member, value});
}
Value Get(const Value& instance, const char* member)
{
    return Game_Builtin("variable_instance_get", {instance, member});
}
Value ArrayOfNumbers(const std::vector<double>& numbers)
{
    Value array = krs::ArrayOf();
    for (double n : numbers) Game_Builtin("array_push", {array, n});
    return array;
}
std::vector<double> Numbers(const Value& array)
{
    std::vector<double> out;
    for (int i = 0; i < Game_Builtin("array_length", {array}).Int(); ++i) out.push_back(krs::At(array, i).Real());
    return out;
}
int CountOf(const char* object)
{
    int n = 0;
    KRS_WITH(Object(object))++ n;
    return n;
}

TEST(Keys, ALockTakesItsColourFirstAndTheSkeletonKeyFitsAll)
{
    ASSERT_TRUE(Game_RunBooted([] {
        const Value keeper = Create("ScoreKeeper");
        struct Case {
            std::vector<double> held;
            double lock;
            bool fits;
            std::vector<double> after;
        } cases[] = {
            {{kSkeleton}, kRed, true, {}},
            {{kSkeleton}, kFuchsia, true, {}},
            {{kRed, kSkeleton}, kRed, true, {kSkeleton}},
            {{kSkeleton, kLime, kRed}, kRed, true, {kSkeleton, kLime}}, // the exact colour, wherever it is
            {{kRed, kRed}, kRed, true, {kRed}},
            {{kLime}, kRed, false, {kLime}},
            {{}, kRed, false, {}},
        };
        for (const Case& c : cases) {
            Set(keeper, "keys", ArrayOfNumbers(c.held));
            EXPECT_EQ(bool(Game_Call("PlayerHasKeyFor", {c.lock})), c.fits) << c.held.size();
            EXPECT_EQ(Numbers(Get(keeper, "keys")), c.held) << "asking spends nothing";
            EXPECT_EQ(bool(Game_Call("PlayerUseKeyFor", {c.lock})), c.fits) << c.held.size();
            EXPECT_EQ(Numbers(Get(keeper, "keys")), c.after) << c.held.size();
        }
    }));
}

TEST(Keys, NewLocksAndKeysGetTheirColours)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Game_Builtin("random_set_seed", {7});
        std::map<double, int> locks;
        for (int i = 0; i < 400; ++i) ++locks[Game_Call("randomKeyColor").Real()];
        EXPECT_EQ(locks.size(), 4u);
        for (double colour : {kLime, kAqua, kFuchsia, kRed}) EXPECT_GT(locks[colour], 60) << colour;

        // No shut door: white, with the console's note.
        {
            CapturedStdOut out;
            EXPECT_EQ(Game_Call("randomKeyColorUsedByDoor").Real(), kWhite);
            EXPECT_NE(out.Text().find("could not find a locked door\n"), std::string::npos);
        }
        // Each shut door is one chance; open doors count for nothing.
        for (double colour : {kRed, kRed, kLime}) {
            const Value door = Create("LockedDoor");
            Set(door, "shut", true);
            Set(door, "keyColor", colour);
        }
        const Value open = Create("LockedDoor");
        Set(open, "shut", false);
        Set(open, "keyColor", kAqua);
        std::map<double, int> keys;
        for (int i = 0; i < 600; ++i) ++keys[Game_Call("randomKeyColorUsedByDoor").Real()];
        EXPECT_EQ(keys.size(), 2u);
        EXPECT_GT(keys[kRed], 340);
        EXPECT_LT(keys[kRed], 460);
    }));
}

// What the warp's neighbours were asked, recorded by their stand-ins.
struct WarpCalls {
    std::vector<std::string> sounds;
    std::vector<std::pair<float, float>> soundAt; // the caller's position when the sound started
    std::vector<std::string> quests;
    std::vector<double> firedExcept;
};
WarpCalls g_calls;

std::string TextOf(const RValue& v)
{
    const char* text = RValue_StringText(&v);
    return text ? text : "";
}
void PlaySoundHere(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    g_calls.sounds.push_back(argc > 0 ? TextOf(args[0]) : "");
    g_calls.soundAt.emplace_back(self->x, self->y);
}
void QuestIncrement(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_calls.quests.push_back(argc > 0 ? TextOf(args[0]) : "");
}
void FireAllWeapons(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_calls.firedExcept.push_back(argc > 0 ? args[0].real : -1);
}

TEST(Warp, MovesWhatTouchesItAndLooksAfterThePlayer)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Game_Builtin("layer_create", {0, "bullets"});
        Game_SetGlobal("audio_play_sound_here", Game_NativeMethod(PlaySoundHere));
        Game_SetGlobal("QuestIncrement", Game_NativeMethod(QuestIncrement));
        Game_SetGlobal("FireAllWeapons", Game_NativeMethod(FireAllWeapons));
        const krs::Script warp(Game_Script("warp"));
        auto warpFrom = [&](const Value& who, const Value& entry) {
            krs::Frame frame("warp test", Instance_FindById(who.Int()), Instance_FindById(entry.Int()));
            warp(entry);
        };

        const Value entry = Create("WarpEntry");
        Set(entry, "destX", 300);
        Set(entry, "destY", 400);

        // An inactive warp does nothing at all.
        g_calls = {};
        Set(entry, "active", false);
        const Value crab = Create("Crab", 10, 20);
        warpFrom(crab, entry);
        EXPECT_EQ(Get(crab, "x").Real(), 10);
        EXPECT_TRUE(g_calls.sounds.empty());

        // Anything else: the sound where it touched, the note, the move and the picture.
        Set(entry, "active", true);
        {
            CapturedStdOut out;
            warpFrom(crab, entry);
            EXPECT_NE(out.Text().find("warp!\n"), std::string::npos);
        }
        EXPECT_EQ(Get(crab, "x").Real(), 300);
        EXPECT_EQ(Get(crab, "y").Real(), 400);
        ASSERT_EQ(g_calls.sounds, std::vector<std::string>{"event:/SFX/items/sndWarpActivated"});
        EXPECT_EQ(g_calls.soundAt[0], std::make_pair(10.0f, 20.0f));
        EXPECT_EQ(CountOf("ExplosionForShow"), 1);
        EXPECT_TRUE(g_calls.quests.empty());
        EXPECT_FALSE(bool(Game_Builtin("variable_instance_exists", {crab, "flashTimer"})));

        // The player: at least 20 steps of flashing, and the quest counts.
        const Value player = Create("Player");
        struct Case {
            double before, after;
        } timers[] = {{5, 20}, {50, 50}};
        for (const Case& c : timers) {
            g_calls = {};
            Set(player, "flashTimer", c.before);
            warpFrom(player, entry);
            EXPECT_EQ(Get(player, "flashTimer").Real(), c.after) << c.before;
            EXPECT_EQ(g_calls.quests, std::vector<std::string>{"warptastic"});
            EXPECT_TRUE(g_calls.firedExcept.empty());
        }

        // With the fly: 85 steps flat, even from more, then 90 per level-and-one of each escape artist.
        Create("TheFly");
        Set(player, "flashTimer", 300);
        g_calls = {};
        warpFrom(player, entry);
        EXPECT_EQ(Get(player, "flashTimer").Real(), 85);
        EXPECT_EQ(g_calls.firedExcept, std::vector<double>{Object("WarpGun").Real()});
        for (double level : {1, 2}) Set(Create("EscapeArtist"), "level", level);
        warpFrom(player, entry);
        EXPECT_EQ(Get(player, "flashTimer").Real(), 535);
    }));
}

} // namespace
