#pragma once
// CFilterManager holds one VRML filter per node keyword and walks parse trees:
// each top-level node goes to the filter of its keyword, which may name
// nested nodes to be handled after it as its children, depth first in order.
// Progress of the outermost walk is sent as CParseTreeNodeEvent (processed,
// total); walks that filters start inside a walk send nothing and leave the
// counters alone. The application owns the one manager ("FilterMgr"); the
// manager owns the filters it made.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/EventSource.h"
#include "core/ZOVObject.h"

class CAbsGameObjectDB;
class CAbsVrmlParseTree;
class CVrmlFilter;
class CVrmlNode;

struct CParseTreeNodeEvent {
    uint32_t ulProcessed = 0;  // nodes handled so far in the outermost walk
    uint32_t ulTotal = 0;      // the node count of its tree
};
using CParseTreeNodeSink = CEventSink<CParseTreeNodeEvent>;
using CParseTreeNodeSource = CEventSource<CEventSink<CParseTreeNodeEvent>, CParseTreeNodeEvent>;

class CFilterManager : public CZOVObject, public CParseTreeNodeSource {
public:
    static constexpr uint32_t kClassID = 18100;

    // Results of registration and of a filter's node.
    enum : int32_t {
        kFilterOK = 0,
        kFilterRefused = 1,      // not a filter, or the keyword is taken
        kFilterSkipChildren = 2, // from a filter: handled, children not walked
        kFilterOutOfMemory = 100,
    };

    CFilterManager();
    // Cleanup, then the event source goes.
    ~CFilterManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    // Destroys the owned filters, empties the table and zeroes the counters;
    // the cached database stays.
    void Cleanup() override;

    // Makes the filter by class ID and registers it under its keyword, owned.
    int32_t AddFilter(uint32_t classID);
    // Adds a filter of every factory filed in the node-filter category
    // (kVrmlFilterCategory), in the order the class manager lists them.
    void AddRegisteredFilters();
    // 1 when the keyword already has a filter (the first stays; the new one
    // is destroyed when it was to be owned), 100 when no entry can be made.
    int32_t RegisterFilter(const std::string& keyword, CVrmlFilter* filter, bool owned);
    CVrmlFilter* FindFilter(const std::string& keyword) const;

    // Walks the tree; 0, or the first error a filter returned.
    int32_t ProcessParseTree(CAbsVrmlParseTree& tree, CZOVObject* context, bool useDatabase);
    // The same, handing the object name to every top-level node.
    int32_t ProcessParseTreeWithContext(CAbsVrmlParseTree& tree, const std::string& objectName, CZOVObject* context,
                                        bool useDatabase);

    // The database registered as "GOD", cached after the first success.
    CAbsGameObjectDB* GetGameObjectDB();

    uint32_t GetProcessed() const { return mulProcessed; }
    uint32_t GetTotal() const { return mulTotal; }
    uint32_t GetDepth() const { return mulDepth; }
    size_t GetFilterCount() const { return m_filters.size(); }

private:
    struct SFilterEntry {
        bool bOwned = false;
        CVrmlFilter* pFilter = nullptr;
    };

    int32_t Walk(CAbsVrmlParseTree& tree, const std::string& objectName, CZOVObject* context, bool useDatabase);
    // Handles a top-level node and, depth first, the children its filters name.
    int32_t ProcessNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                        CAbsGameObjectDB* database, CZOVObject* parent);
    // Counts a handled node and reports it, in the outermost walk only.
    void CountNode();

    std::unordered_map<std::string, SFilterEntry> m_filters;
    CAbsGameObjectDB* m_pDatabase = nullptr;
    uint32_t mulProcessed = 0;
    uint32_t mulTotal = 0;
    uint32_t mulDepth = 0;
};
