// Gives the runtime typed access to the engine's buffers.
#pragma once

void Buffer_InstallValueAccess();
