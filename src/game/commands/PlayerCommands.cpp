// Player commands: making a craft a player's own.
#include <string>

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "motion/ViewManager.h"
#include "platform/host/ShownText.h"

// "SetPlayerActor" craft [, player number]: the database records the craft
// as that player, whose view then centres on it from outside; the craft
// joins the player's side.
int32_t CVoskarGame::SetPlayerActor(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    const long number = args.GetCount() > 1 ? args.GetAt(1).AsLong() : 1;
    if (number < 1 || number > 0xFFFF) {
        Log(kLogError, "There is no player #%ld.", number);
        return 1;
    }
    const uint32_t index = static_cast<uint32_t>(number - 1);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    CCraft* craft = object && object->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(object) : nullptr;
    if (!craft) {
        Log(kLogError, "Could not retrieve craft \"%s\" from the GOD.", host::CShownText(name).c_str());
        return 1;
    }
    database->SetPlayer(craft, index);
    if (mpViewMgr) {
        mpViewMgr->SetViewFocus(craft, index);
        mpViewMgr->ChangeView(CViewItem::kViewFocus, index);
    }
    craft->SetAffiliation(2);
    Log(kLogInfo, "Craft \"%s\" is now player #%u.", host::CShownText(name).c_str(), index + 1);
    return 0;
}
