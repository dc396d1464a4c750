// The containment builtins: closed edges, unsorted corners where the builtin
// does not sort, crossing rectangles and touching shapes on a separating axis.
#include <vector>

#include "instances/containment_builtins.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

class Containment : public ::testing::Test {
protected:
    void SetUp() override { ScriptTest_ThrowErrors(); }
    // Start-up registers every table again: no name may be left behind.
    void TearDown() override
    {
        Function_FreeTable();
        Function_ClearNames();
    }
};

double ContainmentCall(const char* name, std::vector<double> numbers)
{
    std::vector<RValue> args(numbers.size());
    for (size_t k = 0; k < numbers.size(); ++k) RValue_InitReal(&args[k], numbers[k]);
    RValue r = TestBuiltins_Call(Containment_AddFunctions, name, args);
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.real;
}

TEST_F(Containment, BuiltinsAnswerTheTableOfCases)
{
    const struct {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1}, // closed edges
        {"point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},   // corners are not sorted
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},           // on the circle
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0}, // on the edge from the second to the third corner
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1}, // between the first and the second corner
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {1, 1, 0, 0, 5, 5, 10, 10}, 0}, // degenerate
        {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1}, // sorted first
        {"rectangle_in_rectangle", {5, 5, 15, 15, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 2, 2, 4, 4}, 2},   // destination inside the source
        {"rectangle_in_rectangle", {4, -5, 6, 15, 0, 0, 10, 10}, 2}, // a plus sign
        {"rectangle_in_rectangle", {-5, 4, 15, 6, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2}, // sharing an edge
        {"rectangle_in_rectangle", {11, 0, 20, 10, 0, 0, 10, 10}, 0},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"rectangle_in_circle", {6, 6, 10, 10, 0, 0, 5}, 0},
        {"rectangle_in_circle", {-10, -1, 10, 1, 0, 0, 5}, 2}, // no corner inside, still overlapping
        {"rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle_in_triangle", {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle_in_triangle", {10, 0, 20, 4, 0, 0, 10, 5, 0, 10}, 0}, // touching on the axis (1, 0)
        {"rectangle_in_triangle", {-5, 2, 20, 3, 0, 0, 10, 0, 0, 10}, 2}, // crossing, no corner inside
        {"rectangle_in_triangle", {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const auto& k : cases) {
        std::string args;
        for (double a : k.args) args += std::to_string(a) + " ";
        EXPECT_EQ(ContainmentCall(k.name, k.args), k.expected) << k.name << " " << args;
    }
}

} // namespace
