#include "storage/FilterManager.h"

#include <new>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "god/AbsGameObjectDB.h"
#include "storage/VrmlFilter.h"
#include "storage/VrmlFilterRegistration.h"
#include "storage/VrmlParseTree.h"

namespace {
// Filters made through the class manager go back through it.
void DestroyFilter(CVrmlFilter* filter)
{
    if (CClassManager* manager = GetClassManager())
        manager->DestroyObject(filter);
    else
        delete filter;
}

// One level of the depth-first walk: the children a filter named and what
// they receive.
struct SChildFrame {
    std::vector<CVrmlNode*> children;
    size_t next = 0;
    CZOVObject* pContext = nullptr;
    CZOVObject* pParent = nullptr;
};
}  // namespace

CFilterManager::CFilterManager()
{
    m_filters.max_load_factor(2.0f);
}

CFilterManager::~CFilterManager() { CFilterManager::Cleanup(); }

void CFilterManager::Cleanup()
{
    for (auto& [keyword, entry] : m_filters)
        if (entry.bOwned) DestroyFilter(entry.pFilter);
    m_filters.clear();
    mulProcessed = 0;
    mulTotal = 0;
    mulDepth = 0;
}

int32_t CFilterManager::AddFilter(uint32_t classID)
{
    CClassManager* manager = GetClassManager();
    if (!manager) return kFilterRefused;
    CZOVObject* object = manager->CreateObject(classID, nullptr);
    if (!object) return kFilterRefused;
    auto* filter = dynamic_cast<CVrmlFilter*>(object);
    if (!filter) {
        manager->DestroyObject(object);
        return kFilterRefused;
    }
    std::string keyword;
    filter->GetKeyword(keyword);
    return RegisterFilter(keyword, filter, true);
}

void CFilterManager::AddRegisteredFilters()
{
    CClassManager* manager = GetClassManager();
    if (!manager) return;
    std::vector<CFactory*> factories;
    manager->GetFactoriesInCategory(kVrmlFilterCategory, factories);
    for (CFactory* factory : factories) AddFilter(factory->GetClassID());
}

int32_t CFilterManager::RegisterFilter(const std::string& keyword, CVrmlFilter* filter, bool owned)
{
    if (!filter) return kFilterRefused;
    if (m_filters.count(keyword)) {
        // A filter the caller keeps is the caller's to destroy.
        if (owned) DestroyFilter(filter);
        return kFilterRefused;
    }
    try {
        m_filters.emplace(keyword, SFilterEntry{owned, filter});
    } catch (const std::bad_alloc&) {
        if (owned) DestroyFilter(filter);
        return kFilterOutOfMemory;
    }
    return kFilterOK;
}

CVrmlFilter* CFilterManager::FindFilter(const std::string& keyword) const
{
    const auto it = m_filters.find(keyword);
    return it == m_filters.end() ? nullptr : it->second.pFilter;
}

CAbsGameObjectDB* CFilterManager::GetGameObjectDB()
{
    if (!m_pDatabase) m_pDatabase = FindNamedObject<CAbsGameObjectDB>("GOD");
    return m_pDatabase;
}

int32_t CFilterManager::ProcessParseTree(CAbsVrmlParseTree& tree, CZOVObject* context, bool useDatabase)
{
    return Walk(tree, std::string(), context, useDatabase);
}

int32_t CFilterManager::ProcessParseTreeWithContext(CAbsVrmlParseTree& tree, const std::string& objectName,
                                                    CZOVObject* context, bool useDatabase)
{
    return Walk(tree, objectName, context, useDatabase);
}

int32_t CFilterManager::Walk(CAbsVrmlParseTree& tree, const std::string& objectName, CZOVObject* context,
                             bool useDatabase)
{
    struct SDepth {
        uint32_t& depth;
        explicit SDepth(uint32_t& d) : depth(++d) {}
        ~SDepth() { --depth; }
    } depth(mulDepth);
    if (mulDepth == 1) {
        mulProcessed = 0;
        mulTotal = tree.GetNodeCount();
    }
    CAbsGameObjectDB* database = useDatabase ? GetGameObjectDB() : nullptr;
    // By index: a filter may add to the tree while it is walked.
    for (size_t i = 0; i < tree.GetNodes().size(); ++i) {
        const int32_t result = ProcessNode(*tree.GetNodes()[i], context, objectName, database, nullptr);
        if (result != kFilterOK) return result;
    }
    return kFilterOK;
}

void CFilterManager::CountNode()
{
    if (mulDepth != 1) return;
    ++mulProcessed;
    CParseTreeNodeEvent event;
    event.ulProcessed = mulProcessed;
    event.ulTotal = mulTotal;
    SendEvent(event);
}

int32_t CFilterManager::ProcessNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                                    CAbsGameObjectDB* database, CZOVObject* parent)
{
    // The children are walked with a stack of their own, not by recursion:
    // filters decide how deep the walk goes.
    std::vector<SChildFrame> stack;
    CVrmlNode* current = &node;
    const std::string* name = &objectName;
    const std::string noName;
    for (;;) {
        const auto it = m_filters.find(current->GetTypeName());
        // A keyword without a filter passes its node and everything below over.
        if (it != m_filters.end()) {
            SChildFrame frame;
            CZOVObject* childParent = nullptr;
            const int32_t result = it->second.pFilter->HandleNode(*current, context, *name, database, frame.children,
                                                                  frame.pContext, parent, childParent);
            if (result != kFilterOK && result != kFilterSkipChildren) return result;
            if (result == kFilterOK) {
                CountNode();
                frame.pParent = childParent ? childParent : parent;
                if (!frame.children.empty()) stack.push_back(std::move(frame));
            }
        }
        // The next child in depth-first order (a null entry is no node).
        current = nullptr;
        while (!current) {
            while (!stack.empty() && stack.back().next == stack.back().children.size()) stack.pop_back();
            if (stack.empty()) return kFilterOK;
            SChildFrame& top = stack.back();
            current = top.children[top.next++];
            context = top.pContext;
            parent = top.pParent;
        }
        name = &noName;
    }
}
