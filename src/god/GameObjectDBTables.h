#pragma once
// The game-object database's private records, shared by its source files
// (objects, class registry, dumps). Nothing outside the database uses them.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventSinkNodes.h"
#include "god/GameObject.h"
#include "god/GameObjectDB.h"

// One class of the database's class tree. Placeholders (classes known only
// as a base so far) and abstract classes have no class object.
struct CGameObjectDB::SClassEntry {
    uint32_t classID = 0;
    uint32_t baseClassID = 0;  // 0: none known
    std::string name;          // as registered, not normalised
    std::vector<SClassEntry*> derived;  // in link order; not owned
    CGameObjectClass* pClass = nullptr;
    bool bDumpMark = false;
};

// What the database remembers of a registered sink. Whether the sink is a
// game object (and of which class) is noted at registration, so the sink is
// never looked at again after that.
struct CGameObjectDB::SSinkEntry {
    SClassEntry* pClass = nullptr;  // null: all classes
    const CGameObject* pSinkObject = nullptr;
    uint32_t sinkObjectClassID = 0;
};

// Its entries' nodes come from the thread's recycled event-sink nodes, as
// the sources' sink sets' do: a sink that registers in play takes nothing
// from the heap once they are reserved.
template <class TSink>
struct CGameObjectDB::SSinkTable {
    std::unordered_map<TSink*, SSinkEntry, std::hash<TSink*>, std::equal_to<TSink*>,
                       TEventSinkNodeAllocator<std::pair<TSink* const, SSinkEntry>>>
        entries;
    // Removals asked for during a send, and the list they are carried out
    // from afterwards: the two trade their storage, kept between sends, so
    // a sink that leaves during a send in play takes nothing from the heap.
    static constexpr size_t kPendingReserve = 16;
    std::vector<TSink*> pendingRemovals;
    std::vector<TSink*> draining;
    SSinkTable()
    {
        pendingRemovals.reserve(kPendingReserve);
        draining.reserve(kPendingReserve);
    }
};

// The event source of a class object for a sink type.
inline CGOBLifecycleSource& SourceOf(CGameObjectClass& gameObjectClass, CGOBLifecycleSink*)
{
    return gameObjectClass.GetLifecycleSource();
}
inline CGOBRenameSource& SourceOf(CGameObjectClass& gameObjectClass, CGOBRenameSink*)
{
    return gameObjectClass.GetRenameSource();
}
