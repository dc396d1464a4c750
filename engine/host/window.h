// The main window's message handling.
#pragma once

#include "platform/messages.h"

// The window procedure: handles the messages the main window receives.
void Window_HandleMessage(const MSG& msg);
// Installs the window procedure as the message dispatcher.
void Window_InstallHandler();
