// A layer's script values (begin script, end script, effect), the collector
// proxy that keeps the objects they hold alive, the shared instance numeric
// layer scripts run as, and the running of a layer's begin and end scripts.
//
// Invariants: a layer gets at most one proxy per life, made with the first
// struct stored in one of its value fields and never replaced; the proxy
// forgets its layer when the layer goes back to its pool; the script instance
// is at (0, 0) with id 0, of the internal object, and never in the room.
#pragma once

#include <cstdint>

#include "script/object.h"

class CInstance;
class CLayer;

// The layer's proxy forgets it and leaves the collector's roots (the layer is
// being released).
void Layer_ReleaseProxy(CLayer* layer);

// A layer value (begin script, end script, effect) as the number it stands for: a
// script index or reference gives its index, an object or undefined gives -1.
int32_t Layer_ValueNumber(const RValue* value);
// Gives `to` the begin script, end script and effect of `from` as they are (numbers,
// references, methods and structs alike), and makes the script instance when a
// script given by its index came along.
void Layer_CopyValues(CLayer* to, const CLayer* from);

// Whether the layer's begin or end script is given by a script index (what
// needs the layer-script instance).
bool Layer_HasIndexScript(const CLayer* layer);
// The shared instance of numeric layer scripts; null when none exists.
CInstance* Layer_ScriptInstance();
// Makes it when it does not exist yet; answers it.
CInstance* Layer_EnsureScriptInstance();
// Drops it (room end, pool initialisation).
void Layer_DropScriptInstance();

// Runs one script value for the layer: a method as a method, a script index
// (below 100000 taken as a script number) with the script instance as self
// and other, on the layer for the call. Nothing for a value that is no script.
// The event (type, subtype) is the running event for the call.
void Layer_RunScript(CLayer* layer, const RValue* script, int32_t type = 8, int32_t subtype = 0);
