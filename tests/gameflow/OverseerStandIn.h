#pragma once
// A test's overseer standing in for the game's own: the game's command rows
// and the names "Overseer" and "MissionPlayerInfo" pass to the stand-in, and
// back to the game's overseer afterwards.
#include <cstdint>

#include "core/ClassManager.h"
#include "core/Task.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"

// The stand-in's registration result.
inline int32_t StandInForTheGamesOverseer(CVoskarGame& game, COverseer& standIn)
{
    if (COverseer* own = game.GetOverseer()) own->UnregisterCommands(game.GetScriptEngine());
    GetClassManager()->UnregisterObject("Overseer");
    GetClassManager()->UnregisterObject("MissionPlayerInfo");
    const int32_t result = standIn.RegisterCommands(game.GetScriptEngine());
    GetClassManager()->RegisterObject("Overseer", static_cast<CTask*>(&standIn));
    GetClassManager()->RegisterObject("MissionPlayerInfo", static_cast<CTask*>(&standIn));
    return result;
}

inline void ReturnToTheGamesOverseer(CVoskarGame* game, COverseer* standIn)
{
    if (game && standIn) standIn->UnregisterCommands(game->GetScriptEngine());
    GetClassManager()->UnregisterObject("MissionPlayerInfo");
    GetClassManager()->UnregisterObject("Overseer");
    if (COverseer* own = game ? game->GetOverseer() : nullptr) {
        own->RegisterCommands(game->GetScriptEngine());
        GetClassManager()->RegisterObject("Overseer", static_cast<CTask*>(own));
        GetClassManager()->RegisterObject("MissionPlayerInfo", static_cast<CTask*>(own));
    }
}
