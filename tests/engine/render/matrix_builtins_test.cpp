// The matrix builtins: the element layout of built matrices, the degenerate
// projections, result arrays, the refusals (which read no element of a short
// array and change nothing) and the stack's bounds.
#include "render/matrix_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/builtin_call.h"
#include "render/matrices.h"
#include "support/script_runtime.h"

namespace {

class MatrixBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        MatrixStack_Reset();
    }
    void TearDown() override { MatrixStack_Reset(); }

    static TestOwned Call(const char* name, const std::vector<TestOwned>& args = {})
    {
        return TestCallBuiltin(Matrix_AddFunctions, name, args);
    }
    static std::string Raised(const char* name, const std::vector<TestOwned>& args = {})
    {
        return ScriptTest_RaisedBy([&] { Call(name, args); });
    }
    static std::vector<double> Elements(const RValue& v)
    {
        std::vector<double> out;
        if (v.Kind() != VALUE_ARRAY || v.arr == nullptr) return out;
        for (int32_t i = 0; i < v.arr->length; ++i) out.push_back(v.arr->elements[i].real);
        return out;
    }
    static TestOwned Identity() { return TestNums({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }
    static std::vector<double> IdentityElements() { return Elements(Identity().v); }
    static std::vector<TestOwned> Nums(std::vector<double> values)
    {
        std::vector<TestOwned> out;
        for (double d : values) out.push_back(TestNum(d));
        return out;
    }
};

TEST_F(MatrixBuiltins, BuildPutsRotationScaleAndTranslationWhereTheyBelong)
{
    const std::vector<double> z90 = Elements(Call("matrix_build", Nums({0, 0, 0, 0, 0, 90, 1, 1, 1})).v);
    ASSERT_EQ(z90.size(), 16u);
    EXPECT_NEAR(z90[1], -1, 1e-6);
    EXPECT_NEAR(z90[4], 1, 1e-6);
    const std::vector<double> m = Elements(Call("matrix_build", Nums({1, 2, 3, 0, 0, 0, 2, 3, 4})).v);
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ((std::vector<double>{m[0], m[5], m[10], m[15]}), (std::vector<double>{2, 3, 4, 1}));
    EXPECT_EQ((std::vector<double>{m[12], m[13], m[14], m[15]}), (std::vector<double>{1, 2, 3, 1}));
    EXPECT_EQ(Raised("matrix_build", Nums({1, 2, 3})), "matrix_build::Illegal argument count expected 9 or 10 got 3");
}

TEST_F(MatrixBuiltins, DegenerateProjectionsGiveTheIdentityOrTheirMessage)
{
    EXPECT_EQ(Elements(Call("matrix_build_projection_ortho", Nums({0, 100, 1, 10})).v), IdentityElements());
    EXPECT_EQ(Elements(Call("matrix_build_projection_perspective", Nums({100, 100, 5, 5})).v), IdentityElements());
    EXPECT_EQ(Raised("matrix_build_projection_perspective", Nums({0, 100, 1, 10})),
              "matrix_build_projection_perspective() - can't have width or height of zero");
    EXPECT_EQ(Raised("matrix_build_projection_perspective_fov", Nums({60, 0, 1, 10})),
              "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    EXPECT_EQ(Call("matrix_inverse", {TestNums(std::vector<double>(16, 0))}).v.Kind(), VALUE_UNDEFINED);
}

TEST_F(MatrixBuiltins, ResultArraysAreFilledInPlaceAndWrongOnesLeftAlone)
{
    TestOwned out = TestNums(std::vector<double>(16, 7));
    Call("matrix_build_identity");
    Call("matrix_multiply", {Identity(), Identity(), out});
    EXPECT_EQ(Elements(out.v), IdentityElements());

    TestOwned four = TestNums({9, 9, 9, 9});
    TestOwned undefinedW;
    TestOwned translate = TestNums({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    Call("matrix_transform_vertex", {translate, TestNum(1), TestNum(2), TestNum(3), undefinedW, four});
    EXPECT_EQ(Elements(four.v), (std::vector<double>{11, 22, 33, 1})); // w taken as 1

    TestOwned shortResult = TestNums({5, 5, 5});
    EXPECT_EQ(Raised("matrix_build_lookat", {TestNum(0), TestNum(0), TestNum(0), TestNum(0), TestNum(0), TestNum(1),
                                             TestNum(0), TestNum(1), TestNum(0), shortResult}),
              "matrix_build_lookat::Illegal result matrix, expecting an array with 16 elements");
    EXPECT_EQ(Elements(shortResult.v), (std::vector<double>{5, 5, 5}));
}

TEST_F(MatrixBuiltins, ArraysOfTheWrongLengthAreRefusedBeforeTheyAreRead)
{
    const TestOwned fifteen = TestNums(std::vector<double>(15, 1));
    const struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } cases[] = {
        {"matrix_multiply", {fifteen, Identity()}, "Illegal matrix expected array with 16 elements"},
        {"matrix_multiply", {TestNum(1), Identity()}, "Illegal argument type expected array"},
        {"matrix_inverse", {fifteen}, "matrix_inverse: Illegal matrix expected array with 16 elements"},
        {"matrix_set", {TestNum(2), fifteen}, "Illegal matrix"},
        {"matrix_set", {TestNum(2), TestNum(3)}, "Illegal argument type, expecting matrix"},
        {"matrix_set", {TestNum(3), Identity()}, "Illegal matrix type"},
        {"matrix_get", {TestNum(3)}, "Illegal matrix type"},
        {"matrix_transform_vertex",
         {fifteen, TestNum(1), TestNum(2), TestNum(3)},
         "matrix_transform_vertex::Illegal matrix, expecting an array with 16 elements"},
        {"matrix_stack_set", {fifteen}, "matrix_stack_set() - Illegal matrix"},
        {"matrix_stack_push", {TestNum(1)}, "matrix_stack_push() - argument must be matrix"},
    };
    const Mat4 world = GR_Matrix_Get(MatrixKind::World);
    for (const Case& c : cases) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
    EXPECT_EQ(GR_Matrix_Get(MatrixKind::World).m[0], world.m[0]);
    EXPECT_EQ(Elements(Call("matrix_stack_top").v), IdentityElements());
}

TEST_F(MatrixBuiltins, TheStackHoldsFiftyAndPoppingTheBaseResetsIt)
{
    const TestOwned scale = TestNums({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    Call("matrix_stack_set", {scale});
    EXPECT_EQ(Raised("matrix_stack_push", {TestNums(std::vector<double>(15, 1))}),
              "matrix_stack_push() - matrix not valid");
    EXPECT_EQ(Call("matrix_stack_is_empty").v.real, 1.0); // the refused push left the top where it was
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push", {scale});
    EXPECT_EQ(Elements(Call("matrix_stack_top").v)[0], std::pow(2.0, 51));
    EXPECT_EQ(Raised("matrix_stack_push"), "matrix_stack_push() - stack is full");
    for (int i = 0; i < 51; ++i) Call("matrix_stack_pop");
    EXPECT_EQ(Call("matrix_stack_is_empty").v.real, 1.0);
    EXPECT_EQ(Elements(Call("matrix_stack_top").v), IdentityElements());
}

} // namespace
