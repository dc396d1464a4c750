// A room's instance lists: removal keeps the order of the others, and a list
// refuses an instance that another list (or none) holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "instances/instance.h"

namespace {

std::vector<CInstance*> ListOrder(const RoomInstanceListState& list)
{
    std::vector<CInstance*> out;
    for (CInstance* i = list.first; i != nullptr; i = i->roomNext) out.push_back(i);
    std::vector<CInstance*> backwards;
    for (CInstance* i = list.last; i != nullptr; i = i->roomPrev) backwards.insert(backwards.begin(), i);
    EXPECT_EQ(out, backwards) << "the back links disagree with the forward links";
    EXPECT_EQ(int32_t(out.size()), list.count);
    return out;
}

struct ListInstances {
    std::vector<std::unique_ptr<CInstance>> owned;
    RoomInstanceListState active, deactivated;

    explicit ListInstances(int32_t n)
    {
        for (int32_t k = 0; k < n; ++k) {
            owned.emplace_back(new CInstance(0, 0, 100001 + k, 0, false));
            RoomInstanceList_Append(&active, owned.back().get());
        }
    }
    ~ListInstances()
    {
        for (auto& i : owned) {
            RoomInstanceList_Remove(&active, i.get());
            RoomInstanceList_Remove(&deactivated, i.get());
        }
    }
    CInstance* At(int32_t k) { return owned[size_t(k)].get(); }
};

TEST(RoomInstanceListRemoval, KeepsTheOrderOfTheOthers)
{
    const struct {
        std::vector<int32_t> removed;
        std::vector<int32_t> left;
    } cases[] = {
        {{0}, {1, 2, 3, 4}},   // the first
        {{4}, {0, 1, 2, 3}},   // the last
        {{2}, {0, 1, 3, 4}},   // one in the middle
        {{1, 3}, {0, 2, 4}},   // two apart
        {{0, 1, 2, 3, 4}, {}}, // all, oldest first
        {{4, 3, 2, 1, 0}, {}}, // all, newest first
        {{2, 0, 4}, {1, 3}},   // mixed
    };
    for (const auto& c : cases) {
        ListInstances l(5);
        for (int32_t k : c.removed) EXPECT_TRUE(RoomInstanceList_Remove(&l.active, l.At(k)));
        std::vector<CInstance*> expected;
        for (int32_t k : c.left) expected.push_back(l.At(k));
        EXPECT_EQ(ListOrder(l.active), expected) << "after removing " << c.removed.size();
    }
}

TEST(RoomInstanceListRemoval, RefusesAnInstanceItDoesNotHold)
{
    ListInstances l(4);
    // Moved to the other list: the first list no longer holds it.
    ASSERT_TRUE(RoomInstanceList_Remove(&l.active, l.At(1)));
    RoomInstanceList_Append(&l.deactivated, l.At(1));
    EXPECT_FALSE(RoomInstanceList_Remove(&l.active, l.At(1)));
    EXPECT_EQ(ListOrder(l.active), (std::vector<CInstance*>{l.At(0), l.At(2), l.At(3)}));
    EXPECT_EQ(ListOrder(l.deactivated), std::vector<CInstance*>{l.At(1)});
    // An instance of the first list is not the other list's, first, middle or last.
    for (int32_t k : {0, 2, 3}) EXPECT_FALSE(RoomInstanceList_Remove(&l.deactivated, l.At(k)));
    EXPECT_EQ(ListOrder(l.deactivated), std::vector<CInstance*>{l.At(1)});
    // Removed twice: the second finds nothing.
    EXPECT_TRUE(RoomInstanceList_Remove(&l.deactivated, l.At(1)));
    EXPECT_FALSE(RoomInstanceList_Remove(&l.deactivated, l.At(1)));
    EXPECT_EQ(l.deactivated.first, nullptr);
    EXPECT_EQ(l.deactivated.last, nullptr);
    // Back in the first list, at its end.
    RoomInstanceList_Append(&l.active, l.At(1));
    EXPECT_EQ(ListOrder(l.active), (std::vector<CInstance*>{l.At(0), l.At(2), l.At(3), l.At(1)}));
}

} // namespace
