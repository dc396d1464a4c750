// The particle builtins as a game's scripts call them: the registered run,
// types, systems, particles and emitters driven from an event, assets built
// from structs with their faults, and the description structs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "rooms/classic_effects.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "script/error_box.h"
#include "script/frame_clock.h"
#include "script/errors.h"
#include "running_game.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// The particle group's run: name and argument count.
const char* const kParticleRun[] = {
    "part_type_create 0",
    "part_type_destroy 1",
    "part_type_exists 1",
    "part_type_clear 1",
    "part_type_shape 2",
    "part_type_sprite 5",
    "part_type_subimage 2",
    "part_type_size 5",
    "part_type_size_x 5",
    "part_type_size_y 5",
    "part_type_scale 3",
    "part_type_life 3",
    "part_type_step 3",
    "part_type_death 3",
    "part_type_speed 5",
    "part_type_direction 5",
    "part_type_orientation 6",
    "part_type_gravity 3",
    "part_type_color_mix 3",
    "part_type_color_rgb 7",
    "part_type_color_hsv 7",
    "part_type_color1 2",
    "part_type_color2 3",
    "part_type_color3 4",
    "part_type_colour_mix 3",
    "part_type_colour_rgb 7",
    "part_type_colour_hsv 7",
    "part_type_colour1 2",
    "part_type_colour2 3",
    "part_type_colour3 4",
    "part_type_alpha1 2",
    "part_type_alpha2 3",
    "part_type_alpha3 4",
    "part_type_blend 2",
    "particle_add 1",
    "particle_delete 1",
    "particle_exists 1",
    "particle_get_info 1",
    "part_system_create -1",
    "part_system_destroy 1",
    "part_system_exists 1",
    "part_system_clear 1",
    "part_system_draw_order 2",
    "part_system_depth 2",
    "part_system_color 3",
    "part_system_colour 3",
    "part_system_position 3",
    "part_system_angle 2",
    "part_system_automatic_update 2",
    "part_system_automatic_draw 2",
    "part_system_update 1",
    "part_system_drawit 1",
    "part_system_create_layer -1",
    "part_system_get_layer 1",
    "part_system_layer 2",
    "part_system_global_space 2",
    "part_system_get_info 1",
    "part_particles_create 5",
    "part_particles_create_color 6",
    "part_particles_create_colour 6",
    "part_particles_burst 4",
    "part_particles_clear 1",
    "part_particles_count 1",
    "part_emitter_create 1",
    "part_emitter_destroy 2",
    "part_emitter_destroy_all 1",
    "part_emitter_enable 3",
    "part_emitter_exists 2",
    "part_emitter_clear 2",
    "part_emitter_region 8",
    "part_emitter_burst 4",
    "part_emitter_stream 4",
    "part_emitter_delay 5",
    "part_emitter_interval 5",
    "part_emitter_relative 3",
    "effect_create_below 5",
    "effect_create_above 5",
    "effect_create_layer 6",
    "effect_create_depth 6",
    "effect_clear 0",
};

using A = RunningArg;

A V(const char* name) { return RunningArg::Var(name); }

// A reference or number held in an instance variable: its index, -999 when neither.
int32_t PsMember(CInstance* instance, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    if (v == nullptr) return -999;
    if (v->Kind() == VALUE_REF) return RefPayload_Index(v->bits);
    return v->Kind() == VALUE_REAL ? int32_t(v->real) : -999;
}

// A member of a struct value (null when missing or when the value is no struct).
const RValue* PsField(const RValue* s, const char* name)
{
    return s != nullptr && s->Kind() == VALUE_OBJECT ? DVObjectBase_FindMemberByName(s->obj, name) : nullptr;
}

const RValue* PsElement(const RValue* array, int32_t k)
{
    return array != nullptr && array->Kind() == VALUE_ARRAY && k < array->arr->Length() ? array->arr->ElementAt(k)
                                                                                        : nullptr;
}

double PsReal(const RValue* v) { return v != nullptr && v->Kind() == VALUE_REAL ? v->real : -999; }

class ParticleScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    // One instance of an object whose Create event runs the code.
    CInstance* Run(RunningGame& game, RunningCode code, bool expectRunning = true)
    {
        const int32_t create = game.Code(std::move(code));
        game.objects = {RunningObject("obj_driver", {{EVENT_CREATE, 0, create}})};
        RoomDesc room = RunningRoom("rm_one", {{0, 0, 0, 100001}});
        RoomLayerDesc instances, effects;
        instances.name = "Instances";
        instances.id = 1;
        instances.type = 2;
        instances.instanceIds = {100001};
        effects.name = "Effects";
        effects.id = 2;
        effects.type = 3;
        effects.depth = 40;
        room.layers = {instances, effects};
        game.rooms = {room};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (expectRunning) {
            EXPECT_TRUE(g_Runner.running) << out.Text();
        }
        return Instance_FindById(100001);
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

TEST_F(ParticleScript, StartUpRegistersTheParticleRunInOrder)
{
    RunningGame game;
    Run(game, RunningCode{});
    const int32_t first = Function_FindBuiltin("part_type_create");
    ASSERT_GT(first, 0);
    int32_t index = first;
    for (const char* text : kParticleRun) {
        std::istringstream in(text);
        std::string name;
        int32_t count = 0;
        in >> name >> count;
        ASSERT_LT(index, g_BuiltinCount);
        const BuiltinEntry& e = g_BuiltinTable[index++];
        ASSERT_STREQ(e.name, name.c_str()) << "entry " << index - 1 - first;
        EXPECT_EQ(e.argumentCount, count) << name;
    }
    // The two spellings share their natives.
    EXPECT_EQ(g_BuiltinTable[Function_FindBuiltin("part_type_color3")].function,
              g_BuiltinTable[Function_FindBuiltin("part_type_colour3")].function);
}

TEST_F(ParticleScript, TypesSystemsAndEmittersFollowTheScript)
{
    RunningGame game;
    game.sprites = {SpriteDesc{}};
    game.sprites[0].name = "spr_dot";
    RunningCode code;
    code.Call("part_type_create", {}, "t")
        .Call("part_type_create", {}, "u")
        .CallArgs("part_type_sprite", {V("t"), 0, 1, 1, 0})
        .CallArgs("part_type_shape", {V("t"), 3}) // clears the sprite
        .CallArgs("part_type_subimage", {V("t"), 2})
        .CallArgs("part_type_size", {V("t"), 1, 2, 0.5, 0.25})
        .CallArgs("part_type_size_y", {V("t"), 3, 4, 0, 0})
        .CallArgs("part_type_size_x", {V("u"), 5, 6, 0, 0})
        .CallArgs("part_type_scale", {V("t"), 2, 3})
        .CallArgs("part_type_life", {V("t"), 50, 60})
        .CallArgs("part_type_step", {V("t"), 1, V("u")})
        .CallArgs("part_type_death", {V("t"), 2, V("u")})
        .CallArgs("part_type_speed", {V("t"), 1, 1, 0, 0})
        .CallArgs("part_type_direction", {V("t"), 10, 20, 0, 0})
        .CallArgs("part_type_orientation", {V("t"), 0, 90, 1, 0, 1})
        .CallArgs("part_type_gravity", {V("t"), 0.5, 270})
        .CallArgs("part_type_alpha2", {V("t"), 1, 0})
        .CallArgs("part_type_alpha1", {V("u"), 0.25})
        .CallArgs("part_type_alpha3", {V("u"), 0.1, 0.2, 0.3})
        .CallArgs("part_type_blend", {V("u"), 1})
        .CallArgs("part_type_color1", {V("u"), 255})
        .CallArgs("part_type_colour1", {V("u"), 254})
        .CallArgs("part_type_color2", {V("u"), 1, 2})
        .CallArgs("part_type_colour2", {V("u"), 3, 4})
        .CallArgs("part_type_color3", {V("u"), 1, 2, 3})
        .CallArgs("part_type_color_mix", {V("u"), 7, 8})
        .CallArgs("part_type_color_rgb", {V("u"), 1, 2, 3, 4, 5, 6})
        .CallArgs("part_type_color_hsv", {V("u"), 1, 2, 3, 4, 5, 6})
        .CallArgs("part_type_colour_mix", {V("u"), 7, 8})
        .CallArgs("part_type_colour_rgb", {V("u"), 1, 2, 3, 4, 5, 6})
        .CallArgs("part_type_colour_hsv", {V("u"), 9, 8, 7, 6, 5, 4})
        .CallArgs("part_type_colour3", {V("t"), 0x0000FF, 0x00FF00, 0xFF0000})
        .CallArgs("part_type_exists", {V("u")}, "u_exists")
        .Call("part_type_create", {}, "gone")
        .CallArgs("part_type_clear", {V("gone")})
        .CallArgs("part_type_destroy", {V("gone")})
        .CallArgs("part_type_exists", {V("gone")}, "gone_exists")
        // A system at depth 0 of the room, drawn and updated by hand.
        .Call("part_system_create", {}, "ps")
        .CallArgs("part_system_exists", {V("ps")}, "ps_exists")
        .CallArgs("part_system_position", {V("ps"), 10, 20})
        .CallArgs("part_system_angle", {V("ps"), 45})
        .CallArgs("part_system_colour", {V("ps"), 0x123456, 0.5})
        .CallArgs("part_system_color", {V("ps"), 0x654321, 0.75})
        .CallArgs("part_system_draw_order", {V("ps"), 0})
        .CallArgs("part_system_global_space", {V("ps"), 1})
        .CallArgs("part_system_automatic_update", {V("ps"), 0})
        .CallArgs("part_system_automatic_draw", {V("ps"), 0})
        .CallArgs("part_system_get_layer", {V("ps")}, "ps_layer")
        // Emitters.
        .CallArgs("part_emitter_create", {V("ps")}, "e")
        .CallArgs("part_emitter_region", {V("ps"), V("e"), 0, 10, 0, 10, 1, 0})
        .CallArgs("part_emitter_burst", {V("ps"), V("e"), V("t"), 2.9})
        .CallArgs("part_particles_count", {V("ps")}, "after_burst")
        .CallArgs("part_particles_create", {V("ps"), 5, 5, V("t"), 3})
        .CallArgs("part_particles_create_colour", {V("ps"), 5, 5, V("t"), 0xABCDEF, 1})
        .CallArgs("part_particles_create_color", {V("ps"), 5, 5, V("t"), 0xABCDEF, 1})
        .CallArgs("part_particles_count", {V("ps")}, "after_create")
        // A request past an emitter's limit adds nothing.
        .CallArgs("part_particles_create", {V("ps"), 5, 5, V("t"), 2147483647})
        .CallArgs("part_particles_count", {V("ps")}, "after_huge")
        .CallArgs("part_system_update", {V("ps")})
        .CallArgs("part_system_drawit", {V("ps")})
        .CallArgs("part_emitter_stream", {V("ps"), V("e"), V("u"), 3.7})
        .CallArgs("part_emitter_delay", {V("ps"), V("e"), 4, 4, 1})
        .CallArgs("part_emitter_interval", {V("ps"), V("e"), 6, 6, 1})
        .CallArgs("part_emitter_relative", {V("ps"), V("e"), 1})
        .CallArgs("part_emitter_create", {V("ps")}, "e2")
        .CallArgs("part_emitter_enable", {V("ps"), V("e2"), 0})
        .CallArgs("part_emitter_clear", {V("ps"), V("e2")}) // enabled again
        .CallArgs("part_emitter_destroy", {V("ps"), V("e2")})
        .CallArgs("part_emitter_exists", {V("ps"), V("e2")}, "e2_exists")
        .CallArgs("part_emitter_exists", {V("ps"), V("e")}, "e_exists")
        // A second system: moved to a layer, cleared, emitters gone, destroyed.
        .CallArgs("part_system_create_layer", {game.Text("Effects")}, "ps2")
        .CallArgs("part_system_depth", {V("ps2"), 77})
        .CallArgs("part_system_layer", {V("ps2"), game.Text("Effects")})
        .CallArgs("part_system_get_layer", {V("ps2")}, "ps2_layer")
        .CallArgs("part_emitter_create", {V("ps2")}, "f")
        .CallArgs("part_particles_create", {V("ps2"), 0, 0, V("t"), 4})
        .CallArgs("part_particles_clear", {V("ps2")})
        .CallArgs("part_particles_count", {V("ps2")}, "ps2_cleared")
        .CallArgs("part_emitter_destroy_all", {V("ps2")})
        .CallArgs("part_emitter_exists", {V("ps2"), V("f")}, "f_exists")
        .CallArgs("part_system_clear", {V("ps2")})
        .CallArgs("part_system_destroy", {V("ps2")})
        .CallArgs("part_system_exists", {V("ps2")}, "ps2_exists");
    CInstance* driver = Run(game, std::move(code));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();

    const CParticleType* t = ParticleType_Data(PsMember(driver, "t"));
    const CParticleType* u = ParticleType_Data(PsMember(driver, "u"));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(t->sprite, -1);
    EXPECT_EQ(t->shape, 3);
    EXPECT_TRUE(t->animate);
    EXPECT_TRUE(t->stretch);
    EXPECT_EQ(t->subimage, 2);
    EXPECT_EQ(t->size_xmin, 1);
    EXPECT_EQ(t->size_xmax, 2);
    EXPECT_EQ(t->size_xincr, 0.5f);
    EXPECT_EQ(t->size_xwiggle, 0.25f);
    EXPECT_EQ(t->size_ymin, 3);
    EXPECT_EQ(t->size_ymax, 4);
    EXPECT_EQ(u->size_xmin, 5);
    EXPECT_EQ(u->size_ymin, 1);
    EXPECT_EQ(t->xscale, 2);
    EXPECT_EQ(t->yscale, 3);
    EXPECT_EQ(t->life_min, 50);
    EXPECT_EQ(t->life_max, 60);
    EXPECT_EQ(t->step_number, 1);
    EXPECT_EQ(t->step_type, PsMember(driver, "u"));
    EXPECT_EQ(t->death_number, 2);
    EXPECT_EQ(t->dir_max, 20);
    EXPECT_EQ(t->ang_max, 90);
    EXPECT_TRUE(t->ang_relative);
    EXPECT_EQ(t->grav_amount, 0.5f);
    // alpha2 keeps the middle value halfway.
    EXPECT_EQ(t->alpha1, 1);
    EXPECT_EQ(t->alpha2, 0.5f);
    EXPECT_EQ(t->alpha3, 0);
    EXPECT_EQ(t->colour_mode, 2);
    EXPECT_EQ(t->colour[2], 0xFF0000);
    EXPECT_EQ(u->alpha1, 0.1f);
    EXPECT_EQ(u->alpha3, 0.3f);
    EXPECT_TRUE(u->additive);
    EXPECT_EQ(u->colour_mode, 4); // the last colour call
    EXPECT_EQ(u->colour[0], 9);
    EXPECT_EQ(u->colour[5], 4);
    EXPECT_EQ(PsMember(driver, "u_exists"), 1);
    EXPECT_EQ(PsMember(driver, "gone_exists"), 0);

    const int32_t ps = PsMember(driver, "ps");
    const CParticleSystem* s = ParticleSystem_Find(ps);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PsMember(driver, "ps_exists"), 1);
    EXPECT_FALSE(s->destroy_at_room_end); // persistent
    EXPECT_EQ(s->depth, 0);
    EXPECT_EQ(s->xdraw, 10);
    EXPECT_EQ(s->ydraw, 20);
    EXPECT_EQ(s->angle, 45);
    EXPECT_EQ(s->colour, 0x654321);
    EXPECT_EQ(s->alpha, 0.75f);
    EXPECT_FALSE(s->oldtonew);
    EXPECT_TRUE(s->global_space);
    EXPECT_FALSE(s->automatic_update);
    EXPECT_FALSE(s->automatic_draw);
    EXPECT_EQ(PsMember(driver, "ps_layer"), ParticleSystem_GetLayer(ps));
    // The burst of 2.9 made 2; the creates 3 + 1 + 1 more in the same emitter; the huge one none.
    EXPECT_EQ(PsMember(driver, "after_burst"), 2);
    EXPECT_EQ(PsMember(driver, "after_create"), 7);
    EXPECT_EQ(PsMember(driver, "after_huge"), 7);
    EXPECT_NE(out.Text().find("limit"), std::string::npos) << out.Text();
    const CParticleEmitter* e = s->emitters[PsMember(driver, "e")];
    EXPECT_EQ(e->particles[5]->colour, 0xABCDEF);
    EXPECT_EQ(e->particles[0]->age, 1); // the one update by hand
    EXPECT_EQ(e->mode, EMITTER_STREAM);
    EXPECT_EQ(e->number, 3);
    EXPECT_EQ(e->type, PsMember(driver, "u"));
    EXPECT_EQ(e->delay, 4);
    EXPECT_EQ(e->interval, 6);
    EXPECT_TRUE(e->relative);
    EXPECT_EQ(e->shape, 1);
    EXPECT_EQ(PsMember(driver, "e_exists"), 1);
    EXPECT_EQ(PsMember(driver, "e2_exists"), 0);

    EXPECT_EQ(PsMember(driver, "ps2_layer"), 2);
    EXPECT_EQ(PsMember(driver, "ps2_cleared"), 0);
    EXPECT_EQ(PsMember(driver, "f_exists"), 0);
    EXPECT_EQ(PsMember(driver, "ps2_exists"), 0);
}

TEST_F(ParticleScript, AssetsFromStructsAndTheirDescriptions)
{
    RunningGame game;
    const char* json = R"({"oldtonew": false, "xorigin": 3.7, "global_space": true, "emitters": [
        {"name": "first", "mode": 1, "number": 0, "xmin": -4, "xmax": 4, "ymin": -2, "ymax": 2,
         "parttype": {"life_max": 30, "shape": 4, "additive": true}},
        {"name": "second", "number": 2, "delay_unit": 0, "parttype": {"life_min": 7, "life_max": 7}}]})";
    RunningCode code;
    code.CallArgs("json_parse", {game.Text(json)}, "desc")
        .CallArgs("particle_add", {V("desc")}, "a")
        .CallArgs("particle_exists", {V("a")}, "a_exists")
        .CallArgs("particle_get_info", {V("a")}, "asset_info")
        .CallArgs("part_system_create", {V("a")}, "ps")
        .CallArgs("part_system_get_info", {V("ps")}, "system_info")
        .CallArgs("particle_get_info", {V("ps")}, "system_info2")
        .CallArgs("part_particles_burst", {V("ps"), 100, 50, V("a")})
        .CallArgs("part_particles_count", {V("ps")}, "burst")
        .CallArgs("particle_add", {V("desc")}, "b")
        .CallArgs("particle_delete", {V("b")})
        .CallArgs("particle_exists", {V("b")}, "b_exists");
    CInstance* driver = Run(game, std::move(code));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();

    const int32_t a = PsMember(driver, "a");
    const CParticleSystemAsset* asset = ParticleSystemAsset_Data(a);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->xorigin, 3);
    EXPECT_EQ(asset->draw_order, 1u);
    EXPECT_TRUE(asset->global_space);
    ASSERT_EQ(asset->emitters.size(), 2u);
    const CParticleEmitter* first = g_ParticleEmitterAssets[size_t(asset->emitters[0])];
    EXPECT_STREQ(first->name, "first");
    EXPECT_EQ(first->mode, 1);
    EXPECT_EQ(first->xmin, -4);
    const CParticleType* type = ParticleType_Data(first->type);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->life_max, 30);
    EXPECT_EQ(type->life_min, 100); // the default stays
    EXPECT_EQ(type->shape, 4);
    EXPECT_EQ(type->colour_mode, 2);
    EXPECT_TRUE(type->additive);
    EXPECT_EQ(g_ParticleEmitterAssets[size_t(asset->emitters[1])]->delay_unit, 0);
    EXPECT_EQ(PsMember(driver, "a_exists"), -999); // a bool, not a real
    const RValue* exists = DVObjectBase_FindMemberByName(driver, "a_exists");
    ASSERT_NE(exists, nullptr);
    EXPECT_EQ(exists->Kind(), VALUE_BOOL);
    EXPECT_NE(exists->real, 0);

    // The asset's description: emitters from the last to the first.
    const RValue* info = DVObjectBase_FindMemberByName(driver, "asset_info");
    const RValue* oldtonew = PsField(info, "oldtonew");
    ASSERT_NE(oldtonew, nullptr);
    EXPECT_EQ(oldtonew->Kind(), VALUE_BOOL);
    EXPECT_EQ(oldtonew->real, 0);
    EXPECT_EQ(PsReal(PsField(info, "xorigin")), 3);
    const RValue* emitters = PsField(info, "emitters");
    const RValue* shown = PsElement(emitters, 1);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(RValue_StringText(PsField(shown, "name")), "first");
    EXPECT_EQ(PsReal(PsField(PsField(shown, "parttype"), "life_max")), 30); // number 0 still shows its type
    EXPECT_STREQ(RValue_StringText(PsField(PsElement(emitters, 0), "name")), "second");

    // The system made from it draws newest first; its description hides the type of number 0.
    const int32_t ps = PsMember(driver, "ps");
    const CParticleSystem* s = ParticleSystem_Find(ps);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->oldtonew);
    for (const char* name : {"system_info", "system_info2"}) {
        const RValue* sys = DVObjectBase_FindMemberByName(driver, name);
        const RValue* list = PsField(sys, "emitters");
        ASSERT_EQ(list != nullptr && list->Kind() == VALUE_ARRAY ? list->arr->Length() : -1, 2) << name;
        for (int32_t k = 0; k < 2; ++k) {
            const RValue* em = PsElement(list, k);
            const bool zero = std::string(RValue_StringText(PsField(em, "name"))) == "first";
            const RValue* pt = PsField(em, "parttype");
            ASSERT_NE(pt, nullptr);
            EXPECT_EQ(pt->Kind(), zero ? VALUE_UNDEFINED : VALUE_OBJECT) << name << " " << k;
        }
        EXPECT_EQ(PsField(sys, "oldtonew")->real, 0);
    }
    // "second" (mode -1, number 2, no delay) burst when the system was made, and again by the
    // asset burst; "first" has number 0.
    EXPECT_EQ(PsMember(driver, "burst"), 4);
    EXPECT_EQ(s->emitters[0]->count, 4);
    EXPECT_EQ(PsMember(driver, "b_exists"), -999);
    const RValue* bExists = DVObjectBase_FindMemberByName(driver, "b_exists");
    ASSERT_NE(bExists, nullptr);
    EXPECT_EQ(bExists->real, 0);
    EXPECT_EQ(ParticleSystemAsset_Data(PsMember(driver, "b")), nullptr);
}

TEST_F(ParticleScript, AScriptsBadEmitterModeIsReportedWithItsValue)
{
    RunningGame game;
    RunningCode code;
    code.CallArgs("json_parse", {game.Text(R"({"emitters": [{"name": "ok"}, {"mode": 2}]})")}, "desc")
        .CallArgs("particle_add", {V("desc")}, "a");
    Run(game, std::move(code), false);
    EXPECT_NE(out.Text().find("particle_add emitters[1].mode invalid value (2) needs to be a valid particle emitter "
                              "mode constant"),
              std::string::npos)
        << out.Text();
}

// A builtin called with values; the message of the error it raised, or "".
std::string PsCallFault(const char* name, std::vector<RValue> args, RValue* result = nullptr)
{
    RValue r;
    RValue_InitUndefined(&r);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    std::string message;
    const std::string before = RValue_StringText(&g_ErrorLast) ? RValue_StringText(&g_ErrorLast) : "";
    try {
        g_BuiltinTable[id].function(r, nullptr, nullptr, int32_t(args.size()), args.data());
    } catch (DVKRSException& ex) {
        const RValue* m = PsField(ex.GetThrownValue(), "message");
        message = m != nullptr ? RValue_StringText(m) : "?";
    }
    if (message.empty() && g_ErrorLast.Kind() == VALUE_STRING && before != RValue_StringText(&g_ErrorLast))
        message = RValue_StringText(&g_ErrorLast);
    if (result != nullptr)
        *result = r;
    else
        RValue_Free(&r);
    for (RValue& a : args) RValue_Free(&a);
    return message;
}

RValue PsJson(const char* json)
{
    RValue text, parsed;
    RValue_InitStringCopy(&text, json);
    PsCallFault("json_parse", {text}, &parsed);
    return parsed;
}

RValue PsNumber(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

TEST_F(ParticleScript, FaultsRaiseTheirMessagesAndLeaveNothingBehind)
{
    RunningGame game;
    RunningCode code;
    code.Call("part_system_create", {}, "ps").CallArgs("part_emitter_create", {V("ps")}, "e");
    CInstance* driver = Run(game, std::move(code));
    ASSERT_NE(driver, nullptr);
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"emitters": [{"name": 5}]})", "particle_add emitters[0].name invalid type (number) needs to be a string"},
        {R"({"emitters": [{}, {"parttype": {"life_min": 3, "sprite": 2}}]})",
         "particle_add emitters[1].parttype.sprite invalid type (number) needs to be a sprite ref"},
        {R"({"emitters": [{"parttype": {"shape": 14}}]})",
         "particle_add emitters[0].parttype.shape invalid value (14) needs to be a valid particle shape constant"},
        {R"({"emitters": [{"parttype": "x"}]})",
         "particle_add emitters[0].parttype invalid type (string) needs to be a particle type ref or a struct"},
        {R"({"emitters": [{"distribution": 3}]})",
         "particle_add emitters[0].distribution invalid value (3) needs to be a valid particle emitter distribution "
         "constant"},
        {R"({"emitters": [{"interval_unit": -1}]})",
         "particle_add emitters[0].interval_unit invalid value (-1) needs to be a valid time source unit constant"},
        {R"({"oldtonew": "yes"})", "particle_add oldtonew invalid type (string) needs to be a bool"},
        {R"({"emitters": 3})", "particle_add emitters invalid type (number) needs to be an array"},
        {R"({"emitters": [4]})", "particle_add emitters[0] invalid type (number) needs to be a struct"},
    };
    for (const auto& c : cases) EXPECT_EQ(PsCallFault("particle_add", {PsJson(c.json)}), c.message);
    EXPECT_EQ(PsCallFault("particle_add", {PsNumber(5)}),
              "particle_add argument 0 invalid type (number) needs to be a struct");
    // Every refused asset, template and type was freed.
    for (const CParticleSystemAsset* a : g_ParticleSystemAssets) EXPECT_EQ(a, nullptr);
    for (const CParticleEmitter* e : g_ParticleEmitterAssets) EXPECT_EQ(e, nullptr);
    EXPECT_EQ(ParticleType_GetStats().live, 0);

    const int32_t ps = PsMember(driver, "ps"), e = PsMember(driver, "e");
    EXPECT_EQ(PsCallFault("part_emitter_delay", {PsNumber(ps), PsNumber(e), PsNumber(1), PsNumber(2), PsNumber(2)}),
              "part_emitter_delay invalid argument 5 expecting a time source unit");
    EXPECT_EQ(PsCallFault("part_emitter_interval", {PsNumber(ps), PsNumber(e), PsNumber(1), PsNumber(2), PsNumber(-1)}),
              "part_emitter_interval invalid argument 5 expecting a time source unit");
    const CParticleEmitter* emitter = ParticleEmitter_Data(ps, e);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->delay_max, 0); // the bad unit set nothing
    EXPECT_EQ(emitter->interval_max, 0);
}

TEST(ClassicEffectSpeed, TheFactorFollowsTheGameSpeedAndTheMeasuredRate)
{
    const double savedSpeed = g_FrameClock.speed.load();
    const int32_t savedFps = g_FrameStats.fps;
    const struct {
        double speed;
        int32_t fps;
        float factor;
    } cases[] = {
        {60, 60, 0.5f},       // close to the speed: 30 / speed
        {60, 40, 30.0f / 40}, // well below it: 30 / measured
        {60, 50, 0.6f},       // a ratio of 1.2 is not below it: 30 / measured
        {30, 60, 1},          // 30 or less runs at the recipes' own pace
        {60, 30, 1},          // so does a measured 30 or less
        {60.9, 60, 0.5f},     // the speed is truncated
    };
    for (const auto& c : cases) {
        g_FrameClock.speed = c.speed;
        g_FrameStats.fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.factor) << c.speed << " " << c.fps;
    }
    g_FrameClock.speed = savedSpeed;
    g_FrameStats.fps = savedFps;
}

TEST_F(ParticleScript, ClassicEffectsFillTheirSystems)
{
    RunningGame game;
    RunningCode code;
    code.CallArgs("effect_create_above", {0, 100, 100, 0, 0x0000FF})
        .CallArgs("effect_create_below", {1, 10, 10, 5, 0x00FF00})
        .CallArgs("effect_create_depth", {300, 1, 10, 10, 1, 0x00FF00})
        .CallArgs("effect_create_depth", {300, 10, 0, 0, 0, 0xFFFFFF})
        .CallArgs("effect_create_layer", {game.Text("Effects"), 11, 0, 0, 2, 0xFFFFFF})
        .CallArgs("effect_create_above", {12, 0, 0, 0, 0}); // an unknown kind makes nothing
    CInstance* driver = Run(game, std::move(code));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();
    const float f = Effect_SpeedFactor();

    const CParticleSystem* above = ParticleSystem_Find(Effect_AboveSystem());
    const CParticleSystem* below = ParticleSystem_Find(Effect_BelowSystem());
    ASSERT_NE(above, nullptr);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(above->depth, -15000);
    EXPECT_EQ(below->depth, 50);
    EXPECT_FALSE(above->destroy_at_room_end);
    // A small explosion: 20 particles of the colour, then one black.
    ASSERT_EQ(ParticleSystem_ParticleCount(above->id), 21);
    const CParticleEmitter* e = above->emitters[0];
    EXPECT_EQ(e->particles[0]->colour, 0x0000FF);
    EXPECT_EQ(e->particles[20]->colour, 0);
    const CParticleType* a = ParticleType_Data(e->particles[0]->type);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shape, PT_SHAPE_EXPLOSION);
    EXPECT_EQ(a->life_min, int32_t(std::nearbyint(10 / f)));
    EXPECT_EQ(a->life_max, int32_t(std::nearbyint(15 / f)));
    EXPECT_FLOAT_EQ(a->speed_min, 2 * f);
    EXPECT_FLOAT_EQ(a->alpha2, 0.3f);
    // Size 5 is medium: the medium ring.
    ASSERT_EQ(ParticleSystem_ParticleCount(below->id), 1);
    const CParticleType* ring = ParticleType_Data(below->emitters[0]->particles[0]->type);
    EXPECT_EQ(ring->shape, PT_SHAPE_RING);
    EXPECT_FLOAT_EQ(ring->size_xincr, 0.25f * f);
    EXPECT_EQ(ParticleType_GetStats().live, 35);

    // The depth's layer and system serve both calls: a ring and rain.
    CLayer* layer = Layer_FindByDepth(g_CurrentRoom, 300, true);
    ASSERT_NE(layer, nullptr);
    const CParticleSystem* atDepth = ParticleSystem_Find(layer->effectSystem);
    ASSERT_NE(atDepth, nullptr);
    EXPECT_TRUE(atDepth->destroy_at_room_end);
    EXPECT_EQ(ParticleSystem_GetLayer(atDepth->id), layer->id);
    ASSERT_EQ(ParticleSystem_ParticleCount(atDepth->id), 1 + 2);
    const CParticle* drop = atDepth->emitters[0]->particles[1];
    const CParticleType* rain = ParticleType_Data(drop->type);
    EXPECT_EQ(rain->shape, PT_SHAPE_LINE);
    EXPECT_EQ(rain->life_min, int32_t(std::nearbyint(float(g_CurrentRoom->height) * 0.2f / f)));
    EXPECT_GE(drop->y, -30);
    EXPECT_LT(drop->y, -10);
    // Large snow on the named layer: 7 flakes.
    CLayer* effects = Layer_FindById(g_CurrentRoom, 2);
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(ParticleSystem_ParticleCount(effects->effectSystem), 7);

    // effect_clear empties only the global systems.
    RunningCall("effect_clear");
    EXPECT_EQ(ParticleSystem_ParticleCount(above->id), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(below->id), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(atDepth->id), 3);

    // A restart destroys every system and numbers them afresh: the global ones are forgotten.
    ParticleSystem_DestroyAll();
    EXPECT_EQ(Effect_AboveSystem(), -1);
    EXPECT_EQ(Effect_BelowSystem(), -1);
}

} // namespace
