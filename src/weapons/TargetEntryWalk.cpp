#include "weapons/TargetEntryWalk.h"

#include "craft/Targeter.h"
#include "weapons/Destructible.h"

namespace {

bool IsCandidate(CTargetManager& manager, STargetEntry* entry, CTargeter* targeter)
{
    return !entry->pObject->IsHidden() && manager.IsEligible(entry, targeter);
}

// Steps from the start with the step function until a candidate, or none
// once the start itself has been tested; then the targeter's bookkeeping.
template <class Step>
STargetEntry* Walk(STargetEntry* entry, CTargeter* targeter, STargetEntry* start, Step step)
{
    CTargetManager* manager = CTargeter::GetTargetManager();
    if (!manager || !entry || !targeter) return nullptr;
    RemoveTargeterFromEntry(entry, targeter);
    STargetEntry* result = nullptr;
    for (STargetEntry* cursor = start;;) {
        cursor = step(cursor);
        if (!cursor) break;
        if (IsCandidate(*manager, cursor, targeter)) {
            result = cursor;
            break;
        }
        if (cursor == start) break;
    }
    manager->MoveTargeter(targeter, result, result != entry);
    return result;
}

STargetEntry* WalkAffiliation(STargetEntry* entry, CTargeter* targeter, uint8_t affiliation, bool forward)
{
    CTargetManager* manager = CTargeter::GetTargetManager();
    if (!manager || !entry) return nullptr;
    STargetEntry* start = entry->ucAffiliation == affiliation
                              ? entry
                              : (forward ? manager->GetListHead(affiliation) : manager->GetListTail(affiliation));
    return Walk(entry, targeter, start, [manager, affiliation, forward](STargetEntry* cursor) {
        STargetEntry* step = cursor ? (forward ? cursor->pNext : cursor->pPrev) : nullptr;
        if (step) return step;
        return forward ? manager->GetListHead(affiliation) : manager->GetListTail(affiliation);
    });
}

STargetEntry* WalkKind(STargetEntry* entry, uint8_t kind, CTargeter* targeter, bool forward)
{
    if (CTargetManager::IsTargetableAffiliation(kind)) return WalkAffiliation(entry, targeter, kind, forward);
    if (CTargetManager* manager = CTargeter::GetTargetManager()) manager->ClearTarget(targeter);
    return nullptr;
}

}  // namespace

STargetEntry* FindNextTargetEntry(STargetEntry* entry, CTargeter* targeter)
{
    CTargetManager* manager = CTargeter::GetTargetManager();
    return Walk(entry, targeter, entry, [manager](STargetEntry* cursor) {
        return cursor->pNext ? cursor->pNext : manager->GetFirstEntryFrom(cursor->ucAffiliation);
    });
}

STargetEntry* FindPrevTargetEntry(STargetEntry* entry, CTargeter* targeter)
{
    CTargetManager* manager = CTargeter::GetTargetManager();
    return Walk(entry, targeter, entry, [manager](STargetEntry* cursor) {
        return cursor->pPrev ? cursor->pPrev : manager->GetLastEntryFrom(cursor->ucAffiliation);
    });
}

STargetEntry* FindNextTargetEntryOfAffiliation(STargetEntry* entry, CTargeter* targeter, uint8_t affiliation)
{
    return WalkAffiliation(entry, targeter, affiliation, true);
}

STargetEntry* FindPrevTargetEntryOfAffiliation(STargetEntry* entry, CTargeter* targeter, uint8_t affiliation)
{
    return WalkAffiliation(entry, targeter, affiliation, false);
}

STargetEntry* FindNextTargetEntryOfKind(STargetEntry* entry, uint8_t kind, CTargeter* targeter)
{
    return WalkKind(entry, kind, targeter, true);
}

STargetEntry* FindPrevTargetEntryOfKind(STargetEntry* entry, uint8_t kind, CTargeter* targeter)
{
    return WalkKind(entry, kind, targeter, false);
}

STargetEntry* FindNearestOpponentTargetEntry(STargetEntry* entry, CTargeter* targeter, float distance)
{
    CTargetManager* manager = CTargeter::GetTargetManager();
    if (!manager || !entry || !targeter) return nullptr;
    RemoveTargeterFromEntry(entry, targeter);
    const uint8_t own = targeter->GetAffiliation();
    if (own != kAffiliationHostile && own != kAffiliationFriendly) {
        manager->MoveTargeter(targeter, nullptr, true);
        return nullptr;
    }
    const uint8_t opposing = own == kAffiliationHostile ? kAffiliationFriendly : kAffiliationHostile;
    // The search moves the targeter and announces a change itself.
    return manager->FindNearestEntry(entry->pObject, opposing, targeter, distance);
}

void AddTargeterToEntry(STargetEntry* entry, CTargetingSink* targeter)
{
    if (entry && targeter) entry->targeters.insert(targeter);
}

void RemoveTargeterFromEntry(STargetEntry* entry, CTargetingSink* targeter)
{
    if (entry && targeter) entry->targeters.erase(targeter);
}
