#pragma once
// The interface through which the whole program uses the game-object
// database. There is one installed database at a time (GetGOD); class
// registrations made before it exists are queued and replayed when it is
// installed. The database also tells listeners, through its player-change
// source, which game object each player controls; it alone sends there.
#include <cstdint>
#include <string>
#include <vector>

#include "core/BookmarkHost.h"
#include "core/ClassRegistration.h"
#include "core/EventSource.h"
#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"

class CGameObject;
class CClassInfo;

// A player slot changed: the object now in it (null when cleared) and the slot.
struct CPlayerChangeEvent {
    CGameObject* pObject = nullptr;
    uint32_t ulIndex = 0;
};
using CPlayerChangeSink = CEventSink<CPlayerChangeEvent>;
using CPlayerChangeSource = CEventSource<CEventSink<CPlayerChangeEvent>, CPlayerChangeEvent>;

// A Net ID is the making machine's ID in its top byte over a serial.
constexpr uint32_t kNetIDMachineShift = 24;
constexpr uint32_t kNetIDSerialMask = 0x00FFFFFF;
// The Net ID with its machine byte made `machine`, its serial kept.
constexpr uint32_t StampNetIDMachine(uint32_t netID, uint32_t machine)
{
    return (netID & kNetIDSerialMask) | (machine << kNetIDMachineShift);
}
// The part of a Net ID that a change of machine ID leaves alone. Every
// object is made here from one counter, so it tells live objects apart; an
// owner that keeps objects by Net ID across a SetMachineID keys by it.
constexpr uint32_t NetIDSerial(uint32_t netID) { return netID & kNetIDSerialMask; }

class CAbsGameObjectDB : public CZOVObject, public CBookmarkHost, public CPlayerChangeSource {
public:
    static constexpr uint32_t kClassID = 0x0F002711;

    // Registers itself with the class manager as "GOD".
    CAbsGameObjectDB();
    // Unregisters "GOD"; a database deleted while installed is uninstalled.
    ~CAbsGameObjectDB() override;

    bool IsKindOf(uint32_t classID) const override;

    // --- The global instance ---
    static CAbsGameObjectDB* GetGOD();
    // Installs the database, then replays the queued class registrations.
    // A database installed after another held the class links (one deleted,
    // or replaced) is given every class link first: the links register only
    // once in a process, and a database without them knows no class.
    static void SetGOD(CAbsGameObjectDB* database);
    // Deletes the installed database and frees the queued registrations.
    static void DeleteGOD();
    // Enters a class under its base in the installed database's class
    // registry, or queues the link (and the name, when given) until a
    // database is installed. 0, or the database's answer.
    static int32_t RegisterGameObjectClass(uint32_t baseClassID, uint32_t classID, const char* name);

    // --- Class registry ---
    virtual int32_t RegisterClass(CGameObjectClass* gameObjectClass) = 0;
    virtual int32_t UnregisterClass(CGameObjectClass* gameObjectClass) = 0;
    virtual void GetClassIDs(std::vector<uint32_t>& classIDs) = 0;
    virtual int32_t GetDerivedClassIDs(uint32_t classID, std::vector<uint32_t>& classIDs, bool allGenerations) = 0;
    virtual int32_t GetDerivedClassIDsByName(const std::string& className, std::vector<uint32_t>& classIDs,
                                             bool allGenerations) = 0;
    virtual int32_t GetDerivedClassNames(uint32_t classID, std::vector<std::string>& names, bool allGenerations) = 0;
    virtual int32_t GetDerivedClassNamesByName(const std::string& className, std::vector<std::string>& names,
                                               bool allGenerations) = 0;
    virtual std::string GetClassName(uint32_t classID) = 0;
    virtual uint32_t GetClassIDByName(const std::string& className) = 0;
    virtual uint32_t GetBaseClassID(uint32_t classID) = 0;
    virtual int32_t GetClassInfo(uint32_t classID, std::string& name, bool& isAbstract, bool& isScriptClass,
                                 CClassInfo** classInfo) = 0;
    virtual int32_t RegisterClassID(uint32_t baseClassID, uint32_t classID, const char* name) = 0;
    virtual int32_t ChangeBaseClass(uint32_t newBaseClassID, uint32_t classID) = 0;

    // --- Objects ---
    virtual int32_t AddObject(CGameObject* object, CGameObject* parent) = 0;
    virtual void GetObjectNames(std::vector<std::string>& names) = 0;
    virtual void GetObjectsOfClass(uint32_t classID, std::vector<std::string>& names, bool includeDerived) = 0;
    virtual void GetObjectListOfClass(uint32_t classID, std::vector<CGameObject*>& objects, bool includeDerived) = 0;
    virtual CGameObject* FindObjectByName(const std::string& name) = 0;
    virtual CGameObject* FindObjectByNetID(uint32_t netID) = 0;
    // The object made here whose Net ID was kept, maybe before a
    // SetMachineID: objects made here carry this machine's byte.
    CGameObject* FindObjectMadeHere(uint32_t netID);
    // DestroyObjectByNetID of the object FindObjectMadeHere finds; 1 when none.
    int32_t DestroyObjectMadeHere(uint32_t netID);
    virtual int32_t GetAllObjects(std::vector<CGameObject*>& objects) = 0;
    virtual int32_t GetObjectsOfMachine(uint8_t machineID, std::vector<CGameObject*>& objects) = 0;
    virtual int32_t DestroyObjectByName(const std::string& name) = 0;
    virtual int32_t DestroyObjectByNetID(uint32_t netID) = 0;
    virtual int32_t DestroyObjectsOfClass(uint32_t classID, bool includeDerived) = 0;
    virtual int32_t DumpObjectByName(const std::string& name, bool withChildren) = 0;
    virtual int32_t DumpObjectByNetID(uint32_t netID, bool withChildren) = 0;
    virtual int32_t ReparentObject(CGameObject* object, CGameObject* newParent) = 0;
    virtual int32_t SetParent(CGameObject* object, const std::string& leafName, CGameObject* newParent) = 0;
    virtual int32_t DestroyVolatileObjects(bool includeBuiltin) = 0;

    // --- Players ---
    virtual int32_t SetPlayer(CGameObject* object, uint32_t index) = 0;
    virtual CGameObject* GetPlayer(uint32_t index) = 0;
    virtual bool IsPlayer(const CGameObject* object) = 0;

    // --- Event-sink registration by class ---
    virtual int32_t AddLifecycleSink(uint32_t classID, CGOBLifecycleSink* sink) = 0;
    virtual int32_t AddLifecycleSinkForAll(CGOBLifecycleSink* sink) = 0;
    virtual int32_t RemoveLifecycleSink(CGOBLifecycleSink* sink) = 0;
    // Makes now, on the calling thread, the storage that `sinks` lifecycle
    // sinks listening to every class (and to the player changes) would
    // take as they register: a loader calls it for the listeners that play
    // will add. Nothing here.
    virtual void ReserveLifecycleSinks(uint32_t /*sinks*/) {}
    // Makes up to `entries` more of the entries the database keeps for the
    // next objects it registers (as many as it has room for), their names
    // holding `length` characters: objects made ahead of their use are then
    // registered in play under their long names without taking memory.
    // Nothing here.
    virtual void ReserveNameEntries(size_t /*entries*/, size_t /*length*/) {}
    virtual int32_t AddRenameSink(uint32_t classID, CGOBRenameSink* sink) = 0;
    virtual int32_t AddRenameSinkForAll(CGOBRenameSink* sink) = 0;
    virtual int32_t RemoveRenameSink(CGOBRenameSink* sink) = 0;

    // The top byte of the Net IDs of the objects this machine adds.
    virtual uint8_t GetMachineID() const = 0;
    virtual void SetMachineID(uint8_t machineID) = 0;
    // Called for each object a dump lists (kind 1 objects, 2 by Net ID,
    // 3 of a class); does nothing here.
    virtual void OnDumpObject(uint8_t dumpKind, CGameObject* object);

private:
    static void ReplayQueuedRegistrations();
    static void ReplayClassLinks(CAbsGameObjectDB* database);
    static void FreeQueuedRegistrations();
};

// Enters a game-object class under its base in the database's class registry
// during the start-up registration of static classes (see ClassRegistration.h):
//   CGameObjectClassLink g_simpleLink(CGameObject::kClassID, CSimpleGameObject::kClassID);
class CGameObjectClassLink : public CStaticRegistration {
public:
    CGameObjectClassLink(uint32_t baseClassID, uint32_t classID, const char* name = nullptr);
    ~CGameObjectClassLink() override;

protected:
    void OnRegister() final;

private:
    friend class CAbsGameObjectDB;
    uint32_t mBaseClassID;
    uint32_t mClassID;
    const char* mpszName;
    // The links that registered, in registration order (no allocation).
    CGameObjectClassLink* mpPrevRegistered = nullptr;
    CGameObjectClassLink* mpNextRegistered = nullptr;
    bool mbRegistered = false;
};

// Lets one listener register for several classes and still tell, from the
// source it is called with, through which registration an event came:
//   if (db->AddLifecycleSink(16008, &mRedirector) == 0) {
//       mRedirector.SetTarget(this); mRedirector.SetDatabase(db);
//   }
// Its own sink operations are not supported (2); it only passes events on.
template <class TDatabase>
class CGOBLifecycleEventRedirector : public CGOBLifecycleSource, public CGOBLifecycleSink {
public:
    CGOBLifecycleEventRedirector() = default;
    // Leaves its database registration when it still has one, provided the
    // database is still the installed one (a deleted database is not asked).
    ~CGOBLifecycleEventRedirector() override
    {
        if (mpTarget && mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) {
            if (mpDatabase->RemoveLifecycleSink(this) == 0) {
                mpTarget = nullptr;
                mpDatabase = nullptr;
            }
        }
    }

    void SetTarget(CGOBLifecycleSink* target) { mpTarget = target; }
    CGOBLifecycleSink* GetTarget() const { return mpTarget; }
    void SetDatabase(TDatabase* database) { mpDatabase = database; }
    TDatabase* GetDatabase() const { return mpDatabase; }

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override
    {
        if (!mpTarget) return true;
        return mpTarget->HandleEvent(event, this);
    }

    int32_t AddSink(CGOBLifecycleSink*) override { return 2; }
    int32_t RemoveSink(CGOBLifecycleSink*) override { return 2; }
    int32_t RemoveAllSinks() override { return 2; }
    void SetFilter(CGOBLifecycleSink*) override {}
    void ClearFilter() override {}

private:
    CGOBLifecycleSink* mpTarget = nullptr;
    TDatabase* mpDatabase = nullptr;
};
