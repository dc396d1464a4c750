// The text renderer's font remap table: set, read back, cleared, unknown fonts refused.
#include <gtest/gtest.h>

#include "game/libs/loc/loc_test_support.h"
#include "graphics/fonts.h"

namespace {
using namespace loctest;

TEST(DivurariFontRemap, SetReadClearAndUnknownFonts)
{
    ASSERT_TRUE(RunBooted([] {
        for (const char* font : {"fntDefault", "fnt_asia_Default"})
            if (Font_FindByName(font) < 0) Font_Add(new CFontKV(), font);
        EXPECT_EQ(Text(Game_Call("divurari_font_get_remap", {"fntDefault"})), "fntDefault");
        Game_Call("divurari_font_set_remap", {"fntDefault", "fnt_asia_Default"});
        EXPECT_EQ(Text(Game_Call("divurari_font_get_remap", {"fntDefault"})), "fnt_asia_Default");
        Game_Call("divurari_font_set_remap", {"fntDefault", Value()});
        EXPECT_EQ(Text(Game_Call("divurari_font_get_remap", {"fntDefault"})), "fntDefault");

        for (const char* call : {"divurari_font_set_remap", "divurari_font_get_remap"}) {
            try {
                Game_Call(call, {"fntMissing", Value()});
                ADD_FAILURE() << call << " took an unknown font";
            } catch (DVKRSException& e) {
                EXPECT_NE(std::string(e.Message()).find("Font \"fntMissing\" not recognised"), std::string::npos)
                    << e.Message();
            }
        }
    }));
}

} // namespace
