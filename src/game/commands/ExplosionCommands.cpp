// Explosion and shake commands: shaking a player, chaining the shakes of one
// actor to another, and switching explosions off and on. They drive the
// explosion manager the application owns.
#include <string>

#include "core/CommandSource.h"
#include "core/CommandNumber.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "platform/host/ShownText.h"
#include "weapons/ExplosionManager.h"

// "Shake" amplitude, duration [, player number]: the two values go to the
// camera and to the controller alike.
int32_t CVoskarGame::Shake(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() < 2) return kCommandWrongArgumentCount;
    float amplitude = 0.0f, duration = 0.0f;
    if (!ReadCommandNumber(args, 0, "Shake", "amplitude", ECommandNumber::kNotNegative, amplitude, errorArgument) ||
        !ReadCommandNumber(args, 1, "Shake", "duration", ECommandNumber::kNotNegative, duration, errorArgument))
        return kCommandSyntaxError;
    const int32_t index = args.GetCount() > 2 ? args.GetAt(2).AsLong() - 1 : 0;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CActor* player =
        database && index >= 0 ? dynamic_cast<CActor*>(database->GetPlayer(static_cast<uint32_t>(index))) : nullptr;
    if (!player) {
        Log(kLogError, "Could not get player #%d from the GOD.", static_cast<int>(index) + 1);
        return 1;
    }
    if (mpExplosionMgr) mpExplosionMgr->RaiseShake(player, amplitude, duration, amplitude, duration);
    return 0;
}

int32_t CVoskarGame::ChangeChainShake(CValueList& args, bool add)
{
    if (args.GetCount() < 2) return kCommandWrongArgumentCount;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CActor* actors[2] = {nullptr, nullptr};
    for (uint32_t i = 0; i < 2; ++i) {
        const std::string name = args.GetAt(i).ToString();
        actors[i] = database ? dynamic_cast<CActor*>(database->FindObjectByName(name)) : nullptr;
        if (!actors[i]) {
            Log(kLogError, "Could not get actor %s from the GOD.", host::CShownText(name).c_str());
            return 1;
        }
    }
    if (!mpExplosionMgr) return 1;
    return add ? mpExplosionMgr->AddChainShake(actors[0], actors[1])
               : mpExplosionMgr->RemoveChainShake(actors[0], actors[1]);
}

int32_t CVoskarGame::AddChainShake(CValueList& args, std::string&, int32_t&) { return ChangeChainShake(args, true); }

int32_t CVoskarGame::RemoveChainShake(CValueList& args, std::string&, int32_t&)
{
    return ChangeChainShake(args, false);
}

int32_t CVoskarGame::ExplosionsOff(CValueList&, std::string&, int32_t&)
{
    if (mpExplosionMgr) mpExplosionMgr->SetExplosionsEnabled(false);
    Log(kLogInfo, "Explosions off.");
    return 0;
}

int32_t CVoskarGame::ExplosionsOn(CValueList&, std::string&, int32_t&)
{
    if (mpExplosionMgr) mpExplosionMgr->SetExplosionsEnabled(true);
    Log(kLogInfo, "Explosions on.");
    return 0;
}

int32_t CVoskarGame::ToggleExplosions(CValueList&, std::string&, int32_t&)
{
    if (!mpExplosionMgr) return 0;
    mpExplosionMgr->SetExplosionsEnabled(!mpExplosionMgr->AreExplosionsEnabled());
    Log(kLogInfo, "Explosions %s.", mpExplosionMgr->AreExplosionsEnabled() ? "on" : "off");
    return 0;
}
