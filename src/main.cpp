#include "core/Log.h"

int main()
{
    LogInfo("flightgame: engine core ready");
    return 0;
}
