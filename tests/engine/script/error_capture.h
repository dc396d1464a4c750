// Runs a piece of script-runtime code and answers the message of the error it
// raised ("" when it raised none).
#pragma once

#include <string>
#include <utility>

#include "support/script_runtime.h"

template <typename F> std::string RaisedBy(F&& body) { return ScriptTest_RaisedBy(std::forward<F>(body)); }
