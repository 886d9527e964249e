#pragma once
// The class manager creates objects by class ID, by class name (compared
// trimmed and lower-cased) or by a decimal text that is an ID, through the
// registered factories, and keeps the program's named instances ("TaskMgr",
// "Config", "ResMgr" ...). It reports registrations, creations and
// destructions as CClassMgrEvent. It never owns a factory or a named object.
// Callers that look an instance up by name check its class with a checked
// down-cast (FindNamedObject) and treat a failed cast as "not found".
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventSource.h"
#include "core/Factory.h"
#include "core/ZOVObject.h"

struct CClassMgrEvent {
    enum : uint8_t {
        kFactoryRegistered = 0,
        kFactoryUnregistered = 1,
        kObjectRegistered = 2,
        kObjectUnregistered = 3,
        kObjectCreated = 4,
        kObjectDestroying = 5,
    };
    CFactory* pFactory = nullptr;  // may be null
    CZOVObject* pObject = nullptr;  // may be null
    uint8_t ucKind = 0;
};

using CClassMgrEventSink = CEventSink<CClassMgrEvent>;
using CClassMgrEventSource = CEventSource<CEventSink<CClassMgrEvent>, CClassMgrEvent>;

class CClassManager : public CClassMgrEventSource {
public:
    CClassManager();
    ~CClassManager() override;

    // Factories. The first registration of a class ID wins; a later one is
    // ignored without an event. The name table keeps the latest factory of
    // a name. Unregistration goes by ID.
    void RegisterFactory(CFactory* factory, const std::string& className);
    void UnregisterFactory(uint32_t classID);
    CFactory* FindFactory(uint32_t classID) const;
    CFactory* FindFactoryByName(const std::string& name) const;
    // A number text (IsNumberText) is a decimal class ID, anything else a name.
    CFactory* FindFactoryByNameOrID(const std::string& text) const;
    // Empties the list, then appends every factory tagged with the category.
    void GetFactoriesInCategory(const std::string& category, std::vector<CFactory*>& factories) const;

    // Creation: null when there is no factory or it fails; each call sends
    // one kObjectCreated event all the same.
    CZOVObject* CreateObject(uint32_t classID, CZOVObjCreateArgs* args);
    CZOVObject* CreateObjectByName(const std::string& className, CZOVObjCreateArgs* args);
    // A number text (IsNumberText) is a decimal class ID, anything else a name.
    CZOVObject* CreateObjectByNameOrID(const std::string& text, CZOVObjCreateArgs* args);
    // Lets the factory of the object's class destroy it (or deletes it when
    // there is none) after a kObjectDestroying event. Null is ignored.
    void DestroyObject(CZOVObject* object);

    // Named instances; names are compared exactly, case included. The first
    // registration of a name keeps it.
    void RegisterObject(const std::string& name, CZOVObject* object);
    CZOVObject* FindObject(const std::string& name) const;
    void UnregisterObject(const std::string& name);
    // Empties the list, then fills it with every name in ascending byte order.
    void GetObjectNames(std::vector<std::string>& names) const;
    // Changes whenever any class manager's named instances may have changed
    // (a name registered or withdrawn, a manager made or destroyed), so a
    // caller may keep what it looked up for as long as this stays the same.
    static uint64_t GetNamedObjectsGeneration() { return s_namedObjectsGeneration.load(std::memory_order_relaxed); }
    // Look-ups of named instances by name so far, by every class manager: a
    // benchmark's steady frame should add none.
    static uint64_t GetNameLookupCount() { return s_nameLookups.load(std::memory_order_relaxed); }

    // The named instance checked as T: null when absent or of another class.
    template <class T>
    T* FindNamedObject(const std::string& name) const
    {
        return dynamic_cast<T*>(FindObject(name));
    }

    // Class libraries: every class is linked into the program, so these
    // load nothing. A library ID of 0 means "not loaded".
    uint32_t LoadClassLibrary(const std::string& name);
    uint32_t LoadSystemClassLibrary(const std::string& libraryName);
    int32_t UnloadClassLibrary(uint32_t libraryID);
    void SetClassLibraryRegistryKey(const std::string& registryKey, const std::string& valueName);
    CZOVObject* GetClassLibraryObject(uint32_t libraryID);
    int32_t GetClassLibraries(std::map<std::string, uint32_t>& libraries);
    void UnloadAllClassLibraries();

private:
    void Send(CFactory* factory, CZOVObject* object, uint8_t kind);
    // Asks the factory (when there is one) and reports the creation.
    CZOVObject* CreateWith(CFactory* factory, CZOVObjCreateArgs* args);

    std::map<uint32_t, CFactory*> m_factoriesByID;
    std::unordered_map<std::string, CFactory*> m_factoriesByName;
    std::unordered_map<std::string, CZOVObject*> m_objects;
    static void NamedObjectsChanged() { s_namedObjectsGeneration.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<uint64_t> s_namedObjectsGeneration{0};
    static inline std::atomic<uint64_t> s_nameLookups{0};
};

// The singleton, made on first use; null for good after ReleaseClassManager.
CClassManager* GetClassManager();

// A new object of the class made through the class manager, checked to be a
// T; none otherwise (an object of another class is destroyed again).
template <class T>
T* CreateObjectAs(uint32_t classID, CZOVObjCreateArgs* args = nullptr)
{
    CClassManager* manager = GetClassManager();
    if (!manager) return nullptr;
    CZOVObject* object = manager->CreateObject(classID, args);
    T* made = dynamic_cast<T*>(object);
    if (!made && object) manager->DestroyObject(object);
    return made;
}
void ReleaseClassManager();

// The named instance of the class manager checked as T; null when there is
// no class manager, no such name, or the object is of another class.
template <class T>
T* FindNamedObject(const std::string& name)
{
    CClassManager* manager = GetClassManager();
    return manager ? manager->FindNamedObject<T>(name) : nullptr;
}
