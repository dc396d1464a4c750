// The object builtins: answers for existing and missing objects, the invalid
// reference report (which goes on), ancestry, and changes that reach only
// instances made afterwards.
#include <string>

#include "instance_world.h"
#include "instances/object_builtins.h"
#include "script/string.h"
#include "script/conversions.h"
#include "support/builtin_call.h"

namespace {

RValue ObjectNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

class ObjectBuiltins : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        savedCount = Object_Count();
        grand = Object(0);
        parent = Object(1, 0);
        child = Object(2, 1);
        child->name = "obj_child";
        Object_SetCount(3);
    }
    void TearDown() override
    {
        Object_SetCount(savedCount);
        // Start-up registers every table again: no name may be left behind.
        Function_FreeTable();
        Function_ClearNames();
        InstanceWorld::TearDown();
    }
    RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_Call(Object_AddFunctions, name, args);
    }
    double Real(const char* name, std::vector<RValue> args) { return RValue_ToReal(&Keep(Call(name, args))); }
    RValue& Keep(RValue v)
    {
        kept = v;
        return kept;
    }

    RValue kept;
    int32_t savedCount = 0;
    CObjectDef *grand = nullptr, *parent = nullptr, *child = nullptr;
};

TEST_F(ObjectBuiltins, GettersAnswerForExistingAndMissingObjects)
{
    child->spriteIndex = 4;
    child->maskIndex = 5;
    child->flags |= OBJECTDEF_SOLID | OBJECTDEF_PERSISTENT;
    child->flags &= ~OBJECTDEF_VISIBLE;
    child->usesPhysics = true;
    RValue exists = Call("object_exists", {ObjectNum(2)});
    EXPECT_EQ(exists.Kind(), VALUE_BOOL);
    EXPECT_TRUE(RValue_ToBool(&exists));
    EXPECT_FALSE(RValue_ToBool(&Keep(Call("object_exists", {ObjectNum(-1)}))));
    RValue name = Call("object_get_name", {ObjectNum(2)});
    EXPECT_STREQ(RValue_StringText(&name), "obj_child");
    RValue_Free(&name);
    name = Call("object_get_name", {ObjectNum(9999)});
    EXPECT_STREQ(RValue_StringText(&name), "<undefined>");
    RValue_Free(&name);
    const struct {
        const char* name;
        int32_t type, index;
    } refs[] = {{"object_get_sprite", REFTYPE_SPRITE, 4},
                {"object_get_mask", REFTYPE_SPRITE, 5},
                {"object_get_parent", REFTYPE_OBJECT, 1}};
    for (const auto& k : refs) {
        RValue r = Call(k.name, {ObjectNum(2)});
        EXPECT_EQ(r.Kind(), VALUE_REF);
        EXPECT_EQ(RefPayload_Type(r.bits), k.type) << k.name;
        EXPECT_EQ(RefPayload_Index(r.bits), k.index) << k.name;
    }
    EXPECT_EQ(RefPayload_Index(Call("object_get_parent", {ObjectNum(0)}).bits), -1);
    EXPECT_EQ(Real("object_get_solid", {ObjectNum(2)}), 1);
    EXPECT_EQ(Real("object_get_visible", {ObjectNum(2)}), 0);
    EXPECT_EQ(Real("object_get_persistent", {ObjectNum(2)}), 1);
    EXPECT_EQ(Real("object_get_physics", {ObjectNum(2)}), 1);
    EXPECT_EQ(Real("object_get_visible", {ObjectNum(1)}), 1);
}

TEST_F(ObjectBuiltins, AnIndexOutsideTheTableIsReportedAndTheBuiltinGoesOn)
{
    {
        ErrorProbeScope probe;
        RValue r = Call("object_get_sprite", {ObjectNum(9999)});
        EXPECT_TRUE(probe.Failed());
        EXPECT_EQ(r.Kind(), VALUE_REF);
        EXPECT_EQ(RefPayload_Index(r.bits), -1);
    }
    try {
        Call("object_get_solid", {ObjectNum(9999)});
        ADD_FAILURE() << "no report";
    } catch (DVKRSException& e) {
        EXPECT_NE(std::string(e.Message()).find("argument 1 invalid reference to (object) - requested 9999 max is 3"),
                  std::string::npos)
            << e.Message();
    }
    ErrorProbeScope probe;
    Call("object_exists", {ObjectNum(9999)});
    RValue name = Call("object_get_name", {ObjectNum(-1)});
    RValue_FreeIfOwned(&name);
    EXPECT_FALSE(probe.Failed());
}

TEST_F(ObjectBuiltins, AncestryFollowsTheParentChain)
{
    const struct {
        int32_t object, ancestor;
        double expected;
    } cases[] = {{2, 1, 1}, {2, 0, 1}, {1, 2, 0}, {2, 2, 0}, {0, 0, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(Real("object_is_ancestor", {ObjectNum(k.object), ObjectNum(k.ancestor)}), k.expected)
            << k.object << " " << k.ancestor;
}

TEST_F(ObjectBuiltins, SettersReachOnlyInstancesMadeAfterwards)
{
    CInstance* before = Spawn(2);
    EXPECT_NE(before->instanceFlags & INSTANCE_VISIBLE, 0u);
    Call("object_set_visible", {ObjectNum(2), ObjectNum(0)});
    Call("object_set_solid", {ObjectNum(2), ObjectNum(1)});
    Call("object_set_sprite", {ObjectNum(2), ObjectNum(77)}); // no such sprite: stored all the same
    Call("object_set_mask", {ObjectNum(2), ObjectNum(3)});
    CInstance* after = Spawn(2);
    EXPECT_NE(before->instanceFlags & INSTANCE_VISIBLE, 0u);
    EXPECT_EQ(after->instanceFlags & INSTANCE_VISIBLE, 0u);
    EXPECT_NE(after->instanceFlags & INSTANCE_SOLID, 0u);
    EXPECT_EQ(after->spriteIndex, 77);
    EXPECT_EQ(after->maskIndex, 3);
    EXPECT_EQ(Real("object_get_solid", {ObjectNum(2)}), 1);
    Call("object_set_persistent", {ObjectNum(2), ObjectNum(1)});
    EXPECT_EQ(Real("object_get_persistent", {ObjectNum(2)}), 1);
}

} // namespace
