#pragma once
// Performance measurement: a tree of named timing nodes under the root
// "Total", reported as indented lines with milliseconds per frame, the
// share of the total and measurements per frame. The tree owns its nodes;
// nodes given back are kept in a small program-wide pool for reuse, and
// room for the root's children can be made ahead (MakeTopLevelRoom) so
// that a node first timed in play takes nothing from the heap.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/PS2Timer.h"
#include "core/ZOVObject.h"

class CPerformance;

// One timing node.
class CPerformanceItem {
public:
    static constexpr size_t kMaxNameLength = 79;

    const std::string& GetName() const { return mName; }
    float GetTime() const { return mTime; }
    uint8_t GetFlag() const { return mFlag; }
    uint32_t GetCount() const { return mCount; }
    uint32_t GetSerial() const { return mSerial; }
    CPerformanceItem* GetParent() const { return mpParent; }

    // One measurement: adds the milliseconds and counts it, to the figures
    // the periodic reset zeroes and to those of the next report.
    void AddTime(float ms);
    // A measurement of the frame under way: it joins the time and the count
    // when the frame's own time joins the root's (CPerformance::AddFrameTime),
    // so that a report made inside a frame sets the tasks against the same
    // frames as the total.
    void AddFrameMeasurement(float ms);
    // Zeroes time, flag and count here and in every descendant; the figures
    // kept for the next report stay.
    void ResetTimes();
    // The node's time over the root's, in percent; a zero time on the way
    // up makes the share relative to the node below it.
    float GetPercentOfTotal() const;
    // A copy of the children, in the order they were added.
    void GetChildren(std::vector<CPerformanceItem*>& children) const;
    CPerformanceItem* FindChild(const std::string& name) const;

private:
    friend class CPerformance;
    // Made and recycled only by CPerformance.
    CPerformanceItem() = default;
    // No parent, no children, zero times, the next serial number. The name
    // is cut to kMaxNameLength in the storage the node already has.
    void Initialise(std::string_view name);
    // Where a child of that name is or would go in mChildrenByName.
    std::vector<CPerformanceItem*>::const_iterator LowerBoundChild(std::string_view name) const;

    std::string mName;
    float mTime = 0.0f;
    uint8_t mFlag = 0;
    uint32_t mCount = 0;
    uint32_t mSerial = 0;
    // The measurements of the frame under way, not yet in mTime and mCount.
    float mFrameTime = 0.0f;
    uint32_t mFrameCount = 0;
    // Time and count since the last report, over the same frames as the
    // report's frame figures, whatever the periodic reset did meanwhile.
    double mReportTime = 0.0;
    uint32_t mReportCount = 0;
    // Zeroes the report's figures here and in every descendant.
    void ResetReportTimes();
    // The report's share of the total, as GetPercentOfTotal over them.
    double GetReportPercentOfTotal() const;
    CPerformanceItem* mpParent = nullptr;
    // The children by name, ascending: a sorted list rather than a hash
    // table, so that a child added within the room made takes no node.
    std::vector<CPerformanceItem*> mChildrenByName;
    std::vector<CPerformanceItem*> mChildren;  // in the order they were added
};

class CPerformance : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F000005;

    // What the node pool has done so far.
    struct SPoolInfo {
        uint32_t pooled;     // spare nodes held now
        uint32_t allocated;  // nodes allocated because none was spare
        uint32_t deleted;    // nodes deleted because the pool was full or off
        uint32_t highWater;  // the most spare nodes ever held
    };
    static constexpr uint32_t kPoolCapacity = 20;

    CPerformance();
    ~CPerformance() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // Switching off clears the tree down to a fresh root.
    void Enable(uint8_t flag);
    bool IsEnabled() const { return mbEnabled != 0; }
    void ResetTimes();
    CPerformanceItem* GetRoot() const { return mpRoot; }
    void GetTopLevelNodes(std::vector<CPerformanceItem*>& nodes) const;
    // The child of parent with that name, added when missing.
    CPerformanceItem* GetChild(CPerformanceItem* parent, const std::string& name);
    // Room for count children of the root, made now: the root's lists hold
    // them, and the pool holds the nodes not yet made, each with a name as
    // long as a node's name can be. A child added within that room (a task
    // that first runs in play) takes nothing from the heap; nothing is added
    // to the tree, so its order and serial numbers stay those of the
    // nodes' first measurements. The room is kept for the trees to come.
    void MakeTopLevelRoom(size_t count);
    // Logs the tree with times and counts per frame, then, when frames were
    // recorded since the last report, their count, mean and worst, and
    // starts those figures again. The tree's lines cover the same frames as
    // that count, so the tasks add up to the mean it gives (the tree's own
    // times are reset every thirtieth frame, and a report right after a
    // reset would hold nothing); without frames recorded (the counters are
    // not timing frames) they are the tree's times over the given frames.
    void Report(uint32_t frames);

    // Profiling time: the host's monotonic clock in milliseconds. The game's
    // stopwatches follow the kernel's clock, which a fixed-step run moves
    // only when a frame is shown, so inside a frame they read 0; the tree
    // measures the work itself.
    static double RealTimeMs();
    // The processor time the calling thread has used, in milliseconds.
    static double ThreadCpuMs();
    // Where a caller keeps the root's child it times into, so that a frame's
    // measurement finds it again without a look-up by name: good while the
    // tree it came from stands.
    struct STopLevelSlot {
        CPerformanceItem* item = nullptr;
        uint64_t tree = 0;
    };
    // One measurement of the root's child of that name (added when missing),
    // held until the frame it was made in ends (AddFrameTime).
    void AddTopLevelTime(STopLevelSlot& slot, const std::string& name, float ms);
    // One whole frame: its real time goes to the root and, with the
    // processor time the frame's thread used, to the frame figures; the
    // root's children take the measurements held for the frame.
    void AddFrameTime(float ms, float cpuMs);

    // The frames recorded since the counters were switched on or last
    // reported, with their total and their worst time, real and processor.
    struct SFrameFigures {
        uint32_t frames = 0;
        double totalMs = 0.0;
        float worstMs = 0.0f;
        double cpuTotalMs = 0.0;
        float cpuWorstMs = 0.0f;
    };
    const SFrameFigures& GetFrameFigures() const { return mFrameFigures; }

    // A node from the pool (or newly allocated), initialised and named;
    // null when memory runs out.
    CPerformanceItem* NewItem(const std::string& name);
    // Gives back every descendant, children first, then the node itself.
    void DeleteItemTree(CPerformanceItem* node);

    // The program-wide node pool.
    static SPoolInfo GetPoolInfo();
    static void SetPooling(bool on);

private:
    uint8_t mbEnabled = 0;
    CPerformanceItem* mpRoot = nullptr;
    uint32_t mCounter = 0;
    CPS2Timer mTimer;
    SFrameFigures mFrameFigures;
    // Which tree mpRoot is, unique across instances: the slots' items belong
    // to it.
    uint64_t mTree = 0;
    // The room asked for by MakeTopLevelRoom, made again for a new tree.
    size_t mTopLevelRoom = 0;
    void NewTree();
    static void ReportItem(const CPerformanceItem* item, uint32_t depth, float frames);
    static void ReportMeasuredItem(const CPerformanceItem* item, uint32_t depth, uint32_t frames);
};
