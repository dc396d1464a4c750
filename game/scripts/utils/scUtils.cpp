// scUtils: the game's general helpers. The random picks draw from the seeded
// stream (scrRandom) and each uses exactly one stream value per call; a lucky
// roll reuses the same value under better odds by putting `randomIndex` back.
// The instance picks use the engine's own generator.
#include "scripts/utils/scUtils.h"

#include "scripts/utils/scrRandom.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(randomIndex, lastLuckyIcon, playerx, playery, infomode, attachedTo, x, y, id, layer, depth, object_index,
         sprite_index, image_xscale)
KRS_VARS(image_yscale, bbox_left, bbox_right, bbox_top, bbox_bottom, pos_x, pos_y, pos_angle, pos_xscale, pos_yscale,
         pos_state)
KRS_VARS(analyticsDeletionRequestID, timeSpentPlayingThisVersion, timeSpentPlayingTotal, tilePlaceCenterX,
         tilePlaceCenterY)
KRS_BUILTINS(array_push, array_create, array_get_index, array_length, array_contains, array_shuffle, script_execute_ext,
             string, show_debug_message, floor, min, max)
KRS_BUILTINS(clamp, instance_create_layer, instance_create_depth, instance_number, instance_destroy, layer_exists,
             point_distance, is_array, sprite_get_width, sprite_get_height, variable_struct_get_names)
KRS_BUILTINS(variable_struct_get, variable_struct_set, variable_clone, string_lower, ds_list_find_index, ds_list_delete,
             object_get_parent, instance_exists)
KRS_VARS(rotated, game_save_id, midTransition, stopped, keys, shut, keyColor, active, destX, destY, flashTimer, level,
         segmentUnder, dipProfile)
// Game functions of other files, called through their global bindings.
KRS_VARS(audio_play_sound_here, QuestIncrement, FireAllWeapons, tile_meeting_point)
KRS_BUILTINS(steam_initialised, file_exists, file_delete, file_rename, file_text_open_append, file_text_write_string,
             file_text_writeln, file_text_close, date_current_datetime, date_datetime_string, array_delete, choose)
KRS_ASSETS(LuckyIcon, Crab, TransitionManager, Upgrade, RunFinished, Timevoid, ScoreKeeper, LockedDoor, Player,
           ExplosionForShow, TheFly, EscapeArtist, WarpGun, SpecialWaterAnimator, HangLineController)

// The game's version number, as the freeze log's session line shows it.
constexpr double kGameVersion = 2026093002;
// The colour of the skeleton key, which fits every lock.
constexpr double kSkeletonKeyColour = 12903148;
} // namespace KRS_FILE

// ---- Weighted picks and luck -------------------------------------------------------

// True when the draw from [0, 100) is below percent (equal within the tolerance is not below).
KRS_FUNCTION(Prob, percent)
{
    KRS_LINE(2);
    return randomR(100) < percent;
}

KRS_FUNCTION(chance, percent, luckyPercent, attachTo, x, y)
{
    KRS_LINE(7);
    if (attachTo.IsUndefined()) attachTo = -4;
    if (x.IsUndefined()) x = global[var::playerx];
    if (y.IsUndefined()) y = global[var::playery];
    KRS_LINE(10);
    Value kept = global[var::randomIndex];
    Value first = Prob(percent);
    global[var::randomIndex] = kept;
    Value lucky = Prob(luckyPercent);
    KRS_LINE(14);
    if (first) return true;
    if (lucky) {
        KRS_LINE(16);
        Value icon = instance_create_layer(x, y, KRS_TEXT("player"), LuckyIcon);
        global[var::lastLuckyIcon] = icon;
        Of(icon)[var::attachedTo] = attachTo;
        return true;
    }
    return false;
}

// entries: [thing0, weight0, thing1, weight1, ...]. A draw equal to a cumulative
// weight picks that entry.
KRS_FUNCTION(array_pick_weighted, entries)
{
    KRS_LINE(24);
    if (array_length(entries) <= 2) return At(entries, 0);
    Value things = ArrayOf(), weights = ArrayOf();
    KRS_LINE(26);
    for (Value i = 0; i < array_length(entries); i += 2) {
        array_push(things, At(entries, i));
        array_push(weights, At(entries, i + 1));
    }
    KRS_LINE(30);
    Value cmf = ArrayOf(), total = 0;
    for (Value i = 0; i < array_length(weights); i += 1) {
        total += At(weights, i);
        At(cmf, i) = total;
    }
    KRS_LINE(35);
    Value r = randomR(total);
    for (Value i = 0; i < array_length(cmf); i += 1)
        if (r <= At(cmf, i)) return At(things, i);
    KRS_LINE(38);
    show_debug_message(string(KRS_TEXT("did not find an entry with a cmf <= random number. random number was {0} "
                                       "out of a total of {1}"),
                              r, total));
    return undefined;
}

// Option/weight pairs as arguments. The draw must lie strictly below a cumulative
// weight; the last option is the fallback.
KRS_FUNCTION(pick_weighted)
{
    KRS_LINE(45);
    Value args = ArrayOf();
    for (Value i = 0; i < ArgumentCount(); i += 1) array_push(args, Argument(i));
    KRS_LINE(47);
    while (array_length(args) < 4) array_push(args, Crab, 0);
    KRS_LINE(49);
    Value n = floor(array_length(args) / 2);
    Value options = array_create(n), cumulative = array_create(n), total = 0;
    for (Value j = 0; j < n; j += 1) {
        At(options, j) = At(args, 2 * j);
        total += At(args, 2 * j + 1);
        At(cumulative, j) = total;
    }
    KRS_LINE(56);
    Value r = randomR(total);
    for (Value k = 0; k < n; k += 1)
        if (r < At(cumulative, k)) return At(options, k);
    return At(options, n - 1);
}

// Option/weight/luck triples as arguments; runs in an instance, whose position
// places the lucky icon.
KRS_FUNCTION(pick_weighted_lucky)
{
    KRS_LINE(65);
    Value options = ArrayOf(), baseWeights = ArrayOf(), normalArgs = ArrayOf(), luckyArgs = ArrayOf();
    for (Value i = 0; i < ArgumentCount(); i += 3) {
        Value option = Argument(i), weight = Argument(i + 1), luck = Argument(i + 2);
        array_push(options, option);
        array_push(baseWeights, weight);
        array_push(normalArgs, option, weight);
        array_push(luckyArgs, option, weight * luck);
    }
    KRS_LINE(73);
    Value kept = global[var::randomIndex];
    Value picker = MethodOf(pick_weighted, g_GlobalObject);
    Value normal = script_execute_ext(picker, normalArgs);
    global[var::randomIndex] = kept;
    Value lucky = script_execute_ext(picker, luckyArgs);
    KRS_LINE(78);
    Value normalAt = array_get_index(options, normal), luckyAt = array_get_index(options, lucky);
    if (lucky != normal && At(baseWeights, luckyAt) < At(baseWeights, normalAt)) {
        KRS_LINE(80);
        if (global[var::infomode]) show_debug_message(KRS_TEXT("lucky weighted chance!"));
        global[var::lastLuckyIcon] = instance_create_layer(self[var::x], self[var::y], KRS_TEXT("player"), LuckyIcon);
        return lucky;
    }
    KRS_LINE(84);
    if (global[var::infomode]) show_debug_message(KRS_TEXT("normal weighted chance"));
    return normal;
}

// ---- List, struct and time helpers ----------------------------------------------

KRS_FUNCTION(image_set_width, width)
{
    KRS_LINE(91);
    self[var::image_xscale] = width / sprite_get_width(self[var::sprite_index]);
    return undefined;
}

KRS_FUNCTION(image_set_height, height)
{
    KRS_LINE(96);
    self[var::image_yscale] = height / sprite_get_height(self[var::sprite_index]);
    return undefined;
}

// A shallow copy, its members added from the last name listed to the first.
KRS_FUNCTION(copyStruct, source)
{
    KRS_LINE(102);
    Value copy = NewStruct();
    Value names = variable_struct_get_names(source);
    for (Value i = array_length(names) - 1; i >= 0; i -= 1) {
        KRS_LINE(105);
        Value name = At(names, i);
        variable_struct_set(copy, name, variable_struct_get(source, name));
    }
    return copy;
}

KRS_FUNCTION(ds_list_contains, list, value)
{
    KRS_LINE(113);
    return ds_list_find_index(list, value) != -1;
}

KRS_FUNCTION(ds_list_remove, list, value)
{
    KRS_LINE(118);
    Value at = ds_list_find_index(list, value);
    if (at != -1) ds_list_delete(list, at);
    return undefined;
}

// The topmost ancestor of object; the caller's own object when it has no parent.
KRS_FUNCTION(GetOrginalParent, object)
{
    KRS_LINE(125);
    Value parent = object_get_parent(object);
    if (parent == -100) return self[var::object_index];
    KRS_LINE(127);
    Value next = object_get_parent(parent);
    while (next != -100) {
        parent = next;
        next = object_get_parent(parent);
    }
    return parent;
}

namespace KRS_FILE {
// Whole seconds, minutes and hours of a duration in steps (60 a second).
void SplitSteps(const Value& steps, Value& h, Value& m, Value& s)
{
    s = round_conventional(steps / 60);
    m = 0;
    h = 0;
    while (s >= 60) {
        s -= 60;
        m += 1;
    }
    while (m >= 60) {
        m -= 60;
        h += 1;
    }
}

// Two digits at least, as the clock texts show them.
Value TwoDigits(const Value& n) { return n < 10 ? KRS_TEXT("0") + string(n) : string(n); }
} // namespace KRS_FILE

KRS_FUNCTION(ms, steps)
{
    KRS_LINE(150);
    Value h, m, s;
    SplitSteps(steps, h, m, s);
    KRS_LINE(152);
    return TwoDigits(m) + KRS_TEXT(":") + TwoDigits(s);
}

KRS_FUNCTION(hms, steps)
{
    KRS_LINE(157);
    Value h, m, s;
    SplitSteps(steps, h, m, s);
    KRS_LINE(159);
    return TwoDigits(h) + KRS_TEXT(":") + TwoDigits(m) + KRS_TEXT(":") + TwoDigits(s);
}

// A sorted deep copy: a stable bubble sort on the lower-cased key, by byte value.
KRS_FUNCTION(ArrayAlphabetizeByKey, array, key)
{
    KRS_LINE(165);
    Value copy = variable_clone(array);
    Value n = array_length(copy);
    for (Value i = 0; i < n - 1; i += 1) {
        for (Value j = 0; j < n - i - 1; j += 1) {
            KRS_LINE(169);
            Value a = string_lower(variable_struct_get(At(copy, j), key));
            Value b = string_lower(variable_struct_get(At(copy, j + 1), key));
            if (a > b) {
                KRS_LINE(172);
                Value swap = At(copy, j);
                At(copy, j) = At(copy, j + 1);
                At(copy, j + 1) = swap;
            }
        }
    }
    return copy;
}

// ---- Instance and math helpers -----------------------------------------------------

KRS_FUNCTION(instance_create_on_own_layer, x, y, obj)
{
    KRS_LINE(185);
    if (self[var::layer] != -1 && layer_exists(self[var::layer]))
        return instance_create_layer(x, y, self[var::layer], obj);
    KRS_LINE(187);
    return instance_create_depth(x, y, self[var::depth], obj);
}

KRS_FUNCTION(Singleton)
{
    KRS_LINE(192);
    if (instance_number(self[var::object_index]) > 1) instance_destroy();
    return undefined;
}

KRS_FUNCTION(randomObjectOfType, obj, excluded)
{
    KRS_LINE(198);
    Value candidates = ArrayOf();
    KRS_WITH(obj)
    {
        KRS_LINE(200);
        if (!array_contains(excluded, self[var::id])) array_push(candidates, self[var::id]);
    }
    KRS_LINE(202);
    if (array_length(candidates) == 0) return -4;
    return At(array_shuffle(candidates), 0);
}

KRS_FUNCTION(randomObjectOfTypeFurtherThan, obj, distance)
{
    KRS_LINE(208);
    Value me = self[var::id];
    Value candidates = ArrayOf();
    KRS_WITH(obj)
    {
        KRS_LINE(211);
        if (point_distance(Of(me)[var::x], Of(me)[var::y], self[var::x], self[var::y]) > distance)
            array_push(candidates, self[var::id]);
    }
    KRS_LINE(214);
    Value shuffled = array_shuffle(candidates);
    if (is_array(shuffled) && array_length(shuffled) > 0) return At(shuffled, 0);
    return -4;
}

KRS_CONSTRUCTOR(Position, x, y, angle, xscale, yscale, state)
{
    KRS_LINE(221);
    if (xscale.IsUndefined()) xscale = 1;
    if (yscale.IsUndefined()) yscale = 1;
    if (state.IsUndefined()) state = -1;
    KRS_LINE(224);
    self[var::pos_x] = x;
    self[var::pos_y] = y;
    self[var::pos_angle] = angle;
    self[var::pos_xscale] = xscale;
    self[var::pos_yscale] = yscale;
    self[var::pos_state] = state;
    return undefined;
}

KRS_FUNCTION(Approach, value, target, step)
{
    KRS_LINE(235);
    if (value < target) return min(value + step, target);
    KRS_LINE(236);
    return max(value - step, target);
}

// Halves round up, negative ones too; the 0.000001 lifts values just below a half.
KRS_FUNCTION(round_conventional, value)
{
    KRS_LINE(242);
    return floor((value + 0.5) + 0.000001);
}

KRS_FUNCTION(map_value, value, inMin, inMax, outMin, outMax)
{
    KRS_LINE(247);
    value = clamp(value, inMin, inMax);
    KRS_LINE(248);
    if (inMin == 0 && inMax == 0) return outMax;
    KRS_LINE(249);
    return ((value - inMin) / (inMax - inMin)) * (outMax - outMin) + outMin;
}

KRS_FUNCTION(bbox_center_x, inst)
{
    KRS_LINE(254);
    if (inst.IsUndefined()) inst = self[var::id];
    KRS_WITH(inst)
    {
        KRS_LINE(256);
        if (self[var::sprite_index] != -1) return (self[var::bbox_left] + self[var::bbox_right]) / 2;
        return self[var::x];
    }
    return 0;
}

KRS_FUNCTION(bbox_center_y, inst)
{
    KRS_LINE(264);
    if (inst.IsUndefined()) inst = self[var::id];
    KRS_WITH(inst)
    {
        KRS_LINE(266);
        if (self[var::sprite_index] != -1) return (self[var::bbox_top] + self[var::bbox_bottom]) / 2;
        return self[var::y];
    }
    return 0;
}

// ---- Freeze log and time stop ------------------------------------------------------

// Echoes the message; while Steam runs, also appends it time-stamped to the
// save area's log, the previous run's log kept beside it. A failed rotation is
// reported on the console and not retried; a log that cannot be opened drops the line.
KRS_FUNCTION(freeze_log, message)
{
    KRS_LINE(280);
    InitStatic(var::rotated, false);
    show_debug_message(KRS_TEXT("[freeze_log] ") + message);
    KRS_LINE(282);
    if (!steam_initialised()) return undefined;
    Value path = string(KRS_TEXT("{0}/freeze_log.txt"), self[var::game_save_id]);
    KRS_LINE(284);
    if (!statics[var::rotated]) {
        statics[var::rotated] = true;
        Value previous = string(KRS_TEXT("{0}/prev_freeze_log.txt"), self[var::game_save_id]);
        KRS_LINE(287);
        if (file_exists(path)) {
            if (file_exists(previous) && !file_delete(previous))
                show_debug_message(KRS_TEXT("[freeze_log] could not delete ") + previous);
            KRS_LINE(290);
            if (!file_rename(path, previous))
                show_debug_message(string(KRS_TEXT("[freeze_log] could not move {0} to {1}"), path, previous));
        }
        KRS_LINE(293);
        Value file = file_text_open_append(path);
        if (file != -1) {
            file_text_write_string(file, string(KRS_TEXT("=== session start: {0} gameVersion={1} ==="),
                                                date_datetime_string(date_current_datetime()), kGameVersion));
            file_text_writeln(file);
            file_text_close(file);
        }
    }
    KRS_LINE(301);
    Value file = file_text_open_append(path);
    if (file != -1) {
        file_text_write_string(file,
                               string(KRS_TEXT("{0} {1}"), date_datetime_string(date_current_datetime()), message));
        file_text_writeln(file);
        file_text_close(file);
    }
    return undefined;
}

// Whether game time stands still: a room transition, the upgrade or run-finished
// screen, or a time-stop effect that holds time.
KRS_FUNCTION(TimeStopped)
{
    KRS_LINE(313);
    if (Of(Value(TransitionManager))[var::midTransition]) return true;
    KRS_LINE(314);
    if (instance_exists(Upgrade)) return true;
    if (instance_exists(RunFinished)) return true;
    KRS_LINE(316);
    KRS_WITH(Timevoid)
    {
        if (self[var::stopped]) return true;
    }
    return false;
}

// ---- Keys, doors and warps ------------------------------------------------------

namespace KRS_FILE {
// The keys the player holds: the run's ScoreKeeper's array, changed in place.
Value HeldKeys() { return Of(Value(ScoreKeeper))[var::keys]; }
} // namespace KRS_FILE

KRS_FUNCTION(PlayerHasKeyFor, color)
{
    KRS_LINE(330);
    Value keys = HeldKeys();
    if (array_contains(keys, color)) return true;
    KRS_LINE(332);
    return array_contains(keys, kSkeletonKeyColour);
}

// Spends the first key of the colour, else a skeleton key; whether one was spent.
KRS_FUNCTION(PlayerUseKeyFor, color)
{
    KRS_LINE(338);
    Value keys = HeldKeys();
    Value i = array_get_index(keys, color);
    if (i < 0) i = array_get_index(keys, kSkeletonKeyColour);
    KRS_LINE(341);
    if (i >= 0) array_delete(keys, i, 1);
    return i >= 0;
}

// Lime, aqua, fuchsia or red, from the engine's generator.
KRS_FUNCTION(randomKeyColor)
{
    KRS_LINE(348);
    return choose(65280, 16776960, 16711935, 255);
}

// The colour of a shut locked door, each shut door one chance; white when none is shut.
KRS_FUNCTION(randomKeyColorUsedByDoor)
{
    KRS_LINE(354);
    Value colors = ArrayOf();
    KRS_WITH(LockedDoor)
    {
        KRS_LINE(357);
        if (self[var::shut]) array_push(colors, self[var::keyColor]);
    }
    KRS_LINE(359);
    if (is_array(colors) && array_length(colors) > 0) return At(array_shuffle(colors), 0);
    show_debug_message(KRS_TEXT("could not find a locked door"));
    return 16777215;
}

// Moves the caller to the warp's destination. The player also gets at least 20
// steps of invulnerability and a quest count; with TheFly held, 85 steps plus
// 90 per level-and-one of each EscapeArtist, and every weapon fires.
KRS_FUNCTION(warp, entry)
{
    KRS_LINE(369);
    if (!Of(entry)[var::active]) return undefined;
    CallGlobal(var::audio_play_sound_here, KRS_TEXT("event:/SFX/items/sndWarpActivated"), 0);
    show_debug_message(KRS_TEXT("warp!"));
    KRS_LINE(372);
    self[var::x] = Of(entry)[var::destX];
    self[var::y] = Of(entry)[var::destY];
    instance_create_layer(self[var::x], self[var::y], KRS_TEXT("bullets"), ExplosionForShow);
    KRS_LINE(375);
    if (self[var::object_index] == Player) {
        self[var::flashTimer] = max(20, self[var::flashTimer]);
        CallGlobal(var::QuestIncrement, KRS_TEXT("warptastic"));
        KRS_LINE(378);
        if (instance_exists(TheFly)) {
            Value total = 0;
            KRS_WITH(EscapeArtist)
            {
                KRS_LINE(382);
                total += 90 * (self[var::level] + 1);
            }
            KRS_LINE(384);
            Of(Value(Player))[var::flashTimer] = 85;
            Of(Value(Player))[var::flashTimer] += total;
            CallGlobal(var::FireAllWeapons, WarpGun);
        }
    }
    return undefined;
}

// ---- Water and hang-line tests ---------------------------------------------------

// Tile kinds of the tile-grid point query.
constexpr double kSolidOrDynamicTiles = 6001, kHangLineTiles = 6003, kWaterTiles = 6005;

// Under water: the caller itself below any moving water's surface (its own y,
// not the argument), else the point on a water tile.
KRS_FUNCTION(isWater, x, y)
{
    KRS_LINE(400);
    KRS_WITH(SpecialWaterAnimator)
    {
        KRS_LINE(403);
        if (other[var::y] > self[var::y]) return true;
    }
    KRS_LINE(405);
    return CallGlobal(var::tile_meeting_point, x, y, kWaterTiles);
}

// On a hang-line tile that no solid or dynamic tile covers.
KRS_FUNCTION(tile_meeting_point_hangline, x, y)
{
    KRS_LINE(411);
    return bool(CallGlobal(var::tile_meeting_point, x, y, kHangLineTiles)) &&
           !bool(CallGlobal(var::tile_meeting_point, x, y, kSolidOrDynamicTiles));
}

// The sag of the hang line under the point, asked of the first controller only; 0 off every line.
KRS_FUNCTION(HangLineSagOffset, x, y)
{
    KRS_LINE(417);
    if (!instance_exists(HangLineController)) return 0;
    KRS_WITH(HangLineController)
    {
        KRS_LINE(420);
        Value segment = Call(self[var::segmentUnder], x, y);
        if (segment.IsUndefined()) return 0;
        KRS_LINE(422);
        return Call(self[var::dipProfile], segment, x);
    }
    return 0;
}

KRS_GLOBAL_SCRIPT(scUtils)
{
    KRS_LINE(1);
    KRS_BIND(instance_create_on_own_layer);
    KRS_LINE(2);
    global[var::analyticsDeletionRequestID] = -1;
    global[var::timeSpentPlayingThisVersion] = 0;
    global[var::timeSpentPlayingTotal] = 0;
    KRS_LINE(6);
    KRS_BIND(isWater);
    KRS_BIND(warp);
    KRS_BIND_CONSTRUCTOR(Position);
    KRS_BIND(PlayerHasKeyFor);
    KRS_BIND(PlayerUseKeyFor);
    KRS_BIND(randomKeyColor);
    KRS_BIND(randomKeyColorUsedByDoor);
    KRS_BIND(Singleton);
    KRS_BIND(randomObjectOfType);
    KRS_BIND(randomObjectOfTypeFurtherThan);
    KRS_BIND(Approach);
    KRS_BIND(chance);
    KRS_BIND(tile_meeting_point_hangline);
    KRS_BIND(HangLineSagOffset);
    KRS_LINE(30);
    global[var::tilePlaceCenterX] = 0;
    global[var::tilePlaceCenterY] = 0;
    KRS_LINE(32);
    KRS_BIND(round_conventional);
    KRS_BIND(map_value);
    KRS_BIND(bbox_center_x);
    KRS_BIND(bbox_center_y);
    KRS_BIND(freeze_log);
    KRS_BIND(TimeStopped);
    KRS_BIND(pick_weighted_lucky);
    KRS_BIND(array_pick_weighted);
    KRS_BIND(pick_weighted);
    KRS_BIND(image_set_width);
    KRS_BIND(image_set_height);
    KRS_BIND(copyStruct);
    KRS_BIND(ds_list_contains);
    KRS_BIND(ds_list_remove);
    KRS_BIND(Prob);
    KRS_BIND(GetOrginalParent);
    KRS_BIND(ms);
    KRS_BIND(hms);
    KRS_BIND(ArrayAlphabetizeByKey);
}

} // namespace game
