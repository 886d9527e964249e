#include "ai/TargetIsPlayer.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"

bool CTargetIsPlayer::Test(CBrainState* state)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!db) return false;
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    if (target && db->IsPlayer(target)) return true;
    CGameObject* player = db->GetPlayer(static_cast<uint32_t>(mPlayerIndex));
    if (!player || !player->IsKindOf(CCraft::kClassID)) return false;
    state->SetTarget(player);
    return true;
}
