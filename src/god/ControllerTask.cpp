#include "god/ControllerTask.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/MemoryManager.h"
#include "core/TaskManager.h"
#include "god/BindableController.h"
#include "god/Controller.h"

namespace {
constexpr uint32_t kUpdateCaps = CController::kCapsPeriodicUpdate | CController::kCapsFrameUpdate;
constexpr size_t kPrefetchAhead = 4;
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

CControllerTask::ActiveList::iterator CControllerTask::FindActive(const CController* controller)
{
    return std::find_if(mActive.begin(), mActive.end(),
                        [controller](const SActiveEntry& entry) { return entry.controller == controller; });
}

bool CControllerTask::HoldsActive(const CController* controller) const
{
    return controller && std::any_of(mActive.begin(), mActive.end(),
                                     [controller](const SActiveEntry& entry) { return entry.controller == controller; });
}

void CControllerTask::InsertActive(CController* controller)
{
    // After the entries of equal priority.
    const uint32_t priority = controller->GetUpdatePriority();
    const auto at = std::upper_bound(mActive.begin(), mActive.end(), priority,
                                     [](uint32_t value, const SActiveEntry& entry) { return value < entry.priority; });
    const size_t index = size_t(at - mActive.begin());
    if (mActive.size() == mActive.capacity()) ReserveActive();
    mActive.insert(mActive.begin() + std::ptrdiff_t(index), SActiveEntry{priority, controller});
    // Placed at or before the pass's entry: the pass's entry moved one on,
    // and the arrival waits for the next pass, as one placed before it would.
    for (SPass* pass = mpPass; pass; pass = pass->outer)
        if (index <= pass->index) ++pass->index;
    ++mActiveCount;
}

void CControllerTask::EraseActive(ActiveList::iterator entry)
{
    --mActiveCount;
    if (mbInPass) {
        entry->controller = nullptr;
        mbHasBlankEntries = true;
    } else {
        mActive.erase(entry);
    }
}

void CControllerTask::EraseBlankEntries()
{
    if (!mbHasBlankEntries) return;
    std::erase_if(mActive, [](const SActiveEntry& entry) { return entry.controller == nullptr; });
    mbHasBlankEntries = false;
}

void CControllerTask::ReserveActive()
{
    const size_t held = std::max(mActive.size() + 1, mActiveCount + mInactive.size());
    // The list's growth must never take memory from the per-mission bins.
    CBinsOffScope binsOff;
    // Room for every controller to end its work in one pass (a pass holds
    // the room while it runs).
    if (!mbInPass && mFinishedRoom.capacity() < held) mFinishedRoom.reserve(held);
    if (mActive.capacity() >= held) return;
    mActive.reserve(std::max(held, 2 * mActive.capacity()));
}

void CControllerTask::InsertInactive(CController* controller)
{
    // The set's growth must never take memory from the per-mission bins.
    CBinsOffScope binsOff;
    mInactive.insert(controller);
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
            ReserveActive();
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
        for (SActiveEntry& entry : mActive) entry.controller = nullptr;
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
    for (const SActiveEntry& entry : mActive) {
        if (entry.controller) names.push_back(entry.controller->GetFullName());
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
    // A change made by a controller's update runs inside that pass: the
    // outer pass keeps its place and erases the blank entries when it ends.
    SPass pass{0, mpPass};
    mpPass = &pass;
    mbInPass = true;
    for (; pass.index < mActive.size(); ++pass.index) {
        if (CController* controller = mActive[pass.index].controller) controller->OnTimeScaleChanged(oldScale, newScale);
    }
    mpPass = pass.outer;
    if (!mpPass) {
        mbInPass = false;
        EraseBlankEntries();
    }
}

int32_t CControllerTask::Execute(float realMs, float gameMs)
{
    if (mActiveCount == 0) {
        SuspendIfIdle();
        return 0;
    }

    // Controllers that ended their own work during this pass; the list
    // grows with them, however many there are. It takes the room kept from
    // the last pass (a pass run inside this one starts from none).
    std::vector<CBindableController*> finished;
    finished.swap(mFinishedRoom);
    int32_t result = 0;
    SPass pass{0, mpPass};
    mpPass = &pass;
    mbInPass = true;
    for (; pass.index < mActive.size(); ++pass.index) {
        if (GetState() == kTaskSuspended) break;
        // The controllers lie all over the heap: the one a few entries on
        // is fetched while this one updates.
        if (pass.index + kPrefetchAhead < mActive.size())
            if (const CController* ahead = mActive[pass.index + kPrefetchAhead].controller) ahead->PrefetchForUpdate();
        CController* controller = mActive[pass.index].controller;
        if (!controller || !controller->IsActive()) continue;
        result = controller->Update(realMs, gameMs);
        if (result != 0) break;
        // The update may have removed the controller from this task.
        if (!mActive[pass.index].controller) continue;
        if (!controller->IsActive() && controller->IsKindOf(CBindableController::kClassID)) {
            if (auto* bindable = dynamic_cast<CBindableController*>(controller)) finished.push_back(bindable);
        }
    }
    mpPass = pass.outer;
    if (!mpPass) {
        mbInPass = false;
        EraseBlankEntries();
    }
    struct SKeepRoom {
        std::vector<CBindableController*>& list;
        std::vector<CBindableController*>& room;
        ~SKeepRoom()
        {
            list.clear();
            if (list.capacity() > room.capacity()) room.swap(list);
        }
    } keep{finished, mFinishedRoom};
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
