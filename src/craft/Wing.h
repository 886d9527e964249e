#pragma once
// A wing groups crafts under common orders. It is an actor with a hidden
// transform of its own: moving or turning the wing moves and turns its
// members as one rigid group about their common centre, and adding or
// removing a member moves the wing to the new centre without touching the
// members. It is also a target set, so a targeter's filter can name it; it
// answers for its members and for the members killed while in it, until
// they leave the database. Its 65 script methods (WingMethods.cpp) hand
// orders on to each member's targeter, script methods or AI brain.
//
// Members are crafts and are never owned. The wing follows the crafts'
// lifecycle at the database (destroyed members leave; a pending name joins
// when its craft arrives) and the explosion manager's kills; it works
// without either when they are missing, and reaches the AI task only
// through a look-up that stays valid while the name stands for it.
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "craft/TargetSet.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "weapons/ExplosionEvents.h"

class CAbsGameObjectDB;
class CAITask;
class CCraft;
class CExplosionManager;

class CWing : public CActor,
              public CEventSink<CActorChangeEvent>,
              public CGOBLifecycleSink,
              public CEventSink<CObjectKilledEvent>,
              public CTargetSet {
public:
    static constexpr uint32_t kClassID = 19600;
    // The orders GetCurrentOrder reports.
    enum : uint32_t { kOrderNone = 0, kOrderGuardPlayer = 1, kOrderGuard = 2, kOrderCombat = 3 };

    CWing();
    // Leaves every source it joined; the members are not touched.
    ~CWing() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    using CActor::AddSink;
    using CActor::RemoveSink;
    using CActor::SendEvent;

    // A hidden world node under the 3D engine's world root. 0; 1 when the
    // node cannot be made.
    int32_t LoadDefaultModel() override;
    // The wing's 65 methods, then the game object's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- Members ---
    // Nothing for a member; otherwise inserted, "members" announced and
    // the wing centred.
    void AddMember(CCraft* craft);
    // Nothing for a craft that is no member; otherwise taken out, "members"
    // announced and the wing centred.
    void RemoveMember(CCraft* craft);
    // The wing's local position becomes the members' mean (the origin
    // without members), without moving them.
    void CenterOnMembers();
    bool IsMember(const CGameObject* object) const;
    size_t GetMemberCount() const { return GetMembers().size(); }
    // Members killed while in the wing and not yet destroyed, in the order
    // of their deaths.
    const std::vector<CGameObject*>& GetKilledMembers() const { return mKilledMembers; }
    bool IsKilledMember(const CGameObject* object) const;
    const std::list<std::string>& GetPendingMemberNames() const { return mPendingMemberNames; }
    const CMatrix3& GetPrevOrientation() const { return mPrevOrientation; }
    bool AllowsChildren() const { return mbAllowChildren; }
    // The members' names in member order, joined by "|".
    std::string GetMemberNames() const;

    // --- The target set ---
    // Members and killed members.
    bool Contains(CGameObject* object) const override;
    // From the first member with a brain: "guardplayer" 1, "guard" 2,
    // "combat" or "strafe" 3, else 0; 0 when no member has a brain.
    uint32_t GetCurrentOrder() override;

    // --- Events (each answers true) ---
    bool HandleEvent(CActorChangeEvent& event, CEventSink<CActorChangeEvent>::SourceType* source) override;
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType* source) override;
    // Moves the members with the wing, or turns the formation.
    virtual bool HandleActorChangeEvent(CActorChangeEvent& event);
    // Destroyed members leave; an arriving craft named in the pending
    // names joins.
    virtual bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);
    // A killed member leaves and is remembered as killed.
    virtual bool HandleObjectKilledEvent(CObjectKilledEvent& event);

    // --- Properties ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "members", "allowchildren", then the actor's names.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The AI task ("AITask"); null without one.
    static CAITask* GetAITask();

private:
    // "members" written: the set emptied silently, then each name joins,
    // is skipped (a child craft) or waits.
    void SetMembersFromText(const std::string& text);
    // The mean of the members' world positions; the origin without members.
    CVector3 MembersCentre() const;
    void MoveFormation();
    void TurnFormation();
    bool MayJoin(const CCraft* craft) const;

    CMatrix3 mPrevOrientation;
    bool mbUpdatingPosition = false;
    bool mbAllowChildren = false;
    std::list<std::string> mPendingMemberNames;
    // Room made with the wing's for its members: a death in play adds
    // nothing to the heap.
    std::vector<CGameObject*> mKilledMembers;
    // The database whose crafts' lifecycle events this wing hears.
    CAbsGameObjectDB* mpSinkDatabase = nullptr;
    // Looked up again at destruction, so a manager gone first is not touched.
    CNamedObjectCache<CExplosionManager> mExplosionMgr{"ExplosionMgr"};

    static CStaticNameSet msBuiltinNames;
};
