// What the layer table's builtins share: results, the argument-count check,
// the layer argument (a name or a layer id) and element lookup by kind in the
// target room.
//
// Invariant: an element counts as a kind only while its whole type word equals
// that kind, so an element queued for removal counts as none.
#pragma once

#include <cstdint>

#include "rooms/layers.h"
#include "rooms/target_room.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"

using LayerArgs = RValue*;

inline void LayerResult_Ref(RValue& result, int32_t type, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, type, uint32_t(index));
}

// False (after raising "<name>() - wrong number of arguments") when argc differs.
inline bool LayerArgs_Count(const char* name, int32_t argc, int32_t expected)
{
    if (argc == expected) return true;
    Code_RaiseError("%s() - wrong number of arguments", name);
    return false;
}

// A layer of the room named by a string argument or found by a layer id.
CLayer* Layer_FromArg(CRoom* room, LayerArgs args, int index);

// The element of that id in the room when its type word is exactly the kind.
template <typename T> T* Layer_ElementOfKind(CRoom* room, int32_t id, int32_t kind)
{
    if (room == nullptr) return nullptr;
    CLayerElement* e = Layer_FindElementById(room, id, nullptr);
    return e != nullptr && e->typeWord == uint32_t(kind) ? static_cast<T*>(e) : nullptr;
}

// The first element of the layer's list with that id, or null.
CLayerElement* Layer_ElementInList(const CLayer* layer, int32_t id);
// The first element of the layer whose name matches ignoring case; its id
// when it has the kind, else -1 (the search stops at the first name match).
int32_t Layer_ElementIdByName(const CLayer* layer, const char* name, int32_t kind);

// Natives of the layer table kept beside it (layer_script_builtins.cpp,
// layer_visibility_builtins.cpp).
void F_LayerAddInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);
void F_LayerGetFlexpanelNode(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);
void F_LayerGetScriptBegin(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);
void F_LayerGetScriptEnd(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);
void F_LayerScriptBegin(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);
void F_LayerScriptEnd(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);
void F_LayerSetVisible(RValue& result, CInstance* self, CInstance* other, int32_t argc, LayerArgs args);

// Stages a builtin of the layer table; Layer_AddFunctions registers the
// staged builtins in the table's fixed order.
void LayerTable_Add(const char* name, BuiltinFunction function, int32_t argumentCount);

// The parts of the layer table.
void LayerCore_AddFunctions();
void LayerBackgrounds_AddFunctions();
void LayerSequences_AddFunctions();
void LayerParticles_AddFunctions();
void LayerSprites_AddFunctions();
void LayerTexts_AddFunctions();
void LayerTiles_AddFunctions();
void LayerTilemaps_AddFunctions();
