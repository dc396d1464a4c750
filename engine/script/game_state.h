// The script runtime's state for one loaded game: what the loader's second
// pass sets up around its chunk walk and what shut-down takes down again.
// Between the two there is exactly one global object, holding the root
// container under "@@ObjectContainer@@", and one object table.
#pragma once

// Objects made from here to Runtime_EndGameLoad are born in generation 4.
void Runtime_BeginGameLoad();
void Runtime_EndGameLoad();

// The object table, the global object (sized for the declared and member
// names) with its root container, entered as the collector's root; the
// collector thread starts with the first game. A global object left by an
// earlier load is released first, as a game change does.
void Runtime_CreateGlobalState();

// Shut-down: the global object is released and everything collected, the
// variable names, builtin variables and object table are freed and the
// collector thread stops.
void Runtime_FreeGlobalState();
