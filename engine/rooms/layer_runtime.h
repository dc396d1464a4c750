// The runtime parts of layer elements (an instance element's instance, a
// particle element's system, a sequence element's sequence instance), the
// passes that build and release them at room start and room end, and the
// UI-kind layers that travel between rooms on the pending list.
//
// Invariants: an element is built at most once until it is released; UI-kind
// layers are never in two rooms at once: between a room's end and the next
// room's start they sit on the pending list with their elements, still built.
#pragma once

#include <cstdint>

class CLayer;
class CLayerElement;
class CRoom;

// Builds the element's runtime part once (nothing for null arguments).
void Layer_BuildElementRuntime(CRoom* room, CLayer* layer, CLayerElement* element);
// Room start: builds every element, puts the instances not on a layer onto
// one, drops instance elements left unbound and sends deactivated instances'
// elements to the end of their room layers.
void Room_BuildLayerRuntime(CRoom* room);
// Room end: releases the runtime parts of the room layers' elements.
void Room_ReleaseLayerRuntime(CRoom* room);

// Appends an unlinked UI-kind layer (with its elements) to the pending list.
void Layer_ParkPendingLayer(CLayer* layer);
int32_t Layer_PendingLayerCount();
