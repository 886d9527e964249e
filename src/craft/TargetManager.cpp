#include "craft/TargetManager.h"

#include <cmath>
#include <new>
#include <vector>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/KeptList.h"
#include "core/Random.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "craft/Targeter.h"
#include "god/LinkEdits.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Component.h"
#include "weapons/Destructible.h"
#include "weapons/TargetEntryWalk.h"

namespace {

// The lists are kept friendly, hostile, neutral, unknown.
int ListIndex(uint8_t affiliation)
{
    switch (affiliation) {
    case kAffiliationFriendly: return 0;
    case kAffiliationHostile: return 1;
    case kAffiliationNeutral: return 2;
    case kAffiliationUnknown: return 3;
    default: return -1;
    }
}

constexpr uint8_t kListOrder[4] = {kAffiliationFriendly, kAffiliationHostile, kAffiliationNeutral,
                                   kAffiliationUnknown};

// The node's world position, brought up to date.
CVector3 PositionOf(CActor* actor)
{
    CSGNode* node = actor->GetNode();
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

float DistanceSquared(const CVector3& a, const CVector3& b) { return CVector3::LengthSquared(a - b); }

const uint32_t kAutoTargetHash = SecondaryHashString("autotarget");
const uint32_t kManualTargetHash = SecondaryHashString("manualtarget");
const uint32_t kAffiliationHash = SecondaryHashString("affiliation");

}  // namespace

CTargetManager::CTargetManager() : CTargetChangeSource(true)
{
    mEntries.reserve(350);
    mTellStack.reserve(kTellStackReserve);
}

CTargetManager::~CTargetManager()
{
    for (SList& list : maLists) {
        for (STargetEntry* entry = list.pHead; entry;) {
            STargetEntry* next = entry->pNext;
            FreeEntry(entry);
            entry = next;
        }
        list = SList{};
    }
    mEntries.clear();
    // Only objects that still exist are told; those the database let go of
    // without a word are known by their Net IDs no longer resolving to them.
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        for (const auto& [object, netID] : mSubscribed)
            if (database->FindObjectMadeHere(netID) == object) object->CAttributeChangeSource::RemoveSink(this);
    mSubscribed.clear();
    CTargeter::ForgetTargetManager(this);
}

// --- Bookkeeping ---

CTargetManager::SList* CTargetManager::ListOf(uint8_t affiliation)
{
    const int index = ListIndex(affiliation);
    return index < 0 ? nullptr : &maLists[index];
}

const CTargetManager::SList* CTargetManager::ListOf(uint8_t affiliation) const
{
    const int index = ListIndex(affiliation);
    return index < 0 ? nullptr : &maLists[index];
}

void CTargetManager::Link(STargetEntry* entry, uint8_t affiliation)
{
    SList* list = ListOf(affiliation);
    entry->ucAffiliation = affiliation;
    entry->pNext = nullptr;
    entry->pPrev = list->pTail;
    if (list->pTail)
        list->pTail->pNext = entry;
    else
        list->pHead = entry;
    list->pTail = entry;
}

void CTargetManager::Unlink(STargetEntry* entry)
{
    SList* list = ListOf(entry->ucAffiliation);
    if (entry->pPrev)
        entry->pPrev->pNext = entry->pNext;
    else
        list->pHead = entry->pNext;
    if (entry->pNext)
        entry->pNext->pPrev = entry->pPrev;
    else
        list->pTail = entry->pPrev;
    entry->pPrev = entry->pNext = nullptr;
}

int32_t CTargetManager::AddEntry(CDestructible* object, uint8_t affiliation)
{
    if (!object || !IsTargetableAffiliation(affiliation) || mEntries.count(object)) return 1;
    auto* entry = new (std::nothrow) STargetEntry();
    if (!entry) return 1;
    entry->pObject = object;
    entry->targeters.ReserveFirst();
    Link(entry, affiliation);
    mEntries.emplace(object, entry);
    return 0;
}

void CTargetManager::SendTargetingEvent(STargetEntry* entry, uint8_t kind, uint8_t affiliation)
{
    // Over a copy: a targeter leaves the set while it is told.
    WalkOverStackCopy(mTellStack, entry->targeters, [&](CTargetingSink* targeter) {
        CTargetingEvent event;
        event.pEntry = entry;
        event.ucKind = kind;
        event.ucAffiliation = affiliation;
        targeter->HandleEvent(event, nullptr);
    });
}

void CTargetManager::FreeEntry(STargetEntry* entry)
{
    // A targeter that still names the entry loses it: it is about to go.
    for (CTargetingSink* sink : entry->targeters)
        if (auto* targeter = dynamic_cast<CTargeter*>(sink); targeter && targeter->GetCurrentEntry() == entry)
            targeter->SetCurrentEntry(nullptr);
    // Counted even when no targeter named it: a frame may keep its object.
    CLinkEdits::Note();
    delete entry;
}

int32_t CTargetManager::RemoveEntry(CGameObject* object, uint8_t)
{
    auto found = mEntries.find(object);
    if (found == mEntries.end()) return 1;
    STargetEntry* entry = found->second;
    mEntries.erase(found);
    Unlink(entry);
    SendTargetingEvent(entry, CTargetingEvent::kLeftLists, kAffiliationUnaffiliated);
    FreeEntry(entry);
    return 0;
}

int32_t CTargetManager::RemoveTarget(CGameObject* object)
{
    return object ? RemoveEntry(object, object->GetAffiliation()) : 1;
}

STargetEntry* CTargetManager::FindEntry(const CGameObject* object) const
{
    auto found = mEntries.find(object);
    return found == mEntries.end() ? nullptr : found->second;
}

bool CTargetManager::FindEntryAffiliation(const CGameObject* object, uint8_t& affiliation) const
{
    for (uint8_t listed : kListOrder)
        for (STargetEntry* entry = ListOf(listed)->pHead; entry; entry = entry->pNext)
            if (entry->pObject == object) {
                affiliation = listed;
                return true;
            }
    return false;
}

STargetEntry* CTargetManager::GetListHead(uint8_t affiliation) const
{
    const SList* list = ListOf(affiliation);
    return list ? list->pHead : nullptr;
}

STargetEntry* CTargetManager::GetListTail(uint8_t affiliation) const
{
    const SList* list = ListOf(affiliation);
    return list ? list->pTail : nullptr;
}

STargetEntry* CTargetManager::GetFirstEntryFrom(uint8_t affiliation) const
{
    for (int step = 1; step <= 4; ++step) {
        const auto next = static_cast<uint8_t>((affiliation + step - 1) % 4 + 1);
        if (STargetEntry* head = GetListHead(next)) return head;
    }
    return nullptr;
}

STargetEntry* CTargetManager::GetLastEntryFrom(uint8_t affiliation) const
{
    for (int step = 1; step <= 4; ++step) {
        const auto previous = static_cast<uint8_t>((affiliation + 7 - step) % 4 + 1);
        if (STargetEntry* tail = GetListTail(previous)) return tail;
    }
    return nullptr;
}

void CTargetManager::ChangeAffiliation(CGameObject* object)
{
    if (!object) return;
    const uint8_t affiliation = object->GetAffiliation();
    auto found = mEntries.find(object);
    if (found == mEntries.end()) {
        // Only a selectable object is listed, as when it joined.
        auto* destructible = dynamic_cast<CDestructible*>(object);
        if (destructible && (destructible->GetTargetFlags() & CDestructible::kTargetAuto))
            AddEntry(destructible, affiliation);
        return;
    }
    STargetEntry* entry = found->second;
    Unlink(entry);
    if (!IsTargetableAffiliation(affiliation)) {
        mEntries.erase(found);
        SendTargetingEvent(entry, CTargetingEvent::kLeftAffiliations, affiliation);
        FreeEntry(entry);
        return;
    }
    Link(entry, affiliation);
    SendTargetingEvent(entry, CTargetingEvent::kMovedList, affiliation);
}

void CTargetManager::Subscribe(CGameObject* object)
{
    if (mSubscribed.emplace(object, object->GetNetID()).second) object->CAttributeChangeSource::AddSink(this);
}

void CTargetManager::AddComponentTarget(CComponent* component)
{
    if (!component) return;
    Subscribe(component);
    if (component->GetTargetFlags() != 0 && IsTargetableAffiliation(component->GetAffiliation()))
        AddEntry(component, component->GetAffiliation());
}

CCollisionTask* CTargetManager::GetCollisionTask()
{
    if (!mpCollisionTask) mpCollisionTask = FindNamedObject<CCollisionTask>("CollisionTask");
    return mpCollisionTask;
}

// --- Moving a targeter between entries ---

void CTargetManager::NotifyTargetChange(CTargeter* targeter, STargetEntry* entry)
{
    CTargetChangeEvent event;
    event.pTargeter = targeter;
    event.pTarget = entry ? entry->pObject : nullptr;
    SendEvent(event);
    targeter->HandleTargetChangeEvent(event, this);
}

void CTargetManager::MoveTargeter(CTargeter* targeter, STargetEntry* to, bool announce)
{
    if (STargetEntry* old = targeter->GetCurrentEntry()) old->targeters.erase(targeter);
    if (to) to->targeters.insert(targeter);
    // The handlers see the old entry as current and the new target in the
    // event.
    if (announce) NotifyTargetChange(targeter, to);
    targeter->SetCurrentEntry(to);
}

STargetEntry* CTargetManager::ChangeTarget(CTargeter* targeter, STargetEntry* to)
{
    MoveTargeter(targeter, to, to != targeter->GetCurrentEntry());
    return to;
}

void CTargetManager::ClearTarget(CTargeter* targeter) { MoveTargeter(targeter, nullptr, true); }

// --- Tests ---

bool CTargetManager::IsWithinComponentDistance(CTargeter* targeter, CGameObject* object, bool boresight)
{
    CActor* own = targeter->GetDestructible();
    if (!own) return false;
    CGameObject* root = object;
    while (CGameObject* parent = root->GetParent()) root = parent;
    auto* destructible = dynamic_cast<CDestructible*>(root);
    if (!destructible) return true;
    // The root stores the square of the distance it was given.
    const float limit = boresight ? destructible->GetComponentBoresightTargetDistanceSq()
                                  : destructible->GetComponentCycleTargetDistanceSq();
    if (limit == 0.0f) return true;
    return DistanceSquared(PositionOf(own), PositionOf(destructible)) < limit;
}

bool CTargetManager::IsWithinTargetDistance(CTargeter* targeter, CGameObject* object)
{
    return IsWithinComponentDistance(targeter, object, false);
}

bool CTargetManager::IsWithinBoresightDistance(CTargeter* targeter, CGameObject* object)
{
    return IsWithinComponentDistance(targeter, object, true);
}

CTargetManager::SChooser CTargetManager::MakeChooser(CTargeter* targeter, bool boresight)
{
    SChooser chooser;
    chooser.pTargeter = targeter;
    chooser.pOwn = targeter->GetDestructible();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    chooser.bOwnIsPlayer = chooser.pOwn && database && database->IsPlayer(chooser.pOwn);
    chooser.bBoresight = boresight;
    return chooser;
}

bool CTargetManager::IsEligible(const STargetEntry* entry, const SChooser& chooser)
{
    CDestructible* object = entry->pObject;
    if (object == chooser.pOwn) return false;
    const uint8_t flags = object->GetTargetFlags();
    if (!(flags & CDestructible::kTargetAuto)) return false;
    if ((flags & CDestructible::kTargetAIOnly) && chooser.bOwnIsPlayer) return false;
    if (!chooser.pTargeter->IsTargetAllowed(object)) return false;
    if (object->GetParent()) return IsWithinComponentDistance(chooser.pTargeter, object, chooser.bBoresight);
    return true;
}

bool CTargetManager::IsEligible(const STargetEntry* entry, CTargeter* targeter, bool boresight)
{
    return IsEligible(entry, MakeChooser(targeter, boresight));
}

bool CTargetManager::TestBoresightCandidate(CActor* object, CTargeter* shooter, float& bestAngle, float& distance)
{
    if (!object || !shooter) return false;
    return TestBoresightCandidate(object, shooter->GetPosition(), shooter->GetForwardDirection(), bestAngle, distance);
}

bool CTargetManager::TestBoresightCandidate(CActor* object, const CVector3& eye, const CVector3& forward,
                                            float& bestAngle, float& distance)
{
    const float limit = LimitFor(distance);
    // The distance between the two world positions, as the shooter's own
    // distance query answers it.
    const CVector3 toward = PositionOf(object) - eye;
    const float d = std::sqrt(CVector3::LengthSquared(toward));
    if (limit != 0.0f && d > limit) return false;
    distance = d;
    if (CVector3::Dot(forward, toward) <= 0.0f) return false;
    const CVector3 cross = CVector3::Cross(toward, forward);
    const float angle = std::fabs(FastAtan2(std::sqrt(CVector3::LengthSquared(cross)), d));
    if (!(angle < bestAngle)) return false;
    bestAngle = angle;
    return true;
}

STargetEntry* CTargetManager::FindBoresightEntry(STargetEntry* start, CTargeter* targeter, float& bestAngle,
                                                 bool lineOfSight, float distance)
{
    if (!start) return nullptr;
    const SChooser chooser = MakeChooser(targeter, true);
    const CVector3 eye = targeter->GetPosition();
    const CVector3 forward = targeter->GetForwardDirection();
    STargetEntry* result = nullptr;
    float kept = 0.0f;
    for (STargetEntry* entry = start; entry; entry = entry->pNext) {
        if (!IsEligible(entry, chooser)) continue;
        if (!TestBoresightCandidate(entry->pObject, eye, forward, bestAngle, distance)) continue;
        if (lineOfSight) {
            CCollisionTask* task = GetCollisionTask();
            const CBoundingSphere sphere = entry->pObject->GetBoundingSphere();
            // The task answers 1 for a clear segment.
            if (task && task->IsSegmentBlocked(eye, sphere.GetCentre(), false) == 0) continue;
        }
        if (!result || distance < kept) {
            result = entry;
            kept = distance;
        }
    }
    return result;
}

// --- Selection ---

STargetEntry* CTargetManager::SelectObject(CGameObject* object, CTargeter* targeter)
{
    return ChangeTarget(targeter, FindEntry(object));
}

STargetEntry* CTargetManager::SelectFirstInList(uint8_t affiliation, CTargeter* targeter)
{
    STargetEntry* head = GetListHead(affiliation);
    if (!head || IsEligible(head, targeter)) return ChangeTarget(targeter, head);
    return FindNextTargetEntryOfAffiliation(head, targeter, affiliation);
}

STargetEntry* CTargetManager::SelectFirstAny(CTargeter* targeter)
{
    const SChooser chooser = MakeChooser(targeter, false);
    for (uint8_t affiliation : kListOrder)
        for (STargetEntry* entry = GetListHead(affiliation); entry; entry = entry->pNext)
            if (IsEligible(entry, chooser)) return ChangeTarget(targeter, entry);
    return ChangeTarget(targeter, nullptr);
}

STargetEntry* CTargetManager::SelectFirstOpponent(CTargeter* targeter)
{
    switch (targeter->GetAffiliation()) {
    case kAffiliationHostile: return SelectFirstInList(kAffiliationFriendly, targeter);
    case kAffiliationFriendly: return SelectFirstInList(kAffiliationHostile, targeter);
    default: ClearTarget(targeter); return nullptr;
    }
}

STargetEntry* CTargetManager::SelectFirstOfOwnSide(CTargeter* targeter)
{
    const uint8_t own = targeter->GetAffiliation();
    if (own == kAffiliationFriendly || own == kAffiliationHostile) return SelectFirstInList(own, targeter);
    ClearTarget(targeter);
    return nullptr;
}

STargetEntry* CTargetManager::FindNearestInList(uint8_t affiliation, CTargeter* targeter, float maxDistance)
{
    const float limit = LimitFor(maxDistance);
    const CVector3 from = targeter->GetPosition();
    const SChooser chooser = MakeChooser(targeter, false);
    STargetEntry* best = nullptr;
    float bestDistance = 0.0f;
    for (STargetEntry* entry = GetListHead(affiliation); entry; entry = entry->pNext) {
        if (!IsEligible(entry, chooser)) continue;
        const float d = DistanceSquared(PositionOf(entry->pObject), from);
        if (!best || d < bestDistance) {
            best = entry;
            bestDistance = d;
        }
    }
    if (best && limit != 0.0f && bestDistance > limit * limit) best = nullptr;
    return ChangeTarget(targeter, best);
}

STargetEntry* CTargetManager::FindNearestEntry(CGameObject* reference, uint8_t affiliation, CTargeter* targeter,
                                               float maxDistance)
{
    const float limit = LimitFor(maxDistance);
    const CVector3 from = targeter->GetPosition();
    float beyond = 0.0f;
    if (auto* actor = dynamic_cast<CActor*>(reference)) beyond = DistanceSquared(PositionOf(actor), from);
    const SChooser chooser = MakeChooser(targeter, false);
    STargetEntry* best = nullptr;
    float bestDistance = 0.0f;
    for (STargetEntry* entry = GetListHead(affiliation); entry; entry = entry->pNext) {
        if (entry->pObject == reference || !IsEligible(entry, chooser)) continue;
        const float d = DistanceSquared(PositionOf(entry->pObject), from);
        if (!(d > beyond)) continue;
        if (!best || d < bestDistance) {
            best = entry;
            bestDistance = d;
        }
    }
    if (!best || (limit != 0.0f && bestDistance > limit * limit))
        return FindNearestInList(affiliation, targeter, maxDistance);
    return ChangeTarget(targeter, best);
}

STargetEntry* CTargetManager::FindRandomInList(uint8_t affiliation, CTargeter* targeter, float maxDistance)
{
    const float limit = LimitFor(maxDistance);
    const CVector3 from = targeter->GetPosition();
    const SChooser chooser = MakeChooser(targeter, false);
    std::vector<STargetEntry*> candidates;
    for (STargetEntry* entry = GetListHead(affiliation); entry; entry = entry->pNext) {
        if (!IsEligible(entry, chooser)) continue;
        if (limit != 0.0f && DistanceSquared(PositionOf(entry->pObject), from) > limit * limit) continue;
        candidates.push_back(entry);
    }
    STargetEntry* chosen = nullptr;
    if (!candidates.empty()) {
        CRandom* random = FindNamedObject<CRandom>("Random");
        const uint32_t index = random ? random->Next() % static_cast<uint32_t>(candidates.size()) : 0;
        chosen = candidates[index];
    }
    return ChangeTarget(targeter, chosen);
}

STargetEntry* CTargetManager::SelectBoresightTarget(CTargeter* targeter, bool clearWhenNone, bool lineOfSight,
                                                    float startAngle, float distance)
{
    STargetEntry* best = nullptr;
    float bestAngle = startAngle;
    for (uint8_t affiliation = kAffiliationUnknown; affiliation <= kAffiliationNeutral; ++affiliation) {
        float angle = startAngle;
        STargetEntry* found = FindBoresightEntry(GetListHead(affiliation), targeter, angle, lineOfSight, distance);
        if (found && angle < bestAngle) {
            best = found;
            bestAngle = angle;
        }
    }
    if (best || clearWhenNone) return ChangeTarget(targeter, best);
    return nullptr;
}

STargetEntry* CTargetManager::SelectBoresightInList(uint8_t affiliation, CTargeter* targeter, bool clearWhenNone,
                                                    float startAngle, float distance)
{
    float angle = startAngle;
    STargetEntry* found = FindBoresightEntry(GetListHead(affiliation), targeter, angle, true, distance);
    if (found || clearWhenNone) return ChangeTarget(targeter, found);
    return nullptr;
}

// --- Events ---

bool CTargetManager::HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType*)
{
    auto* object = dynamic_cast<CDestructible*>(event.pObject);
    if (!object) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (object->GetParent()) return true;
        Subscribe(object);
        if ((object->GetTargetFlags() & CDestructible::kTargetAuto) &&
            IsTargetableAffiliation(object->GetAffiliation()))
            AddEntry(object, object->GetAffiliation());
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // Whatever its place in a tree, a destroyed object leaves the lists
        // and is no longer heard.
        RemoveEntry(object, object->GetAffiliation());
        if (mSubscribed.erase(object)) object->CAttributeChangeSource::RemoveSink(this);
    }
    return true;
}

bool CTargetManager::HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType*)
{
    CDestructible* killed = event.mpKilled;
    if (killed && !killed->GetParent()) RemoveEntry(killed, killed->GetAffiliation());
    return true;
}

bool CTargetManager::HandleEvent(CAttributeChangeEvent& event, CEventSink<CAttributeChangeEvent>::SourceType*)
{
    CGameObject* object = event.pObject;
    if (!object) return true;
    const uint32_t hash = SecondaryHashString(event.name);
    if (hash == kAutoTargetHash || hash == kManualTargetHash) {
        auto* destructible = dynamic_cast<CDestructible*>(object);
        if (!destructible) return true;
        if (!(destructible->GetTargetFlags() & CDestructible::kTargetAuto))
            RemoveEntry(destructible, destructible->GetAffiliation());
        else if (!IsListed(destructible))
            AddEntry(destructible, destructible->GetAffiliation());
    } else if (hash == kAffiliationHash) {
        ChangeAffiliation(object);
    }
    return true;
}
