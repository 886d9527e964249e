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
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/EventSinkNodes.h"
#include "core/Task.h"
#include "god/ControllerManager.h"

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
    // Both containers take their nodes from the thread's kept list: a
    // controller moving from one to the other gives back the node it leaves
    // and takes one for the node it joins, so views and brains switching
    // controllers in play take nothing from the heap.
    using ActiveMap = std::multimap<uint32_t, CController*, std::less<uint32_t>,
                                    TEventSinkNodeAllocator<std::pair<const uint32_t, CController*>>>;
    using InactiveSet = std::unordered_set<const CController*, std::hash<const CController*>,
                                           std::equal_to<const CController*>, TEventSinkNodeAllocator<const CController*>>;

    ActiveMap::iterator FindActive(const CController* controller);
    void InsertActive(CController* controller);
    // Removal during a pass only blanks the entry; the pass erases it.
    void EraseActive(ActiveMap::iterator entry);
    void InsertInactive(CController* controller);
    void EraseBlankEntries();
    int32_t SuspendIfIdle();
    int32_t ResumeIfSuspended();

    ActiveMap mActive;
    InactiveSet mInactive;
    CTaskManager* mpTaskManager = nullptr;
    bool mbBinsSwitchedOff = false;
    size_t mActiveCount = 0;  // entries of mActive that are not blank
    bool mbInPass = false;
    bool mbHasBlankEntries = false;
};
