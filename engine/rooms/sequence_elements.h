// The runtime part of a sequence element: the sequence instance that plays
// its sequence, made when the element enters the current room and ended when
// it leaves.
//
// Invariant: a built element's id is in its room's sequence-element list
// exactly while its instance exists.
#pragma once

class CRoom;
class CLayerSequenceElement;

void SequenceElement_Build(CRoom* room, CLayerSequenceElement* element);
void SequenceElement_Release(CRoom* room, CLayerSequenceElement* element);
