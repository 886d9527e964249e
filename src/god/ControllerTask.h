#pragma once
// A task of the task manager that updates its active controllers once per
// pass, in ascending update priority (controllers of equal priority in the
// order they became active), and keeps its inactive controllers aside until
// the controller manager's activation event moves them over. It suspends
// itself while it has no active controller and resumes when one arrives. It
// owns none of its controllers; whoever destroys a controller removes it
// first. Controllers may end their own work during an update (their count
// drops to 0); the task then deactivates them through "CtrlMgr" after the pass.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/EventSinkNodes.h"
#include "core/Task.h"
#include "god/ControllerManager.h"

class CBindableController;
class CController;

class CControllerTask : public CTask, public CCtrlActivateSink {
public:
    static constexpr uint32_t kClassID = 16141;
    static constexpr size_t kInactiveBuckets = 200;

    CControllerTask();
    ~CControllerTask() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // --- Task operations ---
    int32_t Init(CTaskManager* taskManager) override;
    // 0, or the first non-zero result of a controller's update.
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override;
    // Passed on to every active controller in priority order.
    void OnTimeScaleChanged(float oldScale, float newScale) override;

    // 1 when the controller asks for neither periodic nor per-frame
    // updates; otherwise 0 or the result of resuming the task.
    int32_t AddController(CController* controller);
    // 0 or the result of suspending the task.
    int32_t RemoveController(CController* controller);
    // Forgets every controller; 0.
    int32_t Clear();
    // The full names of the active / inactive controllers, sorted.
    void GetControllerNames(std::vector<std::string>& names) const;
    void GetInactiveControllerNames(std::vector<std::string>& names) const;

    // Moves a controller between the two containers; always 1.
    int32_t HandleCtrlActivateEvent(CCtrlActivateEvent& event);
    bool HandleEvent(CCtrlActivateEvent& event, CCtrlActivateSource*) override
    {
        return HandleCtrlActivateEvent(event) != 0;
    }

    bool HoldsActive(const CController* controller) const;
    bool HoldsInactive(const CController* controller) const { return mInactive.count(controller) != 0; }
    size_t GetActiveCount() const { return mActiveCount; }

private:
    // The active controllers in the order of the pass: ascending priority,
    // equal priorities in their order of arrival. A flat array, walked every
    // frame over hundreds of controllers: a tree's nodes, scattered over the
    // heap, cost a miss each on top of the controller's own. Its capacity
    // covers every controller the task holds, active or not, so moving one
    // from the inactive set takes nothing from the heap.
    struct SActiveEntry {
        uint32_t priority;
        CController* controller;   // null: removed during the pass
    };
    using ActiveList = std::vector<SActiveEntry>;
    // The inactive set takes its nodes from the thread's kept list: a
    // controller moving out gives back its node and one moving in takes
    // one, so views and brains switching controllers in play take nothing
    // from the heap.
    using InactiveSet = std::unordered_set<const CController*, std::hash<const CController*>,
                                           std::equal_to<const CController*>, TEventSinkNodeAllocator<const CController*>>;

    ActiveList::iterator FindActive(const CController* controller);
    void InsertActive(CController* controller);
    // Removal during a pass only blanks the entry; the pass erases it.
    void EraseActive(ActiveList::iterator entry);
    void InsertInactive(CController* controller);
    // Room in the active list for every controller held.
    void ReserveActive();
    void EraseBlankEntries();
    int32_t SuspendIfIdle();
    int32_t ResumeIfSuspended();

    ActiveList mActive;
    // The room a pass's list of controllers that ended their work takes.
    std::vector<CBindableController*> mFinishedRoom;
    InactiveSet mInactive;
    CTaskManager* mpTaskManager = nullptr;
    size_t mActiveCount = 0;  // entries of mActive that are not blank
    bool mbInPass = false;
    bool mbHasBlankEntries = false;
    // The entry a pass is at: an arrival placed at or before it moves it on,
    // so the pass neither repeats nor skips an entry. A pass run from within
    // another's update (a time-scale change) links to the outer one.
    struct SPass {
        size_t index = 0;
        SPass* outer = nullptr;
    };
    SPass* mpPass = nullptr;
};
