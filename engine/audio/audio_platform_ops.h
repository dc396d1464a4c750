// The engine's implementations of the audio library's operation tables: the memory manager, the
// engine Mutex, engine threads, the consoles and a UTF-8 file open.
#pragma once

#include "audio/dval_platform.h"

// Fills the table with the engine's file operations and returns it.
DVAL_FileOps* Audio_FileOpsInit(DVAL_FileOps* table);

const DVAL_AllocatorOps& Audio_EngineAllocator();
const DVAL_Logger& Audio_EngineLogger();
const DVAL_MutexOps& Audio_EngineMutexOps();
const DVAL_ThreadOps& Audio_EngineThreadOps();
