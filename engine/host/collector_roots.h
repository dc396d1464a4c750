// What the engine itself keeps alive for the collector: every instance it
// holds (the instance-id map, the live rooms' lists, the instances carried to
// the next room) and the engine-held instances behind layer and camera scripts.
#pragma once

class DVObjectBase;

// The collector's root source: writes up to `max` roots and answers the count.
int Runner_CollectorRoots(DVObjectBase** out, int max);
// Hands the root source to the collector (start-up).
void Runner_InstallCollectorRoots();
