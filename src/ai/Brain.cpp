#include "ai/Brain.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>
#include <typeinfo>

#include "ai/AITask.h"
#include "ai/BrainFrame.h"
#include "ai/Behavior.h"
#include "ai/CraftWeaponMovers.h"
#include "ai/MetaBehavior.h"
#include "ai/SubBrain.h"
#include "collision/ProceduralSphere.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/BindableController.h"
#include "god/ControllerManager.h"
#include "storage/ResourceManager.h"
#include "weapons/WeaponsHost.h"

namespace {

constexpr int32_t kBrainWithoutCraft = 18006;
constexpr int32_t kMoverHeld = 18004;

CAbsGameObjectDB* Database() { return CAbsGameObjectDB::GetGOD(); }

// The group number of a weapon-group text: a whole unsigned number that
// fits the group byte, else 0.
uint8_t ParseGroupNumber(const std::string& text)
{
    uint32_t number = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || last != end || text.empty() || number > 0xFF) return 0;
    return static_cast<uint8_t>(number);
}

std::string FormatPoint(const CVector3& point)
{
    char text[96];
    std::snprintf(text, sizeof text, "%f %f %f", point.x, point.y, point.z);
    return text;
}

}  // namespace

CBrain::CBrain()
{
    mState.mpBrain = this;
    // Two pushes and a pop's copy, kept from the start with room for their
    // names: a brain's first pushes and pops take nothing from the heap
    // while its names fit (a longer one grows its record once, which is
    // kept).
    mSpareRecords.resize(kSpareRecordsMade);
    for (CBrainStateRecord& record : mSpareRecords) {
        record.label.reserve(kRecordNameRoom);
        record.thinkerName.reserve(kRecordNameRoom);
        record.targetName.reserve(kRecordNameRoom);
    }
    // The shared services, found by the first brain made after they exist.
    GetAITask();
    GetControllerManager();
}

CBrain::~CBrain()
{
    for (CMover* mover : mMovers) delete mover;
    for (CMetaBehavior* metaBehavior : mMetaBehaviors) delete metaBehavior;
    if (mpMetaBehaviorTable) {
        for (const auto& entry : *mpMetaBehaviorTable) {
            if (std::find(mMetaBehaviors.begin(), mMetaBehaviors.end(), entry.second) == mMetaBehaviors.end()) {
                delete entry.second;
            }
        }
    }
    CClassManager* classes = GetClassManager();
    for (const auto& entry : mScriptThinkers) {
        if (classes) {
            classes->DestroyObject(entry.second);
        } else {
            delete entry.second;
        }
    }
    SetAIFileResource(nullptr);
}

bool CBrain::IsKindOf(uint32_t classID) const { return classID == kClassID || CAgent::IsKindOf(classID); }

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
namespace {
CNamedObjectCache<CAITask> gGetAITaskCache("AITask");
CNamedObjectCache<CControllerManager> gGetControllerManagerCache("CtrlMgr");
}  // namespace
CAITask* CBrain::GetAITask() { return gGetAITaskCache.Get(); }

CControllerManager* CBrain::GetControllerManager() { return gGetControllerManagerCache.Get(); }

// --- Game-object operations ---

void CBrain::OnRemovedFromDatabase()
{
    CAbsGameObjectDB* database = Database();
    if (database && mpBoundController && database->FindObjectMadeHere(mFlightModelNetID)) {
        if (CControllerManager* manager = GetControllerManager()) manager->DeactivateController(mpBoundController);
    }
    BindController(nullptr);
    RemoveBehaviorsFrom(&mState);
    mState.mpController = nullptr;
    CAgent::OnRemovedFromDatabase();
}

void CBrain::OnPropertyChanged(const std::string& name, const CValue& value)
{
    if (name == "enabled") {
        if (!value.AsBool() && mpBoundController) DeactivateFlightModelObject();
        // The AI task's walk keeps whether each brain is enabled.
        sEnabledEdits.fetch_add(1, std::memory_order_relaxed);
    }
    CAgent::OnPropertyChanged(name, value);
}

void CBrain::GetDebugInfo(CPropertyMap& info)
{
    CAgent::GetDebugInfo(info);
    CCraft* craft = mState.mpCraft;
    CActor* target = craft ? dynamic_cast<CActor*>(craft->GetTarget()) : nullptr;
    CVector3 targetPosition(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    if (craft && target) {
        CVector3 craftPosition;
        craft->GetPosition(craftPosition);
        target->GetPosition(targetPosition);
        const CVector3 d(targetPosition.x - craftPosition.x, targetPosition.y - craftPosition.y,
                         targetPosition.z - craftPosition.z);
        distance = d.Length();
    }
    info["Distance to target (m)"] = CValue(distance);
    info["Target position"] = CValue(FormatPoint(targetPosition));
    info["Destination point"] = CValue(FormatPoint(mState.mDesiredPoint));
}

int32_t CBrain::Think(CBrainState*) { return 1; }

// --- Hooks of the AI task ---

int32_t CBrain::OnAddedToAITask() { return 0; }

void CBrain::OnReleasedByAITask() {}

// --- The state stack ---

int32_t CBrain::PushState() { return PushLabeledState(std::string()); }

CBrainStateRecord CBrain::TakeSpareRecord()
{
    if (mSpareRecords.empty()) return {};
    CBrainStateRecord record = std::move(mSpareRecords.back());
    mSpareRecords.pop_back();
    return record;
}

void CBrain::KeepNewestRecord()
{
    mSpareRecords.push_back(std::move(mStateStack.back()));
    mStateStack.pop_back();
}

int32_t CBrain::PushLabeledState(const std::string& label)
{
    CBrainStateRecord record = TakeSpareRecord();
    record.label = label;
    record.thinkerName = GetThinkerName();
    GetTargetName(record.targetName);
    const int32_t result = OnPushState(record, &mState);
    if (result == 0)
        mStateStack.push_back(std::move(record));
    else
        mSpareRecords.push_back(std::move(record));
    return result;
}

int32_t CBrain::PopState()
{
    if (mStateStack.empty()) return 0;
    // A copy: the thinkers entered below may push and pop records of their own.
    CBrainStateRecord record = TakeSpareRecord();
    record = mStateStack.back();
    const int32_t result = OnPopState(record, &mState);
    if (result == 0) {
        ExitCurrentThinker(&mState);
        CAbsGameObjectDB* database = Database();
        CGameObject* target = database ? database->FindObjectByName(record.targetName) : nullptr;
        mState.SetTarget(dynamic_cast<CDestructible*>(target));
        GoToThinker(record.thinkerName, &mState, false);
        if (!mStateStack.empty()) KeepNewestRecord();
    }
    mSpareRecords.push_back(std::move(record));
    return result;
}

bool CBrain::HasLabeledState(const std::string& label) const
{
    return std::any_of(mStateStack.begin(), mStateStack.end(),
                       [&label](const CBrainStateRecord& record) { return record.label == label; });
}

int32_t CBrain::PopToLabeledState(const std::string& label)
{
    if (!HasLabeledState(label)) return 1;
    while (mStateStack.back().label != label) KeepNewestRecord();
    return PopState();
}

int32_t CBrain::GoToThinker(const std::string& thinkerName, CBrainState* state, bool clearStack)
{
    if (clearStack && !HasLabeledState("cancel"))
        while (!mStateStack.empty()) KeepNewestRecord();
    ExitCurrentThinker(state);
    return SwitchToThinker(thinkerName, state);
}

int32_t CBrain::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return 1;
    // Index walk: a sub-brain may leave the list during its own call.
    for (size_t i = 0; i < mSubBrains.size(); ++i) mSubBrains[i]->HandleGOBLifecycleEvent(event, source);

    CGameObject* object = event.pObject;
    CAITask* task = GetAITask();
    const bool fromSubBrains = task && source == &task->GetSubBrainRedirector();
    if (!fromSubBrains) {
        if (object == mpBoundController) {
            BindController(nullptr);
        } else if (object == mState.mpCraft) {
            mState.mpCraft = nullptr;
        } else if (object == mState.mpSecondaryTarget) {
            mState.mpSecondaryTarget = nullptr;
        }
        // No shot may go through a destroyed host, no lookup read a
        // destroyed controller.
        if (object == mState.mpWeaponCraft) mState.mpWeaponCraft = nullptr;
        if (object == mState.mpController) mState.mpController = nullptr;
    } else {
        mSubBrains.erase(std::remove(mSubBrains.begin(), mSubBrains.end(), object), mSubBrains.end());
        mbHasSubBrains = !mSubBrains.empty();
    }
    return 1;
}

// --- Binding ---

void CBrain::SetActor(const std::string& name)
{
    CAbsGameObjectDB* database = Database();
    CCraft* craft = database ? dynamic_cast<CCraft*>(database->FindObjectByName(name)) : nullptr;
    if (craft) {
        SetCraft(craft);
        return;
    }
    mState.mpCraft = nullptr;
}

void CBrain::SetCraft(CCraft* craft)
{
    mState.mpCraft = craft;
    if (!craft) return;
    const CValue& range = craft->GetProperty("aimaxfiringdistance");
    if (!range.IsEmpty() && range.IsNumeric()) {
        const float distance = range.AsFloat();
        mState.mFiringRange = distance;
        mState.mFiringRangeSquared = distance * distance;
        craft->RemoveProperty("aimaxfiringdistance");
    }
    AddCraftWeaponMovers(*this, *craft);
}

uint32_t CBrain::GetActorNetID() const { return mState.mpCraft ? mState.mpCraft->GetNetID() : 0; }

void CBrain::SetFlightModel(const std::string& name)
{
    CAbsGameObjectDB* database = Database();
    if (!database) return;
    mFlightModelName = name;
    BindController(nullptr);
    CGameObject* object = database->FindObjectByName(name);
    mFlightModelNetID = object ? object->GetNetID() : 0;
}

void CBrain::SetFlightModelObject(CGameObject* object)
{
    mFlightModelNetID = object ? object->GetNetID() : 0;
    mFlightModelName = object ? object->GetFullName() : std::string();
}

void CBrain::SetAIFileResource(CResource* resource)
{
    if (mpAIFile && mpAIFile != resource) {
        if (CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr")) manager->ReleaseResource(mpAIFile);
    }
    mpAIFile = resource;
}

CBrain::MoverKind CBrain::ClassifyMover(const CMover& mover)
{
    const std::type_info& type = typeid(mover);
    if (type == typeid(CStickMover)) return kStickMover;
    if (type == typeid(CZUpMover)) return kZUpMover;
    if (type == typeid(CThrottleMover)) return kThrottleMover;
    if (type == typeid(CTriggerMover)) return kTriggerMover;
    if (type == typeid(CBoostMover)) return kBoostMover;
    if (type == typeid(CConeBasedWeaponFirer)) return kConeFirer;
    return kOtherMover;
}

CBrain::ControllerKind CBrain::ClassifyController(const CBindableController* controller)
{
    if (!controller) return kOtherController;
    const std::type_info& type = typeid(*controller);
    if (type == typeid(CFlightModelPYCtrl) || type == typeid(CFlightModelPYAICtrl)) return kStickFlightModel;
    if (type == typeid(CTurretCtrl) || type == typeid(CTurretAICtrl)) return kTurretModel;
    return kOtherController;
}

int32_t CBrain::AddMover(CMover* mover)
{
    if (!mover) return 101;
    if (std::find(mMovers.begin(), mMovers.end(), mover) != mMovers.end()) return kMoverHeld;
    mMovers.push_back(mover);
    if (const size_t i = mMovers.size() - 1; i < kMoverKindsKept) {
        mMoverKinds[i] = ClassifyMover(*mover);
        CopyKeptMover(i);
    }
    return 0;
}

void CBrain::CopyKeptMover(size_t i)
{
    CMover* mover = mMovers[i];
    SKeptMover& kept = mKeptMovers[i];
    switch (mMoverKinds[i]) {
    case kStickMover: kept.stick = static_cast<CStickMover*>(mover)->GetSteering(); break;
    case kBoostMover: {
        const auto* boost = static_cast<CBoostMover*>(mover);
        kept.boost.settings = boost->GetSettings();
        kept.boost.boosting = boost->GetBoostingState();
        break;
    }
    case kTriggerMover: kept.testFiringWindow = static_cast<CTriggerMover*>(mover)->TestsFiringWindow() ? 1 : 0; break;
    case kConeFirer:
        kept.cone.object = mover;
        kept.cone.weaponGroup = static_cast<CConeBasedWeaponFirer*>(mover)->GetWeaponGroup();
        break;
    default: kept.object = mover; break;
    }
}

void CBrain::CopyKeptMovers()
{
    mKeptMoverEdits = CMover::GetCopiedEdits();
    for (size_t i = 0; i < mMovers.size() && i < kMoverKindsKept; ++i) CopyKeptMover(i);
}

int32_t CBrain::AddSubBrain(CSubBrain* subBrain)
{
    if (!subBrain || std::find(mSubBrains.begin(), mSubBrains.end(), subBrain) != mSubBrains.end()) return 0;
    mSubBrains.push_back(subBrain);
    mbHasSubBrains = true;
    if (mbActive) subBrain->Activate(true);
    return 0;
}

void CBrain::AddMetaBehavior(CMetaBehavior* metaBehavior)
{
    if (!metaBehavior) return;
    if (std::find(mMetaBehaviors.begin(), mMetaBehaviors.end(), metaBehavior) == mMetaBehaviors.end()) {
        mMetaBehaviors.push_back(metaBehavior);
        mbHasMetaBehaviors = true;
    }
}

CProceduralSphere* CBrain::GetVisualizer()
{
    CAbsGameObjectDB* database = Database();
    if (mpVisualizer && (!database || database->FindObjectMadeHere(mVisualizerNetID) != mpVisualizer)) {
        mpVisualizer = nullptr;
    }
    return mpVisualizer;
}

void CBrain::SetVisualizer(CProceduralSphere* sphere)
{
    mpVisualizer = sphere;
    mVisualizerNetID = sphere ? sphere->GetNetID() : 0;
}

void CBrain::RemoveMetaBehavior(CMetaBehavior* metaBehavior)
{
    mMetaBehaviors.erase(std::remove(mMetaBehaviors.begin(), mMetaBehaviors.end(), metaBehavior),
                         mMetaBehaviors.end());
    mbHasMetaBehaviors = !mMetaBehaviors.empty();
}

void CBrain::GetCurrentThinkerName(std::string& name)
{
    CThinker* current = GetCurrentThinker();
    name = current ? current->GetFullName() : std::string();
}

void CBrain::GetTargetName(std::string& name)
{
    CGameObject* target = mState.GetTarget();
    name = target ? target->GetFullName() : std::string();
}

// --- Activation ---

int32_t CBrain::Activate(bool activateController)
{
    CCraft* craft = mState.mpCraft;
    if (!craft) return kBrainWithoutCraft;

    CAbsGameObjectDB* database = Database();
    if (!mpBoundController && database) {
        CBindableController* found = nullptr;
        if (mFlightModelNetID == 0) {
            found = dynamic_cast<CBindableController*>(database->FindObjectByName(mFlightModelName));
            if (found) mFlightModelNetID = found->GetNetID();
        } else {
            found = dynamic_cast<CBindableController*>(database->FindObjectMadeHere(mFlightModelNetID));
        }
        BindController(found);
    }

    if (mpBoundController && activateController) {
        CControllerManager* manager = GetControllerManager();
        if (mpBoundController->GetCaps() & CController::kCapsHookJoystick) {
            // A controller that reads the pads is only bound: the brain's
            // event reaches it directly.
            if (mpBoundController->GetActivationCount() != 0 && manager) {
                const int32_t result = manager->DeactivateController(mpBoundController);
                if (result != 0) return result;
            }
            const int32_t result = mpBoundController->SetActor(craft);
            if (result != 0) return result;
        } else {
            const int32_t result =
                manager ? manager->ActivateController(mpBoundController, craft, nullptr, nullptr) : 1;
            if (result != 0) return result;
        }
    }

    mState.mpController = mpBoundController;
    BindWeaponGroup();
    AddBehaviorsTo(&mState);
    CAgent::Bind(&mState);
    for (size_t i = 0; i < mMovers.size(); ++i) mMovers[i]->Init(&mState);
    EnterCurrentThinker(&mState);
    for (size_t i = 0; i < mSubBrains.size(); ++i) mSubBrains[i]->Activate(activateController);
    mbActive = true;
    return 0;
}

int32_t CBrain::Deactivate(bool deactivateController)
{
    if (deactivateController) {
        DeactivateFlightModelObject();
        BindController(nullptr);
    }
    ExitCurrentThinker(&mState);
    CAgent::Unbind(&mState);
    for (size_t i = 0; i < mMovers.size(); ++i) mMovers[i]->Shutdown(&mState);
    for (size_t i = 0; i < mSubBrains.size(); ++i) mSubBrains[i]->Deactivate(deactivateController);
    RemoveBehaviorsFrom(&mState);
    mState.mpController = nullptr;
    mbActive = false;
    return 0;
}

void CBrain::BindWeaponGroup()
{
    mState.mpWeaponCraft = nullptr;
    mState.mWeaponGroup = 0;
    const size_t bar = mWeaponGroupText.find('|');
    if (bar == std::string::npos) return;
    const std::string word = mWeaponGroupText.substr(0, bar);
    CGameObject* object = nullptr;
    if (word == "TOP") {
        object = mState.mpCraft;
        while (object && object->GetParent()) object = object->GetParent();
    } else if (word == "THIS") {
        object = mState.mpCraft;
    } else if (CAbsGameObjectDB* database = Database()) {
        object = database->FindObjectByName(word);
    }
    mState.mpWeaponCraft = dynamic_cast<CCraft*>(object);
    mState.mWeaponGroup = ParseGroupNumber(mWeaponGroupText.substr(bar + 1));
}

void CBrain::DeactivateFlightModelObject()
{
    CAbsGameObjectDB* database = Database();
    CBindableController* controller =
        database ? dynamic_cast<CBindableController*>(database->FindObjectMadeHere(mFlightModelNetID)) : nullptr;
    if (!controller) return;
    if (CControllerManager* manager = GetControllerManager()) manager->DeactivateController(controller);
    // The brain never adds the sink itself; removing an absent one is harmless.
    CJoystickEventSource::RemoveSink(controller);
}

// --- The frame ---

int32_t CBrain::Think(float seconds) { return RunThink(seconds); }

void CBrain::FollowThink()
{
    // The think may have destroyed the craft.
    CCraft* craft = mState.mpCraft;

    if (craft && !mMetaBehaviors.empty()) {
        CVector3 goal = mState.mDesiredPoint;
        bool adjusted = false;
        for (size_t i = 0; i < mMetaBehaviors.size(); ++i) {
            if (mMetaBehaviors[i]->AdjustGoal(goal, craft)) adjusted = true;
        }
        if (adjusted) mState.mDesiredPoint = goal;
    }

    if (craft && mbVisualize && mpVisualizer && craft->GetNode() && GetVisualizer()) {
        const CMatrix3* axes = GetNodeWorldOrientation(craft->GetNode());
        CVector3 position;
        craft->GetPosition(position);
        const CVector3 d(mState.mDesiredPoint.x - position.x, mState.mDesiredPoint.y - position.y,
                         mState.mDesiredPoint.z - position.z);
        CVector3 local(CVector3::Dot(axes->GetRow(0), d), CVector3::Dot(axes->GetRow(1), d),
                       CVector3::Dot(axes->GetRow(2), d));
        local = CVector3::Normalize(local);
        const float radius = craft->GetBoundingRadius();
        mpVisualizer->SetLocalPosition(CVector3(local.x * radius, local.y * radius, local.z * radius));
    }

    if (mState.mAttackRun) {
        for (size_t i = 0; i < mSubBrains.size(); ++i) {
            CSubBrain* subBrain = mSubBrains[i];
            if (!subBrain->AcceptsTargetFromParent()) continue;
            subBrain->GetBrainState().mFiringRadius = mState.mFiringRadius;
            subBrain->GetBrainState().mAimPoint = mState.mAimPoint;
        }
        if (mState.mFireRequest && mState.mpWeaponCraft) {
            static_cast<CWeaponsHost*>(mState.mpWeaponCraft)->FireWeaponGroup(mState.mWeaponGroup, 2);
        }
    }
}

void CBrain::ThinkSubBrains(float seconds)
{
    for (size_t i = 0; i < mSubBrains.size(); ++i) {
        CSubBrain* subBrain = mSubBrains[i];
        CBrainState& sub = subBrain->GetBrainState();
        if (sub.Reach().craft && mState.Reach().craft) {
            // Applying the filter a targeter holds already changes
            // nothing: only a changed one is passed on. The filters are
            // read from the brains' copies, made again after an apply.
            CTargetSet* exclude = mState.Reach().excludeFilter;
            if (sub.Reach().excludeFilter != exclude) sub.Reach().craft->ApplyExcludeFilter(exclude, false);
            CTargetSet* include = mState.Reach().includeFilter;
            if (sub.Reach().includeFilter != include) sub.Reach().craft->ApplyIncludeFilter(include, false);
        }
        subBrain->Think(seconds);
    }
}

int32_t CBrain::ApplyMovers(float seconds) { return RunMovers(seconds); }

int32_t CBrain::ReportMoverFailure(int32_t result)
{
    Log(kLogError, "A mover failed in brain %s", GetFullName().c_str());
    return result;
}

void CBrain::PrintJoystick()
{
    Log(kLogInfo, "for %s: X:   %f,  Y:   %f,  Z:   %f,  T:   %f", GetFullName().c_str(),
        static_cast<double>(mJoystickEvent.GetX()), static_cast<double>(mJoystickEvent.GetY()),
        static_cast<double>(mJoystickEvent.GetAxis6()), static_cast<double>(mJoystickEvent.GetAxis3()));
}

void CBrain::ShareTargetWithSubBrains()
{
    if (mSubBrains.empty()) return;
    CGameObject* target = mState.GetTarget();
    for (size_t i = 0; i < mSubBrains.size(); ++i) {
        CSubBrain* subBrain = mSubBrains[i];
        if (!subBrain->AcceptsTargetFromParent()) continue;
        CCraft* subCraft = subBrain->GetBrainState().mpCraft;
        if (subCraft && subCraft->GetTarget() != target) {
            if (target) {
                subCraft->SetTarget(target);
            } else {
                subCraft->ReleaseTarget();
            }
            subBrain->ShareTargetWithSubBrains();
        }
        const SubBrainList& grandChildren = subBrain->GetSubBrains();
        if (grandChildren.empty()) continue;
        CGameObject* subTarget = subCraft ? subCraft->GetTarget() : nullptr;
        for (size_t j = 0; j < grandChildren.size(); ++j) {
            CSubBrain* grandChild = grandChildren[j];
            if (!grandChild->AcceptsTargetFromParent()) continue;
            // SetTarget shares on with the grandchild's own sub-brains.
            if (grandChild->GetBrainState().GetTarget() != subTarget) grandChild->GetBrainState().SetTarget(subTarget);
        }
    }
}

void CBrain::DestroyFlightModel()
{
    if (CAbsGameObjectDB* database = Database()) database->DestroyObjectMadeHere(mFlightModelNetID);
    if (mState.mpController == mpBoundController) mState.mpController = nullptr;
    BindController(nullptr);
    for (size_t i = 0; i < mSubBrains.size(); ++i) mSubBrains[i]->DestroyFlightModel();
}

// --- Used by the script methods ---

int32_t CBrain::SwitchToScriptThinker(CThinker* thinker)
{
    if (thinker == GetCurrentThinker()) return 0;
    ExitCurrentThinker(&mState);
    SetCurrentThinker(thinker);
    EnterCurrent(&mState);
    return 0;
}

int32_t CBrain::GetOrCreateScriptThinker(const std::string& key, uint32_t classID, uint32_t requiredControllerClassID)
{
    const auto found = mScriptThinkers.find(key);
    if (found != mScriptThinkers.end()) return found->second->IsKindOf(classID) ? 0 : 1;
    if (requiredControllerClassID != 0 &&
        !(mState.mpController && mState.mpController->IsKindOf(requiredControllerClassID))) {
        return 1;
    }
    CClassManager* classes = GetClassManager();
    CZOVObject* object = classes ? classes->CreateObject(classID, nullptr) : nullptr;
    if (!object) return 100;
    CThinker* thinker = dynamic_cast<CThinker*>(object);
    if (!thinker) {
        classes->DestroyObject(object);
        return 1;
    }
    mScriptThinkers[key] = thinker;
    return 0;
}

int32_t CBrain::EnsureMetaBehaviorTable()
{
    if (mpMetaBehaviorTable) return 0;
    mpMetaBehaviorTable.reset(new (std::nothrow) std::map<std::string, CMetaBehavior*>());
    return mpMetaBehaviorTable ? 0 : 100;
}

CThinker* CBrain::GetScriptThinker(const std::string& key) const
{
    const auto found = mScriptThinkers.find(key);
    return found != mScriptThinkers.end() ? found->second : nullptr;
}
