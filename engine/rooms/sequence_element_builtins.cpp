// The sequence-element builtins. An element counts only while its type word is
// exactly a sequence element; the builtins that need its instance act only
// while that instance exists. In a room other than the current one elements
// are stored unbuilt and make no instance.
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "rooms/sequence_elements.h"
#include "script/function_registry.h"
#include "sequences/sequence_instances.h"

namespace {

constexpr uint32_t kChangedAngle = 1u << 8;
constexpr uint32_t kChangedPosition = 1u << 14;
constexpr uint32_t kChangedScale = 1u << 15;
constexpr uint64_t kChangedHead = uint64_t(1) << 48;

CLayerSequenceElement* SequenceElement(LayerArgs args)
{
    return Layer_ElementOfKind<CLayerSequenceElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0),
                                                      LAYER_ELEMENT_SEQUENCE);
}

CSequenceInstance* InstanceOf(LayerArgs args)
{
    CLayerSequenceElement* e = SequenceElement(args);
    return e != nullptr ? SequenceInstance_Data(e->instance) : nullptr;
}

void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_create", argc, 4)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (room == nullptr || layer == nullptr) {
        Code_RaiseError("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    CSequence* sequence = Sequence_FromArg(&args[3]);
    if (sequence == nullptr) {
        Code_RaiseError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* e = Layer_NewSequenceElement();
    e->x = float(Arg_GetReal(args, 1));
    e->y = float(Arg_GetReal(args, 2));
    e->sequence = sequence->index;
    Layer_AddElement(room, layer, e, room == Layer_CurrentRoom());
    Result_SetNumber(result, e->id);
}

void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_destroy", argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    const bool isSequence = Layer_ElementOfKind<CLayerSequenceElement>(room, id, LAYER_ELEMENT_SEQUENCE) != nullptr;
    if (room == Layer_CurrentRoom() && !isSequence) return;
    Layer_QueueElementRemoval(room, Layer_CurrentRoom(), id);
}

void F_SequenceExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_sequence_exists", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr || args[1].Kind() == VALUE_UNDEFINED) return;
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == LAYER_ELEMENT_SEQUENCE ? 1 : 0);
}

template <typename Read>
void SequenceGet(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (!LayerArgs_Count(name, argc, 1)) return;
    if (CLayerSequenceElement* e = SequenceElement(args)) Result_SetNumber(result, read(*e));
}

template <typename Read>
void GetInst(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (!LayerArgs_Count(name, argc, 1)) return;
    if (CSequenceInstance* i = InstanceOf(args)) Result_SetNumber(result, read(*i));
}

// The transform setters warn when the id is not a sequence element.
template <typename Write> void SetWarn(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 2)) return;
    if (CLayerSequenceElement* e = SequenceElement(args))
        write(*e, args);
    else
        Code_Warning("%s() - invalid sequence element specified", name);
}

#define SEQ_GET(fn, label, expr)                                                                                       \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        SequenceGet(result, argc, args, label, -1, [](const CLayerSequenceElement& e) { return double(expr); });       \
    }
#define SEQ_SET(fn, label, field, bit)                                                                                 \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        SetWarn(result, argc, args, label, [](CLayerSequenceElement& e, LayerArgs a) {                                 \
            e.field = Arg_GetFloat(a, 1);                                                                              \
            e.changeMask |= bit;                                                                                       \
        });                                                                                                            \
    }

SEQ_GET(F_SequenceGetAngle, "layer_sequence_get_angle", e.angle)
SEQ_GET(F_SequenceGetX, "layer_sequence_get_x", e.x)
SEQ_GET(F_SequenceGetY, "layer_sequence_get_y", e.y)
SEQ_GET(F_SequenceGetXscale, "layer_sequence_get_xscale", e.xscale)
SEQ_GET(F_SequenceGetYscale, "layer_sequence_get_yscale", e.yscale)
SEQ_SET(F_SequenceAngle, "layer_sequence_angle", angle, kChangedAngle)
SEQ_SET(F_SequenceX, "layer_sequence_x", x, kChangedPosition)
SEQ_SET(F_SequenceY, "layer_sequence_y", y, kChangedPosition)
SEQ_SET(F_SequenceXscale, "layer_sequence_xscale", xscale, kChangedScale)
SEQ_SET(F_SequenceYscale, "layer_sequence_yscale", yscale, kChangedScale)

void F_SequenceGetHeadPos(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetInst(result, argc, args, "layer_sequence_get_headpos", -1,
            [](const CSequenceInstance& i) { return double(i.headPosition); });
}
void F_SequenceGetHeadDir(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetInst(result, argc, args, "layer_sequence_get_headdir", 1,
            [](const CSequenceInstance& i) { return double(i.headDirection); });
}
void F_SequenceGetSpeedScale(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetInst(result, argc, args, "layer_sequence_get_speedscale", -1,
            [](const CSequenceInstance& i) { return double(i.speedScale); });
}
void F_SequenceGetLength(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_get_length", argc, 1)) return;
    if (CSequenceInstance* i = InstanceOf(args))
        if (CSequence* s = Sequence_Data(i->sequenceIndex)) Result_SetNumber(result, s->length);
}
void F_SequenceIsFinished(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetInst(result, argc, args, "layer_sequence_is_finished", -1,
            [](const CSequenceInstance& i) { return i.finished ? 1.0 : 0.0; });
}
void F_SequenceIsPaused(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetInst(result, argc, args, "layer_sequence_is_paused", -1,
            [](const CSequenceInstance& i) { return i.paused ? 1.0 : 0.0; });
}

// Clamped into 0..length; an unchanged head sets no change bit.
void F_SequenceHeadPos(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_headpos", argc, 2)) return;
    CLayerSequenceElement* e = SequenceElement(args);
    CSequenceInstance* i = e != nullptr ? SequenceInstance_Data(e->instance) : nullptr;
    if (i == nullptr) return;
    const CSequence* s = Sequence_Data(i->sequenceIndex);
    float pos = Arg_GetFloat(args, 1);
    if (!(pos > 0)) pos = 0;
    if (s != nullptr && !(pos < s->length)) pos = s->length;
    if (i->headPosition == pos && i->lastHeadPosition == pos) return;
    i->headPosition = i->lastHeadPosition = pos;
    e->changeMask |= kChangedHead;
}

void F_SequenceHeadDir(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_headdir", argc, 2)) return;
    CSequenceInstance* i = InstanceOf(args);
    if (i == nullptr) return;
    const float dir = Arg_GetFloat(args, 1);
    if (dir > 0)
        i->headDirection = 1.0f;
    else if (dir < 0)
        i->headDirection = -1.0f;
}

void F_SequenceSpeedScale(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_speedscale", argc, 2)) return;
    if (CSequenceInstance* i = InstanceOf(args)) i->speedScale = Arg_GetFloat(args, 1);
}

void F_SequencePause(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_pause", argc, 1)) return;
    SequenceInstance_Pause(InstanceOf(args));
}

// A finished instance restarts from its start in its direction of play.
void F_SequencePlay(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_sequence_play", argc, 1)) return;
    CSequenceInstance* i = InstanceOf(args);
    if (i == nullptr) return;
    SequenceInstance_Resume(i);
    if (!i->finished) return;
    if (i->headDirection < 0) {
        if (const CSequence* s = Sequence_Data(i->sequenceIndex)) i->headPosition = i->lastHeadPosition = s->length - 1;
    } else {
        i->headPosition = i->lastHeadPosition = 0;
    }
    i->finished = false;
}

// The element's sequence instance, or its sequence, as the script object.
void GetObject(RValue& result, int32_t argc, LayerArgs args, const char* name, bool sequence)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 1)) return;
    CSequenceInstance* i = InstanceOf(args);
    if (i == nullptr) return;
    DVObjectBase* object = i;
    if (sequence) object = Sequence_Data(i->sequenceIndex);
    if (object == nullptr) return;
    RValue_Free(&result);
    RValue_InitObject(&result, object);
}
void F_SequenceGetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetObject(result, argc, args, "layer_sequence_get_instance", false);
}
void F_SequenceGetSequence(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetObject(result, argc, args, "layer_sequence_get_sequence", true);
}

} // namespace

void LayerSequences_AddFunctions()
{
    LayerTable_Add("layer_sequence_create", F_SequenceCreate, 4);
    LayerTable_Add("layer_sequence_destroy", F_SequenceDestroy, 1);
    LayerTable_Add("layer_sequence_exists", F_SequenceExists, 2);
    LayerTable_Add("layer_sequence_get_angle", F_SequenceGetAngle, 1);
    LayerTable_Add("layer_sequence_get_x", F_SequenceGetX, 1);
    LayerTable_Add("layer_sequence_get_y", F_SequenceGetY, 1);
    LayerTable_Add("layer_sequence_get_xscale", F_SequenceGetXscale, 1);
    LayerTable_Add("layer_sequence_get_yscale", F_SequenceGetYscale, 1);
    LayerTable_Add("layer_sequence_get_headpos", F_SequenceGetHeadPos, 1);
    LayerTable_Add("layer_sequence_get_headdir", F_SequenceGetHeadDir, 1);
    LayerTable_Add("layer_sequence_get_sequence", F_SequenceGetSequence, 1);
    LayerTable_Add("layer_sequence_get_instance", F_SequenceGetInstance, 1);
    LayerTable_Add("layer_sequence_get_speedscale", F_SequenceGetSpeedScale, 1);
    LayerTable_Add("layer_sequence_get_length", F_SequenceGetLength, 1);
    LayerTable_Add("layer_sequence_is_finished", F_SequenceIsFinished, 1);
    LayerTable_Add("layer_sequence_is_paused", F_SequenceIsPaused, 1);
    LayerTable_Add("layer_sequence_angle", F_SequenceAngle, 2);
    LayerTable_Add("layer_sequence_x", F_SequenceX, 2);
    LayerTable_Add("layer_sequence_y", F_SequenceY, 2);
    LayerTable_Add("layer_sequence_xscale", F_SequenceXscale, 2);
    LayerTable_Add("layer_sequence_yscale", F_SequenceYscale, 2);
    LayerTable_Add("layer_sequence_headpos", F_SequenceHeadPos, 2);
    LayerTable_Add("layer_sequence_headdir", F_SequenceHeadDir, 2);
    LayerTable_Add("layer_sequence_speedscale", F_SequenceSpeedScale, 2);
    LayerTable_Add("layer_sequence_pause", F_SequencePause, 1);
    LayerTable_Add("layer_sequence_play", F_SequencePlay, 1);
}
