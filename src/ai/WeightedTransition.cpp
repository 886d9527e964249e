#include "ai/WeightedTransition.h"

#include <cstdlib>

#include "ai/Thinker.h"
#include "god/AbsGameObjectDB.h"

bool CWeightedTransition::Test(CBrainState*) { return true; }

CThinker* CWeightedTransition::GetTargetThinker()
{
    if (mTargets.empty()) return nullptr;
    float r = static_cast<float>(std::rand() / 2147483648.0);
    for (const STarget& target : mTargets) {
        if (r < target.weight) return target.pThinker;
        r -= target.weight;
    }
    return nullptr;
}

void CWeightedTransition::AddTarget(const std::string& fullName, float weight)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CThinker* thinker = db ? dynamic_cast<CThinker*>(db->FindObjectByName(fullName)) : nullptr;
    mTargets.push_back({weight, thinker});
}
