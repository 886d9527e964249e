#pragma once
// The game's target-set manager: the target sets AI and weapons pick their
// targets from stay valid while objects die. A destroyed craft or turret
// leaves every set as a targeter; a destroyed wing leaves the sets, and the
// targeters that aimed at it are told. The database's lifecycle events of
// wings come to the manager's own sink; those of crafts and turrets through
// one redirector each, so the handler knows which it hears.
#include <cstdint>

#include "craft/TargetSet.h"
#include "god/AbsGameObjectDB.h"

class CTargetSetMgr : public CAbsTargetSetMgr, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 19603;

    // Subscribes to the installed database, when there is one.
    CTargetSetMgr();
    // Leaves the database that is still installed.
    ~CTargetSetMgr() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsTargetSetMgr::IsKindOf(classID); }

    // Destroyed objects only. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    bool IsCraftRedirectorBound() const { return mCraftRedirector.GetTarget() != nullptr; }
    bool IsTurretRedirectorBound() const { return mTurretRedirector.GetTarget() != nullptr; }

private:
    void Bind(CGOBLifecycleEventRedirector<CAbsGameObjectDB>& redirector, uint32_t classID);
    void Unbind(CGOBLifecycleEventRedirector<CAbsGameObjectDB>& redirector);

    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mCraftRedirector;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mTurretRedirector;
    // The database the own sink was added to.
    CAbsGameObjectDB* mpDatabase = nullptr;
};
