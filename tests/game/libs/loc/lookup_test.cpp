#include <gtest/gtest.h>

#include "loc_test_support.h"

namespace {
using namespace loctest;

TEST(LocLookup, CommonLockedAnswersDefaultStoredAndDebugLabel)
{
    ASSERT_TRUE(RunBooted([] {
        const Value get = Game_Call("cmn_loc_get_func", {"Common"});
        EXPECT_EQ(Text(CallValue(get, {"locked", "LOCKED"})), "LOCKED");
    }));
}

} // namespace
