#include "ai/OnOpponentInRange.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "god/AbsGameObjectDB.h"

bool COnOpponentInRange::Test(CBrainState* state)
{
    if (!(mRangeSquared > 0.0f)) return false;
    CCraft* craft = state->mpCraft;
    CCraftManager* crafts = FindCraftManager();
    if (!craft || !crafts) return false;
    CDestructible* reference = mUseSecondaryTarget ? GetCurrentTarget(craft) : craft;
    if (!reference) return false;
    for (CCraft* candidate : crafts->GetCrafts()) {
        if (candidate == reference) continue;
        if (!AreOpponentAffiliations(candidate->GetAffiliation(), reference->GetAffiliation())) continue;
        if (MustTargetReference() && GetCurrentTarget(candidate) != reference) continue;
        if (!craft->IsTargetAllowed(candidate)) continue;
        if (!(SquaredDistance(candidate, reference) < mRangeSquared)) continue;
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CGameObject* object = db ? db->FindObjectByName(candidate->GetFullName()) : nullptr;
        state->mpSecondaryTarget =
            object && object->IsKindOf(CDestructible::kClassID) ? static_cast<CDestructible*>(object) : nullptr;
        return true;
    }
    return false;
}
