#include "rooms/sprite_mask_builtins.h"

#include <algorithm>

#include "graphics/sprites.h"
#include "instances/instance.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"

namespace {

void InvalidateList(const RoomInstanceListState& list, int32_t sprite)
{
    for (CInstance* i = list.first; i != nullptr; i = i->roomNext) {
        const int32_t uses = i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex;
        if (uses != sprite) continue;
        i->instanceFlags |= INSTANCE_BBOX_DIRTY;
        i->MarkMoved();
    }
}

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id =
        Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    const bool separate = Arg_GetReal(args, 1) > 0;
    const int32_t mode = Arg_GetInt32(args, 2);
    float left = Arg_GetFloat(args, 3), top = Arg_GetFloat(args, 4);
    float right = Arg_GetFloat(args, 5), bottom = Arg_GetFloat(args, 6);
    const int32_t kind = Arg_GetInt32(args, 7);
    const int32_t tolerance = Arg_GetInt32(args, 8);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    CSprite* s = Sprite_Data(id);
    if (s == nullptr || s->frameCount <= 0) return;
    if (s->kind != SPRITE_KIND_BITMAP && s->kind != SPRITE_KIND_SKELETON) {
        Code_RaiseError("sprite_collision_mask: not supported for this sprite type");
        return;
    }
    if (s->kind == SPRITE_KIND_SKELETON) {
        if (mode != BBOX_FULL_IMAGE && mode != BBOX_MANUAL) {
            Code_RaiseError(
                "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
            return;
        }
        if (kind != MASK_KIND_RECTANGLE && kind != MASK_KIND_SKELETON) {
            Code_RaiseError(
                "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
            return;
        }
        s->SetBBoxMode(mode);
        s->SetManualBBox(left, top, right, bottom);
        s->ComputeBBox();
        s->collisionKind = kind == MASK_KIND_RECTANGLE ? COLLISION_BOX : COLLISION_SKELETON;
    } else {
        if (kind == MASK_KIND_SKELETON) {
            Code_RaiseError("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
            return;
        }
        s->collisionKind = kind == MASK_KIND_RECTANGLE ? COLLISION_BOX : COLLISION_PRECISE;
        s->SetCollisionMask(separate, mode, left, top, right, bottom, kind, uint32_t(tolerance & 0xFF) << 24);
    }
    Sprite_InvalidateInstanceBBoxes(id);
}

} // namespace

void Sprite_InvalidateInstanceBBoxes(int32_t sprite)
{
    if (g_CurrentRoom == nullptr) return;
    InvalidateList(g_CurrentRoom->active, sprite);
    InvalidateList(g_CurrentRoom->deactivated, sprite);
}

void SpriteMask_AddFunctions() { Function_Add("sprite_collision_mask", F_SpriteCollisionMask, 9, false); }
