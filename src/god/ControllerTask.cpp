#include "god/ControllerTask.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/MemoryManager.h"
#include "core/TaskManager.h"
#include "god/BindableController.h"
#include "god/Controller.h"

namespace {
constexpr uint32_t kUpdateCaps = CController::kCapsPeriodicUpdate | CController::kCapsFrameUpdate;
}  // namespace

CControllerTask::CControllerTask() { mInactive.reserve(kInactiveBuckets); }

bool CControllerTask::IsKindOf(uint32_t classID) const { return classID == kClassID || CTask::IsKindOf(classID); }

int32_t CControllerTask::Init(CTaskManager* taskManager)
{
    mpTaskManager = taskManager;
    return 0;
}

int32_t CControllerTask::Shutdown()
{
    mpTaskManager = nullptr;
    return 0;
}

// --- Containers ---

CControllerTask::ActiveMap::iterator CControllerTask::FindActive(const CController* controller)
{
    return std::find_if(mActive.begin(), mActive.end(), [controller](const auto& entry) {
        return entry.second == controller;
    });
}

bool CControllerTask::HoldsActive(const CController* controller) const
{
    return controller && std::any_of(mActive.begin(), mActive.end(),
                                     [controller](const auto& entry) { return entry.second == controller; });
}

void CControllerTask::InsertActive(CController* controller)
{
    // A multimap inserts after the entries of equal priority.
    mActive.emplace(controller->GetUpdatePriority(), controller);
    ++mActiveCount;
}

void CControllerTask::EraseActive(ActiveMap::iterator entry)
{
    --mActiveCount;
    if (mbInPass) {
        entry->second = nullptr;
        mbHasBlankEntries = true;
    } else {
        mActive.erase(entry);
    }
}

void CControllerTask::EraseBlankEntries()
{
    if (!mbHasBlankEntries) return;
    std::erase_if(mActive, [](const auto& entry) { return entry.second == nullptr; });
    mbHasBlankEntries = false;
}

void CControllerTask::InsertInactive(CController* controller)
{
    // The set's growth must never take memory from the per-mission bins.
    mbBinsSwitchedOff = false;
    CMemoryManager* memory = GetMemoryManager();
    if (memory && memory->AreBinsEnabled()) {
        memory->DisableBins();
        mbBinsSwitchedOff = true;
    }
    mInactive.insert(controller);
    if (mbBinsSwitchedOff) memory->EnableBins();
}

int32_t CControllerTask::SuspendIfIdle()
{
    if (mActiveCount == 0 && GetState() == kTaskRunning && mpTaskManager) {
        return mpTaskManager->SuspendTask(GetName());
    }
    return 0;
}

int32_t CControllerTask::ResumeIfSuspended()
{
    if (mActiveCount != 0 && GetState() == kTaskSuspended && mpTaskManager) {
        return mpTaskManager->ResumeTask(GetName());
    }
    return 0;
}

// --- Membership ---

int32_t CControllerTask::AddController(CController* controller)
{
    if (!controller || !(controller->GetCaps() & kUpdateCaps)) return 1;
    // A controller is held once, in one of the two containers.
    if (!HoldsActive(controller) && !HoldsInactive(controller)) {
        if (controller->IsActive()) {
            InsertActive(controller);
        } else {
            InsertInactive(controller);
        }
    }
    return ResumeIfSuspended();
}

int32_t CControllerTask::RemoveController(CController* controller)
{
    const auto entry = FindActive(controller);
    if (entry != mActive.end()) {
        EraseActive(entry);
    } else {
        mInactive.erase(controller);
    }
    return SuspendIfIdle();
}

int32_t CControllerTask::Clear()
{
    if (mbInPass) {
        for (auto& entry : mActive) entry.second = nullptr;
        mbHasBlankEntries = !mActive.empty();
    } else {
        mActive.clear();
    }
    mActiveCount = 0;
    mInactive.clear();
    return 0;
}

int32_t CControllerTask::HandleCtrlActivateEvent(CCtrlActivateEvent& event)
{
    CController* controller = event.pController;
    if (!controller) return 1;
    if (event.ucKind == CCtrlActivateEvent::kActivated) {
        if (mInactive.erase(controller)) {
            InsertActive(controller);
            ResumeIfSuspended();
        }
    } else if (event.ucKind == CCtrlActivateEvent::kDeactivating) {
        const auto entry = FindActive(controller);
        if (entry != mActive.end()) {
            EraseActive(entry);
            InsertInactive(controller);
            SuspendIfIdle();
        }
    }
    return 1;
}

void CControllerTask::GetControllerNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& [priority, controller] : mActive) {
        if (controller) names.push_back(controller->GetFullName());
    }
    std::sort(names.begin(), names.end());
}

void CControllerTask::GetInactiveControllerNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const CController* controller : mInactive) names.push_back(controller->GetFullName());
    std::sort(names.begin(), names.end());
}

// --- The pass ---

void CControllerTask::OnTimeScaleChanged(float oldScale, float newScale)
{
    mbInPass = true;
    for (auto& entry : mActive) {
        if (entry.second) entry.second->OnTimeScaleChanged(oldScale, newScale);
    }
    mbInPass = false;
    EraseBlankEntries();
}

int32_t CControllerTask::Execute(float realMs, float gameMs)
{
    if (mActiveCount == 0) {
        SuspendIfIdle();
        return 0;
    }

    // Controllers that ended their own work during this pass; the list
    // grows with them, however many there are.
    std::vector<CBindableController*> finished;
    int32_t result = 0;
    mbInPass = true;
    for (auto it = mActive.begin(); it != mActive.end(); ++it) {
        if (GetState() == kTaskSuspended) break;
        CController* controller = it->second;
        if (!controller || !controller->IsActive()) continue;
        result = controller->Update(realMs, gameMs);
        if (result != 0) break;
        // The update may have removed the controller from this task.
        if (!it->second) continue;
        if (!controller->IsActive() && controller->IsKindOf(CBindableController::kClassID)) {
            if (auto* bindable = dynamic_cast<CBindableController*>(controller)) finished.push_back(bindable);
        }
    }
    mbInPass = false;
    EraseBlankEntries();
    if (result != 0) return result;

    if (!finished.empty()) {
        if (auto* manager = FindNamedObject<CControllerManager>("CtrlMgr")) {
            for (CBindableController* controller : finished) {
                // A later update of the same pass may have destroyed a noted
                // controller; whoever destroys one takes it out of its tasks
                // first, so one this task no longer holds is not touched.
                if (HoldsActive(controller) || HoldsInactive(controller)) manager->DeactivateController(controller);
            }
        }
    }
    return 0;
}
