// Gamepad mappings: the grammar, the list and its sources, evaluation and the text form.
#include "host/gamepad_mappings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/host/gamepad_test_support.h"
#include "support/temp_sandbox.h"

namespace {

using gamepad_test::GamepadWorld;

class GamepadMappings : public GamepadWorld {};

std::unique_ptr<GamepadMapping> Parse(const char* text) { return std::unique_ptr<GamepadMapping>(Mapping_Parse(text)); }

TEST_F(GamepadMappings, ParsesFieldsAsTheGrammarSays)
{
    auto m = Parse("0300000034120000,Pad One,a:b3,lefty:a1~,righty:a12~,+leftx:b1,-leftx:b0,dpup:h0.1,"
                   "DPDOWN:h0.4,lefttrigger:+a2,bogus:b7,start:,");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->guid, "0300000034120000");
    EXPECT_EQ(m->name, "Pad One");
    EXPECT_EQ(m->platform, kMapPlatformWindows);
    const struct {
        int32_t input, kind, index, mask, flags;
    } kCases[] = {
        {GP_A, kMapButton, 3, -1, 0},
        {GP_LEFTY, kMapAxis, 1, -1, kMapInverted},
        {GP_RIGHTY, kMapAxis, 12, -1, 0}, // '~' counts only after one digit
        {GP_LEFTX_POSITIVE, kMapButton, 1, -1, 0},
        {GP_LEFTX_NEGATIVE, kMapButton, 0, -1, 0},
        {GP_DPUP, kMapHat, 0, 1, 0},
        {GP_DPDOWN, kMapHat, 0, 4, 0},
        {GP_LEFTTRIGGER, kMapAxis, 2, -1, kMapPositiveHalf},
        {GP_START, kMapNone, -1, -1, 0},
    };
    for (const auto& c : kCases) {
        const GamepadMappingEntry& e = m->entries[c.input];
        SCOPED_TRACE(Mapping_InputName(c.input));
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.index, c.index);
        EXPECT_EQ(e.hatMask, c.mask);
        EXPECT_EQ(e.flags, c.flags);
    }
}

TEST_F(GamepadMappings, RejectsAndStopsWhereTheGrammarSays)
{
    EXPECT_EQ(Parse("guidonly"), nullptr);
    EXPECT_EQ(Parse("guid,name"), nullptr);
    // A field without a colon ends the parsing; what came before stands.
    auto m = Parse("g,n,a:b0,broken,b:b1");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->entries[GP_A].kind, kMapButton);
    EXPECT_EQ(m->entries[GP_B].kind, kMapNone);
    EXPECT_EQ(Parse("g,n,platform:Linux")->platform, kMapPlatformLinux);
    EXPECT_EQ(Parse("g,n,platform:Mac OS X")->platform, kMapPlatformMac);
    EXPECT_EQ(Parse("g,n,platform:Amiga")->platform, kMapPlatformWindows);
    auto bad = Parse("g,n,x:z3");
    EXPECT_EQ(bad->entries[GP_X].kind, kMapNone);
    EXPECT_TRUE(Printed("Unable to parse gamepad mapping value - z3"));
}

TEST_F(GamepadMappings, EvaluatesStandardInputsFromRawValues)
{
    auto m = Parse("g,n,dpup:h0.1,+leftx:b1,-leftx:b0,lefttrigger:a2,righttrigger:+a3,rightx:a0,righty:a1~,a:b9,");
    auto value = [&](int32_t input, float b0, float b1, float axis0, float axis1, float axis2, float axis3,
                     int32_t hat) {
        const float buttons[2] = {b0, b1};
        const float axes[4] = {axis0, axis1, axis2, axis3};
        return getMappedPadValueForMappingInput(m.get(), input, axes, 4, buttons, 2, &hat, 1);
    };
    EXPECT_EQ(value(GP_DPUP, 0, 0, 0, 0, 0, 0, 1 | 2), 1.0f); // up-right includes up
    EXPECT_EQ(value(GP_DPUP, 0, 0, 0, 0, 0, 0, 4), 0.0f);
    EXPECT_EQ(value(GP_LEFTX, 1, 0, 0, 0, 0, 0, 0), -1.0f);
    EXPECT_EQ(value(GP_LEFTX, 0, 1, 0, 0, 0, 0, 0), 1.0f);
    EXPECT_EQ(value(GP_LEFTX, 0, 0, 0, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ(value(GP_LEFTX, 1, 1, 0, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ(value(GP_LEFTTRIGGER, 0, 0, 0, 0, -1, 0, 0), 0.0f);
    EXPECT_EQ(value(GP_LEFTTRIGGER, 0, 0, 0, 0, 1, 0, 0), 1.0f);
    EXPECT_EQ(value(GP_RIGHTTRIGGER, 0, 0, 0, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ(value(GP_RIGHTTRIGGER, 0, 0, 0, 0, 0, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(value(GP_RIGHTX, 0, 0, 0.5f, 0, 0, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(value(GP_RIGHTY, 0, 0, 0, 0.25f, 0, 0, 0), -0.25f);
    EXPECT_EQ(value(GP_A, 0, 1, 0, 0, 0, 0, 0), 0.0f); // raw button 9 is beyond the pad's two
}

TEST_F(GamepadMappings, TextFormRoundTrips)
{
    const char* text = "030000005e0400002800000000000000,Dual Strike,a:b3,b:b2,back:b4,dpdown:h0.4,"
                       "-leftx:b11,+lefty:a5,leftshoulder:b6,lefttrigger:b8,rightx:a0,righty:a1~,platform:Windows";
    auto m = Parse(text);
    const std::string form = Mapping_ToText(m.get());
    EXPECT_EQ(form, "030000005e0400002800000000000000,Dual Strike,platform:Windows,a:b3,b:b2,leftshoulder:b6,"
                    "lefttrigger:b8,dpdown:h0.4,-leftx:b11,+lefty:a5,rightx:a0,righty:a1~,back:b4,");
    auto again = Parse(form.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Mapping_ToText(again.get()), form);
    for (int32_t i = 0; i < kGamepadInputCount; ++i) {
        EXPECT_EQ(again->entries[i].kind, m->entries[i].kind) << i;
        EXPECT_EQ(again->entries[i].index, m->entries[i].index) << i;
        EXPECT_EQ(again->entries[i].hatMask, m->entries[i].hatMask) << i;
        EXPECT_EQ(again->entries[i].flags, m->entries[i].flags) << i;
    }
    EXPECT_EQ(Mapping_ToText(Parse("g,n,platform:linux").get()), "g,n,platform:linux,");
}

TEST_F(GamepadMappings, FileTextAddsOnlyMappingLinesAndTheNewestWins)
{
    const std::string text = "# pads\r\n\r\n"
                             "03000000aa000000bb00000000000000,Old,a:b0,\r\n"
                             "03000000aa000000bb00000000000000,New,a:b1,\r\n"
                             "not a mapping\r\n"
                             "03000000cc000000dd00000000000000,Linux Only,a:b0,platform:Linux\n";
    EXPECT_EQ(Mapping_AddText(text.c_str(), int32_t(text.size())), 3);
    EXPECT_TRUE(Printed("Unable to parse mapping string - not a mapping\n"));
    const uint8_t guid[16] = {0x03, 0, 0, 0, 0xaa, 0, 0, 0, 0xbb, 0, 0, 0, 0, 0, 0, 0};
    const GamepadMapping* found = Mapping_FindByGuid(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "New");
    EXPECT_TRUE(found->inList);
    const uint8_t linuxGuid[16] = {0x03, 0, 0, 0, 0xcc, 0, 0, 0, 0xdd, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Mapping_FindByGuid(linuxGuid), nullptr);
}

TEST_F(GamepadMappings, StartUpSourcesTakePrecedenceInTurn)
{
    TempSandbox sandbox("bundle", "gamepadmappings");
    const char* guidText = "03000000aa000000bb00000000000000";
    std::ofstream(sandbox.bundle + "/gamecontrollerdb.txt") << guidText << ",From File,a:b0,\n"
                                                            << "03000000aa000000cc00000000000000,Other,a:b0,\n";
    EXPECT_EQ(Mapping_AddFile("missing.txt"), 0);
    setenv("SDL_GAMECONTROLLERCONFIG", (std::string(guidText) + ",From Environment,a:b2,").c_str(), 1);
    Mapping_LoadStartupMappings();
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    const uint8_t guid[16] = {0x03, 0, 0, 0, 0xaa, 0, 0, 0, 0xbb, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(Mapping_FindByGuid(guid), nullptr);
    EXPECT_EQ(Mapping_FindByGuid(guid)->name, "From Environment");

    // A copy in the save area is read instead of the bundle's.
    Mapping_ClearList();
    std::filesystem::create_directories(sandbox.dataHome + "/gamepadmappings");
    std::ofstream(sandbox.dataHome + "/gamepadmappings/gamecontrollerdb.txt") << guidText << ",Saved,a:b0,\n";
    EXPECT_EQ(Mapping_AddFile("gamecontrollerdb.txt"), 1);
    EXPECT_EQ(Mapping_FindByGuid(guid)->name, "Saved");
}

} // namespace
