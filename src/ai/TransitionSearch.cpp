#include "ai/TransitionSearch.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

void CSearchBands::Copy(const std::vector<CCondition*>& list)
{
    mEdits = CCondition::GetBandEdits();
    if (list.size() > kHeld) {
        mMore.resize(list.size());
        mHeldSize = kInMore;
    } else {
        mHeldSize = static_cast<uint8_t>(list.size());
    }
    SSearchBand* bands = list.size() <= kHeld ? mHeld : mMore.data();
    mbBandsAlone = true;
    for (size_t i = 0; i < list.size(); ++i) {
        bands[i] = list[i]->GetSearchBand();
        if (bands[i].test == CCondition::kOwnTest) mbBandsAlone = false;
    }
}

[[gnu::always_inline]] inline bool CTransitionSearch::ReadDistances()
{
    if (!mbRead) {
        CVector3 offset;
        mbHasOffset = GetReachTargetOffset(mpState, offset);
        if (mbHasOffset) mDistances = CWithinRangeCondition::SSquaredDistances(offset);
        mbRead = true;
    }
    return mbHasOffset;
}

// Inline in the searches: a band costs a few instructions, a call more.
[[gnu::always_inline]] inline bool CTransitionSearch::Test(CCondition* condition)
{
    const uint8_t band = condition->GetSearchTest();
    if (band == CCondition::kOwnTest) {
        const bool answer = condition->Test(mpState);
        mbRead = false;
        return answer;
    }
    return ReadDistances() && static_cast<CWithinRangeCondition*>(condition)->TestBand(band, mDistances);
}

CThinker* CTransitionSearch::TargetOf(CCondition* condition)
{
    if (condition->GetSearchTest() != CCondition::kOwnTest) return BandTarget(condition);
    CThinker* target = condition->GetTargetThinker();
    mbRead = false;
    return target;
}

CCondition* CTransitionSearch::FindFirst(const std::vector<CCondition*>& list, bool answer)
{
    for (CCondition* condition : list) {
        if (Test(condition) == answer) return condition;
    }
    return nullptr;
}

CCondition* CTransitionSearch::FindFirstFiring(CSearchBands& bands, const std::vector<CCondition*>& list)
{
    if (!bands.IsCurrent()) bands.Copy(list);
    const SSearchBand* band = bands.Data();
    size_t count = bands.Size();
    for (size_t i = 0; i < count; ++i) {
        if (band[i].test == CCondition::kOwnTest) {
            CCondition* condition = list[i];
            const bool fires = condition->Test(mpState);
            mbRead = false;
            if (fires) return condition;
            if (!bands.IsCurrent()) bands.Copy(list);
            band = bands.Data();
            count = bands.Size();
            continue;
        }
        if (ReadDistances() && CWithinRangeCondition::BandHolds(band[i], mDistances)) return list[i];
    }
    return nullptr;
}

CCondition* CTransitionSearch::FindFirstBand(const CSearchBands& bands, const std::vector<CCondition*>& list,
                                             CBrainState* state)
{
    CVector3 offset;
    if (!GetReachTargetOffset(state, offset)) return nullptr;
    const CWithinRangeCondition::SSquaredDistances distances(offset);
    const SSearchBand* band = bands.Data();
    const size_t count = bands.Size();
    for (size_t i = 0; i < count; ++i) {
        if (CWithinRangeCondition::BandHolds(band[i], distances)) return list[i];
    }
    return nullptr;
}

CThinker* CTransitionSearch::FindFirstTarget(const std::vector<CCondition*>& list)
{
    for (CCondition* condition : list) {
        if (!Test(condition)) continue;
        if (CThinker* target = TargetOf(condition)) return target;
    }
    return nullptr;
}
