// The console's own commands of the first table.
#include <string>

#include "core/ValueList.h"
#include "game/VoskarGame.h"

// Only asks: the loop ends after the current frame, and shut-down follows it.
int32_t CVoskarGame::Quit(CValueList&, std::string&, int32_t&)
{
    mTaskMgr.Stop();
    return 0;
}
