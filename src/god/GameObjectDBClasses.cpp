// The class registry of the game-object database: the tree of game-object
// classes and the routing of lifecycle and rename sinks registered for a
// class to the class objects of that class and its descendants.
#include <algorithm>

#include "core/Utilities.h"
#include "god/GameObject.h"
#include "god/GameObjectDB.h"
#include "god/GameObjectDBTables.h"

namespace {
constexpr int32_t kResultOutOfMemory = 100;
}  // namespace

// --- Entries ---

CGameObjectDB::SClassEntry* CGameObjectDB::FindClass(uint32_t classID) const
{
    const auto found = mClasses.find(classID);
    return found == mClasses.end() ? nullptr : found->second.get();
}

CGameObjectDB::SClassEntry* CGameObjectDB::FindClassByName(const std::string& className) const
{
    const auto found = mClassNames.find(NormalizedKey(className));
    return found == mClassNames.end() ? nullptr : found->second;
}

CGameObjectDB::SClassEntry* CGameObjectDB::FindOrCreateClass(uint32_t classID, uint32_t baseClassID)
{
    if (SClassEntry* entry = FindClass(classID)) return entry;
    std::unique_ptr<SClassEntry> entry(new (std::nothrow) SClassEntry());
    if (!entry) return nullptr;
    entry->classID = classID;
    entry->baseClassID = baseClassID;
    SClassEntry* result = entry.get();
    mClasses[classID] = std::move(entry);
    return result;
}

bool CGameObjectDB::IsInSubtree(const SClassEntry* root, const SClassEntry* entry)
{
    if (root == entry) return true;
    return std::any_of(root->derived.begin(), root->derived.end(),
                       [entry](const SClassEntry* child) { return IsInSubtree(child, entry); });
}

void CGameObjectDB::UnlinkFromBase(SClassEntry* entry)
{
    if (SClassEntry* base = FindClass(entry->baseClassID)) std::erase(base->derived, entry);
}

void CGameObjectDB::WalkDerived(const SClassEntry* root, bool allGenerations, std::vector<const SClassEntry*>& out)
{
    for (const SClassEntry* derived : root->derived) {
        if (allGenerations) {
            for (const SClassEntry* grandchild : derived->derived) {
                WalkDerived(grandchild, true, out);
                out.push_back(grandchild);
            }
        }
        out.push_back(derived);
    }
}

// --- Registration of classes ---

int32_t CGameObjectDB::RegisterClass(CGameObjectClass* gameObjectClass)
{
    if (!gameObjectClass) return 1;
    SClassEntry* entry = FindClass(gameObjectClass->GetClassID());
    if (!entry) {
        entry = FindOrCreateClass(gameObjectClass->GetClassID(), 0);
        if (!entry) return kResultOutOfMemory;
        entry->name = gameObjectClass->GetClassName();
    }
    entry->pClass = gameObjectClass;
    if (entry->name.empty()) entry->name = gameObjectClass->GetClassName();
    mClassNames[NormalizedKey(entry->name)] = entry;
    RewireSinks(entry);
    return 0;
}

int32_t CGameObjectDB::RegisterClassID(uint32_t baseClassID, uint32_t classID, const char* name)
{
    // A class under itself would make every walk of the tree endless.
    if (baseClassID == 0 || classID == 0 || baseClassID == classID) return 1;
    SClassEntry* existing = FindClass(classID);
    if (existing && existing->baseClassID == 0) {
        SClassEntry* newBase = FindClass(baseClassID);
        if (newBase && IsInSubtree(existing, newBase)) return 1;
    }
    SClassEntry* entry = FindOrCreateClass(classID, baseClassID);
    if (!entry) return kResultOutOfMemory;
    if (entry->baseClassID == 0) entry->baseClassID = baseClassID;
    if (!entry->pClass && name) entry->name = name;
    else if (entry->pClass && entry->name.empty()) entry->name = entry->pClass->GetClassName();
    mClassNames[NormalizedKey(entry->name)] = entry;

    // An entry that already hangs under another base stays there, so the
    // derived lists always agree with the base IDs.
    SClassEntry* base = FindOrCreateClass(entry->baseClassID, 0);
    if (!base) return kResultOutOfMemory;
    if (std::find(base->derived.begin(), base->derived.end(), entry) == base->derived.end())
        base->derived.push_back(entry);
    RewireSinks(entry);
    return 0;
}

int32_t CGameObjectDB::ChangeBaseClass(uint32_t newBaseClassID, uint32_t classID)
{
    if (classID == 0) return 1;
    SClassEntry* entry = FindClass(classID);
    if (!entry) return 1;
    if (entry->baseClassID == 0 && newBaseClassID != 0) return RegisterClassID(newBaseClassID, classID, nullptr);
    SClassEntry* oldBase = FindClass(entry->baseClassID);
    if (!oldBase) return 1;
    SClassEntry* newBase = nullptr;
    if (newBaseClassID != 0) {
        newBase = FindClass(newBaseClassID);
        if (newBase && IsInSubtree(entry, newBase)) return 1;  // no cycles
        if (!newBase) {
            newBase = FindOrCreateClass(newBaseClassID, 0);
            if (!newBase) return kResultOutOfMemory;
        }
    }
    std::erase(oldBase->derived, entry);
    entry->baseClassID = newBaseClassID;
    if (newBase) newBase->derived.push_back(entry);
    RewireSinks(entry);
    return 0;
}

int32_t CGameObjectDB::UnregisterClass(CGameObjectClass* gameObjectClass)
{
    if (!gameObjectClass) return 1;
    CDeferDeletion operation(*this);
    const uint32_t classID = gameObjectClass->GetClassID();

    std::vector<std::string> names;
    GetObjectsOfClass(classID, names, false);
    for (const std::string& name : names) {
        const auto found = mNames.find(name);
        if (found != mNames.end()) DestroyObject(found->second, gameObjectClass);
    }
    // The class object may be gone before the deferred deletions run.
    for (auto& pending : mPendingDeletes) {
        if (pending.second == gameObjectClass) pending.second = nullptr;
    }

    SClassEntry* entry = FindClass(classID);
    if (entry && entry->pClass == gameObjectClass) {
        SClassEntry* base = FindClass(entry->baseClassID);
        if (base) std::erase(base->derived, entry);
        const std::vector<SClassEntry*> derived = entry->derived;
        for (SClassEntry* child : derived) {
            if (base) {
                child->baseClassID = base->classID;
                base->derived.push_back(child);
            } else {
                child->baseClassID = 0;
            }
        }
        entry->derived.clear();
        for (SClassEntry* child : derived) RewireSinks(child);
        DropSinksOfClass(gameObjectClass);
        std::erase_if(mClassNames, [entry](const auto& item) { return item.second == entry; });
        mClasses.erase(classID);
    } else {
        DropSinksOfClass(gameObjectClass);
    }
    gameObjectClass->GetLifecycleSource().RemoveAllSinks();
    gameObjectClass->GetRenameSource().RemoveAllSinks();
    return 0;
}

int32_t CGameObjectDB::DestroyObjectsOfClass(uint32_t classID, bool includeDerived)
{
    SClassEntry* entry = FindClass(classID);
    if (!entry) return 1;
    CDeferDeletion operation(*this);
    std::vector<std::string> names;
    GetObjectsOfClass(classID, names, false);
    for (const std::string& name : names) {
        const auto found = mNames.find(name);
        if (found != mNames.end()) DestroyObject(found->second, entry->pClass);
    }
    if (includeDerived) {
        std::vector<uint32_t> derived;
        if (SClassEntry* current = FindClass(classID)) {
            for (const SClassEntry* child : current->derived) derived.push_back(child->classID);
        }
        for (uint32_t childID : derived) DestroyObjectsOfClass(childID, true);
    }
    return 0;
}

// --- Queries ---

void CGameObjectDB::GetClassIDs(std::vector<uint32_t>& classIDs)
{
    classIDs.clear();
    for (const auto& [classID, entry] : mClasses) {
        if (entry->pClass) classIDs.push_back(classID);
    }
    std::sort(classIDs.begin(), classIDs.end());
}

int32_t CGameObjectDB::GetDerivedClassIDs(uint32_t classID, std::vector<uint32_t>& classIDs, bool allGenerations)
{
    classIDs.clear();
    const SClassEntry* entry = FindClass(classID);
    if (!entry) return 1;
    std::vector<const SClassEntry*> walk;
    WalkDerived(entry, allGenerations, walk);
    for (const SClassEntry* derived : walk) classIDs.push_back(derived->classID);
    return 0;
}

int32_t CGameObjectDB::GetDerivedClassIDsByName(const std::string& className, std::vector<uint32_t>& classIDs,
                                                bool allGenerations)
{
    classIDs.clear();
    const SClassEntry* entry = FindClassByName(className);
    if (!entry) return 1;
    return GetDerivedClassIDs(entry->classID, classIDs, allGenerations);
}

int32_t CGameObjectDB::GetDerivedClassNames(uint32_t classID, std::vector<std::string>& names, bool allGenerations)
{
    names.clear();
    const SClassEntry* entry = FindClass(classID);
    if (!entry) return 1;
    std::vector<const SClassEntry*> walk;
    WalkDerived(entry, allGenerations, walk);
    for (const SClassEntry* derived : walk) {
        if (derived->pClass) names.push_back(derived->pClass->GetClassName());
    }
    std::sort(names.begin(), names.end());
    return 0;
}

int32_t CGameObjectDB::GetDerivedClassNamesByName(const std::string& className, std::vector<std::string>& names,
                                                  bool allGenerations)
{
    names.clear();
    const SClassEntry* entry = FindClassByName(className);
    if (!entry) return 1;
    return GetDerivedClassNames(entry->classID, names, allGenerations);
}

std::string CGameObjectDB::GetClassName(uint32_t classID)
{
    const SClassEntry* entry = FindClass(classID);
    if (!entry) return std::string();
    return entry->pClass ? std::string(entry->pClass->GetClassName()) : entry->name;
}

uint32_t CGameObjectDB::GetClassIDByName(const std::string& className)
{
    const SClassEntry* entry = FindClassByName(className);
    if (!entry) return 0;
    return entry->pClass ? entry->pClass->GetClassID() : entry->classID;
}

uint32_t CGameObjectDB::GetBaseClassID(uint32_t classID)
{
    const SClassEntry* entry = FindClass(classID);
    return entry ? entry->baseClassID : 0;
}

int32_t CGameObjectDB::GetClassInfo(uint32_t classID, std::string& name, bool& isAbstract, bool& isScriptClass,
                                    CClassInfo** classInfo)
{
    const SClassEntry* entry = FindClass(classID);
    if (!entry) return 1;
    name = entry->pClass ? std::string(entry->pClass->GetClassName()) : entry->name;
    isAbstract = entry->pClass == nullptr;
    isScriptClass = entry->pClass && entry->pClass->HasCategory("Script");
    if (classInfo && entry->pClass) *classInfo = entry->pClass->GetClassInfo();
    return 0;
}

// --- Sinks ---

template <class TSink>
void CGameObjectDB::DetachEverywhere(TSink* sink)
{
    for (const auto& item : mClasses) {
        if (CGameObjectClass* gameObjectClass = item.second->pClass) {
            if (SourceOf(*gameObjectClass, sink).HasSinkSet()) SourceOf(*gameObjectClass, sink).RemoveSink(sink);
        }
    }
}

template <class TSink>
void CGameObjectDB::AttachToSubtree(SClassEntry* entry, TSink* sink)
{
    if (entry->pClass) SourceOf(*entry->pClass, sink).AddSink(sink);
    for (SClassEntry* derived : entry->derived) AttachToSubtree(derived, sink);
}

template <class TSink>
int32_t CGameObjectDB::RegisterSink(SSinkTable<TSink>& table, SClassEntry* entry, TSink* sink)
{
    // A sink registered again keeps only its last registration, so it is
    // taken off the class objects the new one does not cover. Those it does
    // cover keep it: a source that is sending applies additions before
    // removals, so detaching and re-attaching there would lose the sink.
    if (table.entries.count(sink)) {
        for (const auto& item : mClasses) {
            CGameObjectClass* gameObjectClass = item.second->pClass;
            if (!gameObjectClass || !entry || IsInSubtree(entry, item.second.get())) continue;
            auto& source = SourceOf(*gameObjectClass, sink);
            if (source.HasSink(sink)) source.RemoveSink(sink);
        }
    }
    SSinkEntry& record = table.entries[sink];
    record.pClass = entry;
    // A sink that is a game object is noted now: the database must never
    // look at a sink after its owner may have deleted it.
    record.pSinkObject = dynamic_cast<const CGameObject*>(sink);
    record.sinkObjectClassID = record.pSinkObject ? record.pSinkObject->GetClassID() : 0;
    if (entry) {
        AttachToSubtree(entry, sink);
    } else {
        for (const auto& item : mClasses) {
            if (item.second->pClass) SourceOf(*item.second->pClass, sink).AddSink(sink);
        }
    }
    return 0;
}

template <class TSink>
int32_t CGameObjectDB::RemoveSinkFromTable(SSinkTable<TSink>& table, TSink* sink)
{
    if (mSendDepth > 0) {
        table.pendingRemovals.push_back(sink);
        return 0;
    }
    const auto found = table.entries.find(sink);
    if (found == table.entries.end()) return 1;
    // Detached from every class object, not only from those of its class's
    // subtree: the tree may have changed since, and no source may keep it.
    DetachEverywhere(sink);
    table.entries.erase(found);
    return 0;
}

int32_t CGameObjectDB::AddLifecycleSink(uint32_t classID, CGOBLifecycleSink* sink)
{
    SClassEntry* entry = FindClass(classID);
    if (!entry || !sink) return 1;
    return RegisterSink(*mpLifecycleSinks, entry, sink);
}

void CGameObjectDB::ReserveLifecycleSinks(uint32_t sinks)
{
    // Each sink takes a node in the source of every class object and one
    // in the table (and one in the players' source); each class's source
    // makes its set with its first sink.
    uint32_t classObjects = 0;
    for (const auto& item : mClasses)
        if (item.second->pClass) ++classObjects;
    mpLifecycleSinks->entries.reserve(mpLifecycleSinks->entries.size() + sinks);
    EventSinkNodes::Reserve(sinks * (classObjects + 2) + classObjects);
}

int32_t CGameObjectDB::AddLifecycleSinkForAll(CGOBLifecycleSink* sink)
{
    if (!sink) return 0;
    return RegisterSink(*mpLifecycleSinks, static_cast<SClassEntry*>(nullptr), sink);
}

int32_t CGameObjectDB::RemoveLifecycleSink(CGOBLifecycleSink* sink)
{
    return RemoveSinkFromTable(*mpLifecycleSinks, sink);
}

int32_t CGameObjectDB::AddRenameSink(uint32_t classID, CGOBRenameSink* sink)
{
    SClassEntry* entry = FindClass(classID);
    if (!entry || !sink) return 1;
    return RegisterSink(*mpRenameSinks, entry, sink);
}

int32_t CGameObjectDB::AddRenameSinkForAll(CGOBRenameSink* sink)
{
    if (!sink) return 0;
    return RegisterSink(*mpRenameSinks, static_cast<SClassEntry*>(nullptr), sink);
}

int32_t CGameObjectDB::RemoveRenameSink(CGOBRenameSink* sink) { return RemoveSinkFromTable(*mpRenameSinks, sink); }

void CGameObjectDB::RewireSinks(SClassEntry* entry)
{
    if (mbShuttingDown) return;
    if (CGameObjectClass* gameObjectClass = entry->pClass) {
        // Only the difference is applied, so a rewire while the source is
        // sending keeps the sinks that stay (the source would otherwise
        // apply the re-additions before the removals and lose them).
        auto rewire = [&](auto& table) {
            for (const auto& [sink, record] : table.entries) {
                auto& source = SourceOf(*gameObjectClass, sink);
                const bool wanted = !record.pClass || IsInSubtree(record.pClass, entry);
                const bool attached = source.HasSink(sink);
                if (wanted && !attached) source.AddSink(sink);
                else if (!wanted && attached) source.RemoveSink(sink);
            }
        };
        rewire(*mpLifecycleSinks);
        rewire(*mpRenameSinks);
    }
    const std::vector<SClassEntry*> derived = entry->derived;
    for (SClassEntry* child : derived) RewireSinks(child);
}

void CGameObjectDB::DropSinksOfClass(CGameObjectClass* gameObjectClass)
{
    auto drop = [&](auto& table) {
        for (auto it = table.entries.begin(); it != table.entries.end();) {
            const SSinkEntry& record = it->second;
            const bool concerned = (record.pSinkObject && record.sinkObjectClassID == gameObjectClass->GetClassID()) ||
                                   (record.pClass && record.pClass->pClass == gameObjectClass);
            if (concerned) {
                DetachEverywhere(it->first);
                it = table.entries.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(*mpLifecycleSinks);
    drop(*mpRenameSinks);
}

void CGameObjectDB::DropSinksOfObject(const CGameObject* object)
{
    auto drop = [&](auto& table) {
        for (auto it = table.entries.begin(); it != table.entries.end();) {
            if (it->second.pSinkObject == object) {
                DetachEverywhere(it->first);
                it = table.entries.erase(it);
            } else {
                ++it;
            }
        }
        std::erase_if(table.pendingRemovals, [&](auto* sink) { return !table.entries.count(sink); });
    };
    drop(*mpLifecycleSinks);
    drop(*mpRenameSinks);
}
