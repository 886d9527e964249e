#pragma once
// The target manager keeps every targetable object of the mission in one of
// four lists, one per targetable affiliation (unknown, friendly, hostile,
// neutral), and answers the targeting queries of crafts, turrets, AI and
// weapons: the first eligible target of a list, the nearest or a random one
// within a distance, the one nearest to a boresight, a named object. It owns
// the list entries; each entry knows the targeters whose current target it
// is, and the manager keeps that set and each targeter's current entry in
// step. Every change of a targeter's target goes to the manager's sinks and
// then to the targeter itself. Registered as "TargetMgr".
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "craft/TargetingEvents.h"
#include "geometry/math/Vector3.h"
#include "core/ZOVObject.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "weapons/ExplosionEvents.h"

class CActor;
class CCollisionTask;
class CDestructible;
class CComponent;

// The targeters of one entry, in address order, each once. A sorted vector
// rather than a node-based set: targeters join and leave entries every frame,
// and the vector keeps its storage between them.
class CTargeterSet {
public:
    using const_iterator = std::vector<CTargetingSink*>::const_iterator;

    // Makes the room the first insertion would make: an entry gets it as it
    // is added (the mission's load), not as play first targets it.
    void ReserveFirst()
    {
        if (mItems.capacity() == 0) mItems.reserve(kFirstCapacity);
    }
    // False when the targeter is in the set already.
    bool insert(CTargetingSink* targeter)
    {
        // Room for a few at once: most entries gather several targeters.
        if (mItems.capacity() == 0) mItems.reserve(kFirstCapacity);
        auto at = std::lower_bound(mItems.begin(), mItems.end(), targeter, std::less<CTargetingSink*>());
        if (at != mItems.end() && *at == targeter) return false;
        mItems.insert(at, targeter);
        return true;
    }
    // How many left the set: 0 or 1.
    size_t erase(CTargetingSink* targeter)
    {
        auto at = std::lower_bound(mItems.begin(), mItems.end(), targeter, std::less<CTargetingSink*>());
        if (at == mItems.end() || *at != targeter) return 0;
        mItems.erase(at);
        return 1;
    }
    size_t count(CTargetingSink* targeter) const
    {
        return std::binary_search(mItems.begin(), mItems.end(), targeter, std::less<CTargetingSink*>()) ? 1 : 0;
    }
    bool empty() const { return mItems.empty(); }
    size_t size() const { return mItems.size(); }
    const_iterator begin() const { return mItems.begin(); }
    const_iterator end() const { return mItems.end(); }

private:
    static constexpr size_t kFirstCapacity = 8;
    std::vector<CTargetingSink*> mItems;
};

// One listed object. The manager owns it; the walks step along pPrev/pNext.
struct STargetEntry {
    CDestructible* pObject = nullptr;
    STargetEntry* pPrev = nullptr;
    STargetEntry* pNext = nullptr;
    uint8_t ucAffiliation = 0;  // the list the entry is in
    CTargeterSet targeters;     // whose current target this is
};

class CTargetManager : public CZOVObject,
                       public CTargetChangeSource,
                       public CEventSink<CGOBLifecycleEvent>,
                       public CEventSink<CAttributeChangeEvent>,
                       public CEventSink<CObjectKilledEvent> {
public:
    static constexpr uint32_t kClassID = 16023;
    // Room of the stack of targeters told of a change (those of a few
    // entries at once).
    static constexpr size_t kTellStackReserve = 64;

    CTargetManager();
    // Frees every entry (its targeters lose it); stops listening to the
    // objects it listens to.
    ~CTargetManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // Only affiliations 1 to 4 have a list.
    static bool IsTargetableAffiliation(uint8_t affiliation) { return affiliation >= 1 && affiliation <= 4; }

    // --- Bookkeeping ---
    // A new entry at the tail of the affiliation's list. 0; 1 when the
    // affiliation has no list, the object is listed already or no entry
    // could be made.
    int32_t AddEntry(CDestructible* object, uint8_t affiliation);
    // Tells the entry's targeters it leaves the lists, then frees it. 1 when
    // the object is not listed, else 0. The entry is taken out of its list
    // before its targeters are told, so no query can hand it out again.
    int32_t RemoveEntry(CGameObject* object, uint8_t affiliation);
    int32_t RemoveTarget(CGameObject* object);
    STargetEntry* FindEntry(const CGameObject* object) const;
    // Searches the friendly, hostile, neutral and unknown lists in turn.
    bool FindEntryAffiliation(const CGameObject* object, uint8_t& affiliation) const;
    bool IsListed(const CGameObject* object) const { return FindEntry(object) != nullptr; }
    size_t GetEntryCount() const { return mEntries.size(); }
    STargetEntry* GetListHead(uint8_t affiliation) const;
    STargetEntry* GetListTail(uint8_t affiliation) const;
    // The head of the first non-empty list after the affiliation in the
    // cycle 1, 2, 3, 4, 1, the affiliation's own list last; 0 when all are
    // empty. GetLastEntryFrom goes the other way and answers a tail.
    STargetEntry* GetFirstEntryFrom(uint8_t affiliation) const;
    STargetEntry* GetLastEntryFrom(uint8_t affiliation) const;
    // Moves the object's entry to the list of its affiliation now, or frees
    // it when that is not targetable; an unlisted object of a targetable
    // affiliation is listed.
    void ChangeAffiliation(CGameObject* object);
    // Listens to the component's attribute changes and lists it when it has
    // target flags and a targetable affiliation.
    void AddComponentTarget(CComponent* component);
    CCollisionTask* GetCollisionTask();

    float GetMaxTargetDistance() const { return mfMaxTargetDistance; }
    void SetMaxTargetDistance(float distance) { mfMaxTargetDistance = distance; }

    // --- Selection ---
    // Each returns the chosen entry or 0 and makes it the targeter's current
    // entry, announcing the change when there is one.
    STargetEntry* SelectObject(CGameObject* object, CTargeter* targeter);
    STargetEntry* SelectFirstInList(uint8_t affiliation, CTargeter* targeter);
    STargetEntry* SelectFirstAny(CTargeter* targeter);
    // Friendly for a hostile targeter and hostile for a friendly one; any
    // other targeter loses its target.
    STargetEntry* SelectFirstOpponent(CTargeter* targeter);
    STargetEntry* SelectFirstOfOwnSide(CTargeter* targeter);
    // The nearest eligible entry; the manager's maximum distance, when not
    // 0, overrides the given one; no limit when both are 0.
    STargetEntry* FindNearestInList(uint8_t affiliation, CTargeter* targeter, float maxDistance);
    // The nearest eligible entry farther from the targeter than the
    // reference object (none: any), else the nearest one.
    STargetEntry* FindNearestEntry(CGameObject* reference, uint8_t affiliation, CTargeter* targeter,
                                   float maxDistance);
    STargetEntry* FindRandomInList(uint8_t affiliation, CTargeter* targeter, float maxDistance);
    // Over all lists (or one): the candidate nearest to the targeter's
    // forward axis within the starting angle. Nothing found keeps the
    // current target unless clearWhenNone is set.
    STargetEntry* SelectBoresightTarget(CTargeter* targeter, bool clearWhenNone, bool lineOfSight, float startAngle,
                                        float distance);
    STargetEntry* SelectBoresightInList(uint8_t affiliation, CTargeter* targeter, bool clearWhenNone,
                                        float startAngle, float distance);

    // --- Tests ---
    // Whether the targeter may select the entry: not its own object, target
    // flag "autotarget", allowed by its filters, not an AI-only target of a
    // player, and for a component within its root's cycle (or boresight)
    // distance.
    bool IsEligible(const STargetEntry* entry, CTargeter* targeter, bool boresight = false);
    bool IsWithinTargetDistance(CTargeter* targeter, CGameObject* object);
    bool IsWithinBoresightDistance(CTargeter* targeter, CGameObject* object);
    // In front of the shooter, within the limit distance (the manager's, else
    // the in/out one, which becomes the candidate's distance) and nearer to
    // the forward axis than bestAngle, which it then lowers.
    bool TestBoresightCandidate(CActor* object, CTargeter* shooter, float& bestAngle, float& distance);
    STargetEntry* FindBoresightEntry(STargetEntry* start, CTargeter* targeter, float& bestAngle, bool lineOfSight,
                                     float distance);
    // {targeter, the entry's object or null} to the sinks, then to the
    // targeter's own handler.
    void NotifyTargetChange(CTargeter* targeter, STargetEntry* entry);

    // --- The targeter's entry, kept in step with the entries' sets ---
    // Leaves the current entry's set, joins the new one's, announces when
    // asked, then makes it current.
    void MoveTargeter(CTargeter* targeter, STargetEntry* to, bool announce);
    // MoveTargeter announcing only a real change.
    STargetEntry* ChangeTarget(CTargeter* targeter, STargetEntry* to);
    // Drops the current target and announces a null target.
    void ClearTarget(CTargeter* targeter);

    // --- Event handlers ---
    bool HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType* source) override;
    bool HandleEvent(CAttributeChangeEvent& event, CEventSink<CAttributeChangeEvent>::SourceType* source) override;
    // A killed top-level object leaves the lists at once, before its owners
    // get round to removing it; a killed part stays until it is destroyed.
    bool HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType* source) override;

private:
    // What every candidate of one query is tested against, worked out once.
    struct SChooser {
        CTargeter* pTargeter = nullptr;
        CActor* pOwn = nullptr;
        bool bOwnIsPlayer = false;
        bool bBoresight = false;
    };
    SChooser MakeChooser(CTargeter* targeter, bool boresight);
    bool IsEligible(const STargetEntry* entry, const SChooser& chooser);
    bool TestBoresightCandidate(CActor* object, const CVector3& eye, const CVector3& forward, float& bestAngle,
                                float& distance);
    struct SList {
        STargetEntry* pHead = nullptr;
        STargetEntry* pTail = nullptr;
    };
    SList* ListOf(uint8_t affiliation);
    const SList* ListOf(uint8_t affiliation) const;
    void Link(STargetEntry* entry, uint8_t affiliation);
    void Unlink(STargetEntry* entry);
    void Subscribe(CGameObject* object);
    // Tells each targeter of the entry, walking a copy of its set.
    void SendTargetingEvent(STargetEntry* entry, uint8_t kind, uint8_t affiliation);
    void FreeEntry(STargetEntry* entry);
    bool IsWithinComponentDistance(CTargeter* targeter, CGameObject* object, bool boresight);
    float LimitFor(float maxDistance) const { return mfMaxTargetDistance != 0.0f ? mfMaxTargetDistance : maxDistance; }

    std::unordered_map<const CGameObject*, STargetEntry*> mEntries;
    // The targeters told of an entry's change, copied because they leave its
    // set while told: one stack kept between calls, each call (nested ones
    // too) using the part past its caller's.
    std::vector<CTargetingSink*> mTellStack;
    std::map<CGameObject*, uint32_t> mSubscribed;  // objects whose attribute changes it hears, with Net IDs
    SList maLists[4];                    // friendly, hostile, neutral, unknown
    float mfMaxTargetDistance = 0.0f;
    CCollisionTask* mpCollisionTask = nullptr;
};
