// Runs a piece of script-runtime code and answers the message of the error it
// raised ("" when it raised none).
#pragma once

#include <string>
#include <utility>

#include "script/errors.h"

template <typename F>
std::string RaisedBy(F&& body)
{
    try {
        std::forward<F>(body)();
    } catch (DVKRSException& e) {
        return e.Message();
    }
    return "";
}
