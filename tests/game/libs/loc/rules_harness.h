// The rule tests' view of the localisation library inside a booted game:
// library functions called by their script names, rules compiled from a bare
// expression text, and the warnings the library gives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/scripts/game_boot.h"

// Runs body inside a booted game after Rules_Prepare; a script error that
// escapes the body fails the test with its message.
bool Rules_RunBooted(const std::function<void()>& body);
// A compile reader of its own and the warnings recorded from here on.
void Rules_Prepare();
// Calls the library function of that script name with self and other the global object.
krs::Value Rules_Call(const char* name, const std::vector<krs::Value>& args = {});
// One expression compiled from the start of the text; undefined when it fails or
// text is left after it. `error` gets cmn_loc_lp_builder_error_text ("" when unset).
krs::Value Rules_Compile(const std::string& text, std::string* error = nullptr);
// A node called with the number.
krs::Value Rules_Eval(const krs::Value& node, double n);
// The text of a string value, "<not a string>" otherwise.
std::string Rules_Text(const krs::Value& v);
// Warnings given to cmn_loc_on_warn since the last Rules_Prepare.
const std::vector<std::string>& Rules_Warnings();
