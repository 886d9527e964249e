#pragma once
// A target set is a group of objects that a targeter uses as its include
// filter (only members may be chosen) or its exclude filter (members may not
// be). It is a part of a game object (the wing), never one by itself: a
// type check against it is a C++ cast of the object.
//
// The target-set manager keeps a two-way record of which targeter uses which
// set, so that neither side is left pointing at a destroyed object: a
// targeter going away drops its records, a set going away makes every
// targeter that uses it forget it. Neither record owns what it points at.
// Registered (as its concrete derived class) as "TargetSetMgr".
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/EventSinkNodes.h"
#include "core/ZOVObject.h"

class CGameObject;
class CTargeter;

class CTargetSet {
public:
    CTargetSet() = default;
    virtual ~CTargetSet() = default;
    CTargetSet(const CTargetSet&) = delete;
    CTargetSet& operator=(const CTargetSet&) = delete;

    virtual bool Contains(CGameObject* object) const { return mMembers.count(object) != 0; }
    // The order the set's members follow (the wing reads its members'
    // brains); 0 here.
    virtual uint32_t GetCurrentOrder() { return 0; }

    // An empty member set makes an include filter count as none.
    const std::set<CGameObject*>& GetMembers() const { return mMembers; }
    // A member joins in a node kept from an earlier member or made ahead,
    // while there is one; a member leaving leaves its node for the next.
    void AddMember(CGameObject* object);
    void RemoveMember(CGameObject* object);
    // Makes nodes ahead for that many members joining (sets are made as
    // their mission loads, members join in play).
    void ReserveMembers(size_t count);

private:
    using MemberNode = std::set<CGameObject*>::node_type;
    std::set<CGameObject*> mMembers;
    std::vector<MemberNode> mSpareMembers;
};

class CAbsTargetSetMgr : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 16118;

    CAbsTargetSetMgr() = default;
    // Every targeter still recorded forgets its set, then targeters stop
    // finding this manager.
    ~CAbsTargetSetMgr() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // The targeter side: a pair is entered by the targeter's filter work.
    bool HasTargeterSet(CTargeter* targeter, CTargetSet* set) const;
    void AddTargeterSet(CTargeter* targeter, CTargetSet* set);
    // The set side, unless the pair is there.
    void AddSetTargeter(CTargetSet* set, CTargeter* targeter);
    void RemoveSetTargeter(CTargetSet* set, CTargeter* targeter);
    // Removes (targeter, set); with both, and only when it was there, the
    // mirrored pair too.
    void UnlinkTargeter(CTargeter* targeter, CTargetSet* set, bool both);
    // Every pair of the targeter, on both sides; the targeter is not told.
    void RemoveTargeter(CTargeter* targeter);
    // With notify, each targeter of the set is unlinked and forgets the set;
    // either way the set's side loses the set's pairs.
    void RemoveTargetSet(CTargetSet* set, bool notify);

    // Their nodes come from the thread's kept list: targeters that change
    // their filters in play give back what they take.
    using TargeterSets = std::multimap<CTargeter*, CTargetSet*, std::less<CTargeter*>,
                                       TEventSinkNodeAllocator<std::pair<CTargeter* const, CTargetSet*>>>;
    using SetTargeters = std::multimap<CTargetSet*, CTargeter*, std::less<CTargetSet*>,
                                       TEventSinkNodeAllocator<std::pair<CTargetSet* const, CTargeter*>>>;
    const TargeterSets& GetTargeterSets() const { return mTargeterSets; }
    const SetTargeters& GetSetTargeters() const { return mSetTargeters; }

private:
    TargeterSets mTargeterSets;
    SetTargeters mSetTargeters;
};
