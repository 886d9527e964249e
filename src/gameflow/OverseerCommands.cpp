// The overseer's console commands.
#include "gameflow/Overseer.h"

int32_t COverseer::RegisterCommands(CCommandSource*) { return 0; }

int32_t COverseer::UnregisterCommands(CCommandSource*) { return 0; }
