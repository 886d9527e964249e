#include "mission/TargetingConditions.h"

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "mission/ActionContext.h"

// --- COnCraftTargetted ---

COnCraftTargetted::~COnCraftTargetted()
{
    LeaveTargetManager();
}

void COnCraftTargetted::AddTarget(const std::string& name)
{
    if (mTargets.Add(name) && namebinding::IsPlayerName(name)) mPlayerNames = true;
}

void COnCraftTargetted::AddTargeter(const std::string& name)
{
    if (mTargeters.Add(name) && namebinding::IsPlayerName(name)) mPlayerNames = true;
}

void COnCraftTargetted::LeaveTargetManager()
{
    // Only the manager still registered is asked: one that went is gone.
    if (mpTargetMgr && mpTargetMgr == FindNamedObject<CTargetManager>("TargetMgr"))
        mpTargetMgr->CTargetChangeSource::RemoveSink(this);
    mpTargetMgr = nullptr;
}

int32_t COnCraftTargetted::Start()
{
    LeaveTargetManager();
    mpTargetMgr = FindNamedObject<CTargetManager>("TargetMgr");
    if (mpTargetMgr) mpTargetMgr->CTargetChangeSource::AddSink(this);
    CAbsGameObjectDB* database = Database();
    mUnresolved = 0;
    for (auto& entry : mTargets.Entries())
        if (!entry.Bind(database)) mUnresolved = 1;
    for (auto& entry : mTargeters.Entries())
        if (!entry.Bind(database)) mUnresolved = 1;
    if (mPlayerNames) ListenToPlayers();
    ListenToLifecycle(CActor::kClassID);
    return database ? 0 : 1;
}

int32_t COnCraftTargetted::Stop()
{
    LeaveTargetManager();
    mTargets.UnbindAll();
    mTargeters.UnbindAll();
    StopListening();
    return 0;
}

bool COnCraftTargetted::HandleEvent(CTargetChangeEvent& event, CTargetChangeSource*)
{
    if (IsDone() || !event.pTarget || !event.pTargeter) return true;
    if (!mTargets.FindBound(event.pTarget)) return true;
    // With no targeters listed nothing ever fires.
    auto* targeter = dynamic_cast<CGameObject*>(event.pTargeter);
    if (!targeter || !mTargeters.FindBound(targeter)) return true;
    const std::string target = event.pTarget->GetName();
    const std::string targeterName = event.pTargeter->GetName();
    LogInfo("%s targeted by %s : set up action context in event %s", target.c_str(), targeterName.c_str(),
            GetName().c_str());
    HandActionContext(GetActions(), {{"target", target}, {"targeter", targeterName}});
    Trigger();
    return true;
}

void COnCraftTargetted::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!mUnresolved) return;
        if (auto* entry = mTargets.FindUnbound(event.pObject->GetName())) {
            if (entry->BindTo(event.pObject)) return;
        }
        if (auto* targeter = dynamic_cast<CTargeter*>(event.pObject)) {
            if (auto* entry = mTargeters.FindUnbound(targeter->GetName())) entry->BindTo(event.pObject);
        }
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        // Every entry bound to it: two names may stand for one object.
        mTargets.Forget(event.pObject);
        mTargeters.Forget(event.pObject);
    }
}

void COnCraftTargetted::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (event.ulIndex > 1) return;
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (auto& entry : mTargets.Entries())
        if (entry.name == name) entry.BindTo(event.pObject);
    for (auto& entry : mTargeters.Entries())
        if (entry.name == name) entry.BindTo(event.pObject);
}

// --- COnTractorBeamEvent ---

COnTractorBeamEvent::~COnTractorBeamEvent()
{
    LeaveBeam();
}

int32_t COnTractorBeamEvent::SetTractorBeam(const std::string& name)
{
    if (name == mBeamObject.name) return 0;
    LeaveBeam();
    mBeamObject.name = name;
    return 0;
}

int32_t COnTractorBeamEvent::AddTarget(const std::string& name)
{
    if (mTargets.Add(name) && namebinding::IsPlayerName(name)) mPlayerNames = true;
    return 0;
}

CTractorBeam* COnTractorBeamEvent::FindTractorBeam(CGameObject* object)
{
    if (!object) return nullptr;
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        for (CGameObject* child : *children) {
            if (CTractorBeam* beam = FindTractorBeam(child)) return beam;
        }
    }
    return dynamic_cast<CTractorBeam*>(object);
}

void COnTractorBeamEvent::BindBeamObject(CGameObject* object)
{
    LeaveBeam();
    if (!mBeamObject.BindTo(object)) return;
    mpBeam = FindTractorBeam(object);
    if (mpBeam) mpBeam->GetTractorBeamSource().AddSink(this);
}

void COnTractorBeamEvent::LeaveBeam()
{
    if (mpBeam) mpBeam->GetTractorBeamSource().RemoveSink(this);
    mpBeam = nullptr;
    mBeamObject.Unbind();
}

int32_t COnTractorBeamEvent::Start()
{
    // Every class: the beam may sit below its named object, and its own
    // destruction must be heard.
    ListenToAllLifecycle();
    CAbsGameObjectDB* database = Database();
    for (auto& entry : mTargets.Entries()) entry.Bind(database);
    BindBeamObject(database && !mBeamObject.name.empty() ? database->FindObjectByName(mBeamObject.name) : nullptr);
    if (mPlayerNames) ListenToPlayers();
    return CMissionCondition::Start();
}

int32_t COnTractorBeamEvent::Stop()
{
    LeaveBeam();
    mTargets.UnbindAll();
    StopListening();
    return CMissionCondition::Stop();
}

bool COnTractorBeamEvent::HandleEvent(CTractorBeamEvent& event, CTractorBeamSource*)
{
    if (mLatch.Blocks(*this)) return true;
    if (event.ucKind != mAwaitedKind || !event.pCraft) return true;
    if (!mTargets.FindBound(event.pCraft)) return true;
    mLatch.Pass(*this);
    HandActionContext(GetActions(), {{"target", event.pCraft->GetName()}});
    Trigger();
    return true;
}

void COnTractorBeamEvent::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (auto* entry = mTargets.FindUnbound(event.pObject->GetName())) {
            if (entry->BindTo(event.pObject)) return;
        }
        if (!mBeamObject.pBound && event.pObject->GetName() == mBeamObject.name) BindBeamObject(event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (mTargets.Forget(event.pObject)) return;
        if (mBeamObject.pBound == event.pObject) {
            LeaveBeam();
        } else if (static_cast<CGameObject*>(mpBeam) == event.pObject) {
            // The beam goes before the object that carries it.
            mpBeam->GetTractorBeamSource().RemoveSink(this);
            mpBeam = nullptr;
        }
    }
}

void COnTractorBeamEvent::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (event.ulIndex > 1) return;
    const std::string name = namebinding::PlayerNameOf(event.ulIndex);
    for (auto& entry : mTargets.Entries())
        if (entry.name == name) entry.BindTo(event.pObject);
}

// --- COnWingDestroyed ---

COnWingDestroyed::~COnWingDestroyed()
{
    LeaveExplosions();
}

void COnWingDestroyed::SetWing(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* wing = dynamic_cast<CWing*>(database ? database->FindObjectByName(name) : nullptr);
    mWingNetID = wing ? wing->GetNetID() : 0;
    mWrittenName = name;
    mWingName = NormalizedKey(name);
}

CWing* COnWingDestroyed::GetWing()
{
    if (mWingNetID == 0) return nullptr;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* wing = dynamic_cast<CWing*>(database ? database->FindObjectByNetID(mWingNetID) : nullptr);
    if (!wing) mWingNetID = 0;
    return wing;
}

void COnWingDestroyed::LeaveExplosions()
{
    if (mpExplosions && mpExplosions == FindNamedObject<CExplosionManager>("ExplosionMgr"))
        mpExplosions->GetKilledSource().RemoveSink(this);
    mpExplosions = nullptr;
}

int32_t COnWingDestroyed::Start()
{
    // A wing destroyed while the condition was stopped is not used; one of
    // the name added meanwhile is.
    if (!GetWing()) {
        CAbsGameObjectDB* database = Database();
        auto* wing = dynamic_cast<CWing*>(database ? database->FindObjectByName(mWrittenName) : nullptr);
        mWingNetID = wing ? wing->GetNetID() : 0;
    }
    ListenToLifecycle(CWing::kClassID);
    LeaveExplosions();
    mpExplosions = FindNamedObject<CExplosionManager>("ExplosionMgr");
    if (mpExplosions) mpExplosions->GetKilledSource().AddSink(this);
    return 0;
}

int32_t COnWingDestroyed::Stop()
{
    LeaveExplosions();
    StopListening();
    return 0;
}

bool COnWingDestroyed::HandleEvent(CObjectKilledEvent& event, CObjectKilledSource*)
{
    CWing* wing = GetWing();
    auto* craft = dynamic_cast<CCraft*>(event.mpKilled);
    if (!wing || !craft) return true;
    // The kill is judged against the membership before it, whichever of
    // the wing and this condition hears it first: either the craft is still
    // the last member, or the wing has already moved it to its killed
    // members and has none left.
    const bool last = wing->IsMember(craft) ? wing->GetMemberCount() == 1
                                            : wing->IsKilledMember(craft) && wing->GetMemberCount() == 0;
    if (last) Trigger();
    return true;
}

void COnWingDestroyed::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    auto* wing = dynamic_cast<CWing*>(event.pObject);
    if (!wing) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (mWingNetID == 0 && NormalizedKey(wing->GetName()) == mWingName) mWingNetID = wing->GetNetID();
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (wing->GetNetID() == mWingNetID) mWingNetID = 0;
    }
}
