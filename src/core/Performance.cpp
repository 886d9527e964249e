#include "core/Performance.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "core/Factory.h"
#include "core/KeptList.h"
#include "core/Log.h"
#include "platform/kernel/Timer.h"

namespace {

uint32_t g_nextSerial = 0;

// Spare nodes for reuse; what it holds is deleted at exit.
struct SItemPool {
    const char* itemType = "CPerformanceItem";
    const char* owner = "CPerformance";
    std::vector<CPerformanceItem*> items;
    uint32_t allocated = 0;
    uint32_t deleted = 0;
    uint32_t highWater = 0;
    bool on = true;

    ~SItemPool()
    {
        for (CPerformanceItem* item : items) delete item;
    }
};

SItemPool& Pool()
{
    static SItemPool pool;
    return pool;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPerformanceItem
// ---------------------------------------------------------------------------

void CPerformanceItem::Initialise(std::string_view name)
{
    mName.assign(name.substr(0, kMaxNameLength));
    mTime = 0.0f;
    mFlag = 0;
    mCount = 0;
    mSerial = ++g_nextSerial;
    mFrameTime = 0.0f;
    mFrameCount = 0;
    mReportTime = 0.0;
    mReportCount = 0;
    mpParent = nullptr;
    mChildrenByName.clear();
    mChildren.clear();
}

std::vector<CPerformanceItem*>::const_iterator CPerformanceItem::LowerBoundChild(std::string_view name) const
{
    return std::lower_bound(mChildrenByName.begin(), mChildrenByName.end(), name,
                            [](const CPerformanceItem* child, std::string_view key) { return child->mName < key; });
}

void CPerformanceItem::AddTime(float ms)
{
    mTime += ms;
    ++mCount;
    mReportTime += ms;
    ++mReportCount;
}

void CPerformanceItem::AddFrameMeasurement(float ms)
{
    mFrameTime += ms;
    ++mFrameCount;
}

void CPerformanceItem::ResetTimes()
{
    mTime = 0.0f;
    mFlag = 0;
    mCount = 0;
    for (CPerformanceItem* child : mChildren) child->ResetTimes();
}

void CPerformanceItem::ResetReportTimes()
{
    mReportTime = 0.0;
    mReportCount = 0;
    for (CPerformanceItem* child : mChildren) child->ResetReportTimes();
}

double CPerformanceItem::GetReportPercentOfTotal() const
{
    if (!mpParent || mpParent->mReportTime == 0.0) return 100.0;
    return mpParent->GetReportPercentOfTotal() * mReportTime / mpParent->mReportTime;
}

float CPerformanceItem::GetPercentOfTotal() const
{
    if (!mpParent || mpParent->mTime == 0.0f) return 100.0f;
    return mpParent->GetPercentOfTotal() * mTime / mpParent->mTime;
}

void CPerformanceItem::GetChildren(std::vector<CPerformanceItem*>& children) const { children = mChildren; }

CPerformanceItem* CPerformanceItem::FindChild(const std::string& name) const
{
    const std::string_view key = std::string_view(name).substr(0, kMaxNameLength);
    const auto found = LowerBoundChild(key);
    return found != mChildrenByName.end() && (*found)->mName == key ? *found : nullptr;
}

// ---------------------------------------------------------------------------
// CPerformance
// ---------------------------------------------------------------------------

CPerformance::CPerformance()
{
    mTimer.Start();
    NewTree();
}

CPerformance::~CPerformance() { DeleteItemTree(mpRoot); }

bool CPerformance::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CZOVObject::IsKindOf(classID);
}

void CPerformance::Enable(uint8_t flag)
{
    mbEnabled = flag;
    mFrameFigures = SFrameFigures();
    if (mpRoot) mpRoot->ResetReportTimes();
    if (flag) return;
    if (mpRoot) mpRoot->ResetTimes();
    DeleteItemTree(mpRoot);
    NewTree();
    mCounter = 0;
}

void CPerformance::ResetTimes()
{
    if (mpRoot) mpRoot->ResetTimes();
}

void CPerformance::GetTopLevelNodes(std::vector<CPerformanceItem*>& nodes) const
{
    nodes.clear();
    if (mpRoot) mpRoot->GetChildren(nodes);
}

CPerformanceItem* CPerformance::GetChild(CPerformanceItem* parent, const std::string& name)
{
    if (!parent) return nullptr;
    const std::string_view key = std::string_view(name).substr(0, CPerformanceItem::kMaxNameLength);
    const auto at = parent->LowerBoundChild(key);
    if (at != parent->mChildrenByName.end() && (*at)->mName == key) return *at;
    const size_t place = static_cast<size_t>(at - parent->mChildrenByName.begin());
    CPerformanceItem* child = NewItem(name);
    if (!child) return nullptr;
    child->mpParent = parent;
    parent->mChildrenByName.insert(parent->mChildrenByName.begin() + static_cast<std::ptrdiff_t>(place), child);
    parent->mChildren.push_back(child);
    return child;
}

void CPerformance::MakeTopLevelRoom(size_t count)
{
    mTopLevelRoom = std::max(mTopLevelRoom, count);
    if (!mpRoot) return;
    // Grown at least twice at a time: room made task by task stays linear.
    MakeListsRoom(count, mpRoot->mChildren, mpRoot->mChildrenByName);
    SItemPool& pool = Pool();
    // Without pooling nothing is taken from the pool.
    if (!pool.on) return;
    const size_t children = mpRoot->mChildren.size();
    const size_t spares = count > children ? count - children : 0;
    MakeListRoom(pool.items, spares);
    // A spare's name holds the longest name without growing.
    for (CPerformanceItem* item : pool.items) item->mName.reserve(CPerformanceItem::kMaxNameLength);
    while (pool.items.size() < spares) {
        CPerformanceItem* item = new (std::nothrow) CPerformanceItem;
        if (!item) break;
        item->mName.reserve(CPerformanceItem::kMaxNameLength);
        ++pool.allocated;
        pool.items.push_back(item);
    }
    pool.highWater = std::max(pool.highWater, static_cast<uint32_t>(pool.items.size()));
}

void CPerformance::Report(uint32_t frames)
{
    // The console passes at least 1; 0 reads as one frame rather than a
    // division by zero.
    const float n = static_cast<float>(frames == 0 ? 1u : frames);
    Log(kLogInfo, "Summary of performance measurements:");
    if (mFrameFigures.frames == 0) {
        if (mpRoot) ReportItem(mpRoot, 0, n);
        return;
    }
    if (mpRoot) {
        ReportMeasuredItem(mpRoot, 0, mFrameFigures.frames);
        mpRoot->ResetReportTimes();
    }
    Log(kLogInfo, "Frames measured: %u, mean %.2fms, worst %.2fms; processor time mean %.2fms, worst %.2fms.",
        mFrameFigures.frames, mFrameFigures.totalMs / mFrameFigures.frames, static_cast<double>(mFrameFigures.worstMs),
        mFrameFigures.cpuTotalMs / mFrameFigures.frames, static_cast<double>(mFrameFigures.cpuWorstMs));
    mFrameFigures = SFrameFigures();
}

// A line for the node, indented three spaces a level, then its children's.
// Nothing is copied: a report in a frame takes nothing from the heap.
void CPerformance::ReportItem(const CPerformanceItem* item, uint32_t depth, float frames)
{
    Log(kLogInfo, "%*s%s    %4.1fms  %4.1f%%  %03.1f", static_cast<int>(3 * depth), "", item->GetName().c_str(),
        static_cast<double>(item->GetTime() / frames), static_cast<double>(item->GetPercentOfTotal()),
        static_cast<double>(static_cast<float>(item->GetCount()) / frames));
    for (size_t i = 0; i < item->mChildren.size(); ++i) ReportItem(item->mChildren[i], depth + 1, frames);
}

// The same over the frames measured since the last report.
void CPerformance::ReportMeasuredItem(const CPerformanceItem* item, uint32_t depth, uint32_t frames)
{
    Log(kLogInfo, "%*s%s    %4.1fms  %4.1f%%  %03.1f", static_cast<int>(3 * depth), "", item->GetName().c_str(),
        item->mReportTime / frames, item->GetReportPercentOfTotal(), static_cast<double>(item->mReportCount) / frames);
    for (size_t i = 0; i < item->mChildren.size(); ++i) ReportMeasuredItem(item->mChildren[i], depth + 1, frames);
}

double CPerformance::RealTimeMs()
{
    return static_cast<double>(HostClockTicks()) * static_cast<double>(kKernelNanosecondsPerTick) / 1.0e6;
}

double CPerformance::ThreadCpuMs() { return static_cast<double>(HostThreadCpuNanoseconds()) / 1.0e6; }

void CPerformance::NewTree()
{
    static std::atomic<uint64_t> trees{0};
    mpRoot = NewItem("Total");
    mTree = ++trees;
    if (mTopLevelRoom != 0) MakeTopLevelRoom(mTopLevelRoom);
}

void CPerformance::AddTopLevelTime(STopLevelSlot& slot, const std::string& name, float ms)
{
    if (slot.tree != mTree || !slot.item) slot = {GetChild(mpRoot, name), mTree};
    if (slot.item) slot.item->AddFrameMeasurement(ms);
}

void CPerformance::AddFrameTime(float ms, float cpuMs)
{
    if (mpRoot) {
        mpRoot->AddTime(ms);
        for (CPerformanceItem* child : mpRoot->mChildren) {
            if (child->mFrameCount == 0) continue;
            child->mTime += child->mFrameTime;
            child->mCount += child->mFrameCount;
            child->mReportTime += child->mFrameTime;
            child->mReportCount += child->mFrameCount;
            child->mFrameTime = 0.0f;
            child->mFrameCount = 0;
        }
    }
    ++mFrameFigures.frames;
    mFrameFigures.totalMs += ms;
    mFrameFigures.worstMs = std::max(mFrameFigures.worstMs, ms);
    mFrameFigures.cpuTotalMs += cpuMs;
    mFrameFigures.cpuWorstMs = std::max(mFrameFigures.cpuWorstMs, cpuMs);
}

CPerformanceItem* CPerformance::NewItem(const std::string& name)
{
    SItemPool& pool = Pool();
    CPerformanceItem* item = nullptr;
    if (pool.on && !pool.items.empty()) {
        item = pool.items.back();
        pool.items.pop_back();
    } else {
        item = new (std::nothrow) CPerformanceItem;
        if (!item) return nullptr;
        ++pool.allocated;
    }
    item->Initialise(name);
    return item;
}

void CPerformance::DeleteItemTree(CPerformanceItem* node)
{
    if (!node) return;
    if (CPerformanceItem* parent = node->mpParent) {
        const auto at = parent->LowerBoundChild(node->mName);
        if (at != parent->mChildrenByName.end() && *at == node) parent->mChildrenByName.erase(at);
        auto& siblings = parent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        node->mpParent = nullptr;
    }
    // Children first; each detaches itself from this node as it goes.
    while (!node->mChildren.empty()) DeleteItemTree(node->mChildren.front());

    SItemPool& pool = Pool();
    if (pool.on && pool.items.size() < kPoolCapacity) {
        if (pool.items.size() == pool.items.capacity()) pool.items.reserve(pool.items.empty() ? 1 : pool.items.size() * 2);
        pool.items.push_back(node);
        pool.highWater = std::max(pool.highWater, static_cast<uint32_t>(pool.items.size()));
        return;
    }
    node->Initialise("");
    delete node;
    ++pool.deleted;
}

CPerformance::SPoolInfo CPerformance::GetPoolInfo()
{
    const SItemPool& pool = Pool();
    return {static_cast<uint32_t>(pool.items.size()), pool.allocated, pool.deleted, pool.highWater};
}

void CPerformance::SetPooling(bool on) { Pool().on = on; }
