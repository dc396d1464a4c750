#include "rooms/anchor_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(AnchorNames, TheTenNamesAndTheirValues)
{
    const char* const names[] = {"TopLeft",     "TopCentre",  "TopRight",     "MiddleLeft",  "MiddleCentre",
                                 "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom"};
    for (int32_t value = 0; value < kAnchorCount; ++value) {
        EXPECT_EQ(Anchor_FromName(names[value]), value) << names[value];
        EXPECT_EQ(std::string(Anchor_Name(value)), names[value]);
    }
    EXPECT_EQ(Anchor_FromName("topleft"), -1);
    EXPECT_EQ(Anchor_FromName("TopCenter"), -1);
    EXPECT_EQ(Anchor_FromName(nullptr), -1);
    EXPECT_EQ(Anchor_Name(10), nullptr);
    EXPECT_EQ(Anchor_Name(-1), nullptr);
}
