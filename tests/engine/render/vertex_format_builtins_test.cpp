// The vertex_format_* builtins: layouts and ids of finished formats, the
// builder's errors (which leave it as it was), delete/exists and get_info.
#include "render/vertex_format_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/builtin_call.h"
#include "render/vertex_batch.h"
#include "render/vertex_formats.h"
#include "script/object.h"
#include "support/script_runtime.h"

namespace {

class VertexFormatBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        VertexFormat_FreeAll();
    }
    void TearDown() override { VertexFormat_FreeAll(); }

    static TestOwned Call(const char* name, const std::vector<TestOwned>& args = {})
    {
        return TestCallBuiltin(VertexFormat_Register, name, args);
    }
    static std::string Raised(const char* name, const std::vector<TestOwned>& args = {})
    {
        return ScriptTest_RaisedBy([&] { Call(name, args); });
    }
    // begin, the named adds, end: the format's id.
    static uint32_t Make(const std::vector<const char*>& adds)
    {
        Call("vertex_format_begin");
        for (const char* add : adds) Call(add);
        const TestOwned ref = Call("vertex_format_end");
        EXPECT_EQ(ref.v.Kind(), VALUE_REF);
        EXPECT_EQ(RefPayload_Type(ref.v.bits), REFTYPE_VERTEX_FORMAT);
        return uint32_t(ref.v.bits);
    }
    static double Member(const RValue& object, const char* name)
    {
        const RValue* m = DVObjectBase_FindMemberByName(object.obj, name);
        return m != nullptr ? m->real : -1;
    }
};

TEST_F(VertexFormatBuiltins, ATexturedFormatHasTheBatchLayoutAndGrowingIds)
{
    EXPECT_EQ(Call("vertex_format_begin").v.real, -1.0);
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_color");
    Call("vertex_format_add_texcoord");
    const TestOwned first = Call("vertex_format_end");
    ASSERT_EQ(uint32_t(first.v.bits), 0x1000000u);
    const VertexFormat* f = VertexFormat_Find(0x1000000);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 24);
    EXPECT_EQ(f->usageMask, 0x16u);
    ASSERT_EQ(f->elements.size(), 3u);
    EXPECT_EQ(f->elements[1].offset, 12);
    EXPECT_EQ(f->elements[2].offset, 16);

    const uint32_t second = Make({"vertex_format_add_position"});
    EXPECT_EQ(second, 0x1000001u);
    Call("vertex_format_delete", {first});
    EXPECT_FALSE(Call("vertex_format_exists", {first}).v.real != 0);
    EXPECT_TRUE(Call("vertex_format_exists", {TestNum(second)}).v.real != 0);
    EXPECT_EQ(Make({"vertex_format_add_normal"}), 0x1000002u); // ids are never reused
    Call("vertex_format_delete", {TestNum(0x1000099)});        // unknown: nothing happens
    EXPECT_EQ(VertexFormat_Count(), 2);
}

TEST_F(VertexFormatBuiltins, TwoTextureCoordinatesGetSemanticIndicesZeroAndOne)
{
    const uint32_t id =
        Make({"vertex_format_add_position", "vertex_format_add_textcoord", "vertex_format_add_texcoord"});
    const VertexFormat* f = VertexFormat_Find(id);
    ASSERT_EQ(f->inputElements.size(), 3u);
    EXPECT_EQ(f->inputElements[1].semanticIndex, 0);
    EXPECT_EQ(f->inputElements[2].semanticIndex, 1);
    EXPECT_EQ(f->inputElements[0].format, GpuElementFormat::Float2);
}

TEST_F(VertexFormatBuiltins, CustomElementsCheckTypeAndUsage)
{
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {TestNum(4), TestNum(5)}); // usage 5 is stored as a texture coordinate
    Call("vertex_format_add_custom", {TestNum(6), TestNum(14)});
    struct Case {
        double type, usage;
        const char* message;
    } refused[] = {{0, 1, "vertex_format_add_custom(): illegal types"},
                   {7, 1, "vertex_format_add_custom(): illegal types"},
                   {1, 0, "vertex_format_add_custom(): illegal usage"},
                   {1, 15, "vertex_format_add_custom(): illegal usage"}};
    for (const Case& c : refused)
        EXPECT_EQ(Raised("vertex_format_add_custom", {TestNum(c.type), TestNum(c.usage)}), c.message);
    const VertexFormat* f = VertexFormat_Find(uint32_t(Call("vertex_format_end").v.bits));
    ASSERT_EQ(f->elements.size(), 2u);
    EXPECT_EQ(f->elements[0].type, kVertexFloat4);
    EXPECT_EQ(f->elements[0].usage, kUsageTexCoord);
    EXPECT_EQ(f->elements[1].offset, 16);
    EXPECT_EQ(f->stride, 20);
    EXPECT_EQ(Raised("vertex_format_add_custom", {TestNum(1), TestNum(1)}),
              "vertex_format_add_custom(): haven't started a new format.");
}

TEST_F(VertexFormatBuiltins, MisuseRaisesItsMessageAndLeavesTheBuilderAlone)
{
    struct Case {
        const char* name;
        const char* message;
    } idle[] = {
        {"vertex_format_add_position", "vertex_format_add_position(): haven't started a new format."},
        {"vertex_format_add_position_3d", "vertex_format_add_position_3d(): haven't started a new format."},
        {"vertex_format_add_colour", "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_color", "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_normal", "vertex_format_add_normal(): haven't started a new format."},
        {"vertex_format_add_textcoord", "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_add_texcoord", "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_end", "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const Case& c : idle) EXPECT_EQ(Raised(c.name), c.message);
    EXPECT_EQ(Raised("vertex_format_begin", {TestNum(1)}), "vertex_format_begin(): Illegal argument count");
    EXPECT_FALSE(VertexFormat_Building());

    Call("vertex_format_begin");
    EXPECT_EQ(Raised("vertex_format_begin"),
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_position");
    EXPECT_EQ(Raised("vertex_format_add_position"), "vertex_format_add_position(): Too many elements");
    EXPECT_EQ(Raised("vertex_format_add_normal"), "vertex_format_add_normal(): Too many elements");
    const VertexFormat* f = VertexFormat_Find(uint32_t(Call("vertex_format_end").v.bits));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elements.size(), 32u);
    EXPECT_EQ(f->allElements, 0xFFFFFFFFu);
}

TEST_F(VertexFormatBuiltins, GetInfoDescribesEveryElement)
{
    const uint32_t id = Make({"vertex_format_add_position_3d", "vertex_format_add_colour"});
    TestOwned ref;
    RValue_InitRef(&ref.v, REFTYPE_VERTEX_FORMAT, id);
    const TestOwned info = Call("vertex_format_get_info", {ref});
    ASSERT_EQ(info.v.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Member(info.v, "stride"), 16);
    EXPECT_EQ(Member(info.v, "num_elements"), 2);
    const RValue* elements = DVObjectBase_FindMemberByName(info.v.obj, "elements");
    ASSERT_TRUE(elements != nullptr && elements->Kind() == VALUE_ARRAY);
    ASSERT_EQ(elements->arr->length, 2);
    const RValue& colour = elements->arr->elements[1];
    EXPECT_EQ(Member(colour, "usage"), kUsageColour);
    EXPECT_EQ(Member(colour, "type"), kVertexColour);
    EXPECT_EQ(Member(colour, "size"), 4);
    EXPECT_EQ(Member(colour, "offset"), 12);

    Call("vertex_format_delete", {ref});
    EXPECT_EQ(Call("vertex_format_get_info", {ref}).v.Kind(), VALUE_UNDEFINED);
    TestOwned buffer;
    RValue_InitRef(&buffer.v, REFTYPE_BUFFER, 0);
    EXPECT_NE(Raised("vertex_format_get_info", {buffer}), ""); // a reference of another type
}

} // namespace
