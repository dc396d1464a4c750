#include <gtest/gtest.h>

#include "render/colour.h"

namespace {

TEST(Colour, HsvConvertsEachSectorAndGrey)
{
    struct Row {
        double h, s, v;
        uint32_t bgr;
        const char* shows;
    } rows[] = {
        {0, 255, 255, 0x0000FF, "hue 0 is pure red"},
        {85, 255, 255, 0x00FF00, "hue 85 is 120 degrees, pure green"},
        {170, 255, 255, 0xFF0000, "hue 170 is 240 degrees, pure blue"},
        {255, 255, 255, 0x0000FF, "a full turn wraps back to red"},
        {42.5, 255, 255, 0x00FFFF, "60 degrees is yellow"},
        {0, 0, 128, 0x808080, "no saturation is a grey of the value"},
        {120, 0, 255, 0xFFFFFF, "grey ignores the hue"},
        {-40, 900, 300, 0x0000FF, "inputs clamp to 0..255"},
        {0, 255, 0, 0x000000, "value 0 is black"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Colour_HSVToRGB(Colour_HSV(row.h, row.s, row.v)), row.bgr) << row.shows;
    }
}

TEST(Colour, MultiplyKeepsWhiteNeutralAndBlackAbsorbing)
{
    for (uint32_t colour : {0x000000u, 0x123456u, 0xFFFFFFu, 0x80FF01u}) {
        EXPECT_EQ(Colour_Multiply(colour, 0xFFFFFF), colour);
        EXPECT_EQ(Colour_Multiply(0xFFFFFF, colour), colour);
        EXPECT_EQ(Colour_Multiply(colour, 0x000000), 0u);
    }
    EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u); // 128 x 128 / 255 truncates to 64
    EXPECT_EQ(Colour_Multiply(0x0000FF, 0xFF0000), 0u);        // channels never mix
}

TEST(Colour, ByteTriplesRoundTripTheChannels)
{
    uint8_t triple[3];
    Colour_ByteTriple(triple, 0x11, 0x22, 0x33);
    EXPECT_EQ(triple[0], 0x33);
    EXPECT_EQ(triple[2], 0x11);
    EXPECT_EQ(Colour_FromByteTriple(triple), 0x332211u); // red low, blue high
}

} // namespace
