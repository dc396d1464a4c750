#include "net/rollback.h"

RollbackStateRecord g_RollbackState;
