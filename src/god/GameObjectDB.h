#pragma once
// The game-object database: the one registry of the named game objects of a
// running game. It gives each registered object a unique, case-insensitive
// full name (parent's name, '\', leaf name), finds objects by name, player
// alias ("_player", "_player2\gun") and Net ID, keeps names and the object
// tree consistent when objects are re-named and re-parented, and destroys
// objects, reporting adds, destroys and renames through the class objects'
// event sources. It owns one reference of every registered object and deletes
// volatile objects when their last reference goes; built-in objects (volatile
// false) are left to their owners. It keeps the tree of game-object classes
// that routes events to sinks registered for a class and its descendants, and
// bookmarks (Net ID marks) to roll back to.
//
// Listeners may call back into the database from their handlers. Objects
// whose last reference goes while a database operation is running are
// deleted when the outermost operation ends, so no operation (nor its
// caller) ever touches a freed object.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "god/AbsGameObjectDB.h"

class CGameObjectDB : public CAbsGameObjectDB {
public:
    static constexpr uint32_t kClassID = 0x0F002710;

    // Registers every class object of the category "GOBClass" and enters
    // the class entry of CGameObject.
    CGameObjectDB();
    // Destroys the player objects once, unregisters every class object (which
    // destroys their objects) and frees the tables.
    ~CGameObjectDB() override;

    uint32_t GetClassID() const override;
    bool IsKindOf(uint32_t classID) const override;

    // --- Class registry ---
    int32_t RegisterClass(CGameObjectClass* gameObjectClass) override;
    int32_t UnregisterClass(CGameObjectClass* gameObjectClass) override;
    void GetClassIDs(std::vector<uint32_t>& classIDs) override;
    int32_t GetDerivedClassIDs(uint32_t classID, std::vector<uint32_t>& classIDs, bool allGenerations) override;
    int32_t GetDerivedClassIDsByName(const std::string& className, std::vector<uint32_t>& classIDs,
                                     bool allGenerations) override;
    int32_t GetDerivedClassNames(uint32_t classID, std::vector<std::string>& names, bool allGenerations) override;
    int32_t GetDerivedClassNamesByName(const std::string& className, std::vector<std::string>& names,
                                       bool allGenerations) override;
    std::string GetClassName(uint32_t classID) override;
    uint32_t GetClassIDByName(const std::string& className) override;
    uint32_t GetBaseClassID(uint32_t classID) override;
    int32_t GetClassInfo(uint32_t classID, std::string& name, bool& isAbstract, bool& isScriptClass,
                         CClassInfo** classInfo) override;
    int32_t RegisterClassID(uint32_t baseClassID, uint32_t classID, const char* name) override;
    int32_t ChangeBaseClass(uint32_t newBaseClassID, uint32_t classID) override;

    // --- Objects ---
    // 0 registered (with its existing children); 1 refused.
    int32_t AddObject(CGameObject* object, CGameObject* parent) override;
    void GetObjectNames(std::vector<std::string>& names) override;
    void GetObjectsOfClass(uint32_t classID, std::vector<std::string>& names, bool includeDerived) override;
    void GetObjectListOfClass(uint32_t classID, std::vector<CGameObject*>& objects, bool includeDerived) override;
    CGameObject* FindObjectByName(const std::string& name) override;
    CGameObject* FindObjectByNetID(uint32_t netID) override;
    int32_t GetAllObjects(std::vector<CGameObject*>& objects) override;
    int32_t GetObjectsOfMachine(uint8_t machineID, std::vector<CGameObject*>& objects) override;
    // Each releases one database reference (after its descendants').
    int32_t DestroyObjectByName(const std::string& name) override;
    int32_t DestroyObjectByNetID(uint32_t netID) override;
    int32_t DestroyObjectsOfClass(uint32_t classID, bool includeDerived) override;
    int32_t DumpObjectByName(const std::string& name, bool withChildren) override;
    int32_t DumpObjectByNetID(uint32_t netID, bool withChildren) override;
    int32_t ReparentObject(CGameObject* object, CGameObject* newParent) override;
    // Gives a registered object a new leaf name and parent. 1 (nothing
    // changed) without an object, for an unregistered object or parent, an
    // empty or reserved leaf name, a parent inside the object's own subtree,
    // or when any new full name of the subtree is taken; otherwise the
    // object's OnSetParent answer when not 0, else 0.
    int32_t SetParent(CGameObject* object, const std::string& leafName, CGameObject* newParent) override;
    int32_t DestroyVolatileObjects(bool includeBuiltin) override;

    // --- Players ---
    // 0; 1 for an index of kMaxPlayerSlots or more (nothing changes).
    int32_t SetPlayer(CGameObject* object, uint32_t index) override;
    CGameObject* GetPlayer(uint32_t index) override;
    bool IsPlayer(const CGameObject* object) override;
    static constexpr uint32_t kMaxPlayerSlots = 256;

    // --- Event-sink registration by class ---
    int32_t AddLifecycleSink(uint32_t classID, CGOBLifecycleSink* sink) override;
    int32_t AddLifecycleSinkForAll(CGOBLifecycleSink* sink) override;
    int32_t RemoveLifecycleSink(CGOBLifecycleSink* sink) override;
    void ReserveLifecycleSinks(uint32_t sinks) override;
    void ReserveNameEntries(size_t entries, size_t length) override;
    int32_t AddRenameSink(uint32_t classID, CGOBRenameSink* sink) override;
    int32_t AddRenameSinkForAll(CGOBRenameSink* sink) override;
    int32_t RemoveRenameSink(CGOBRenameSink* sink) override;

    void SetMachineID(uint8_t machineID) override;
    uint8_t GetMachineID() const override { return mMachineID; }

    // The owner's before and after hooks: called around AddObject,
    // SetMachineID and the re-parenting step of SetParent (the application
    // brackets them with the memory hooks). Either may be null.
    using PFNDatabaseHook = void (*)();
    void SetHooks(PFNDatabaseHook before, PFNDatabaseHook after)
    {
        pfnBefore = before;
        pfnAfter = after;
    }
    void OnDumpObject(uint8_t dumpKind, CGameObject* object) override;

    // --- Added by the database ---
    virtual int32_t DumpClasses();
    virtual void DumpObjects();
    virtual int32_t DumpObjectsOfClass(const std::string& className, bool showEmptyClasses, bool showClassLines);
    virtual int32_t DumpByNetID();
    // Destroys the volatile top-level objects created at or after the mark,
    // except those whose names begin with '_'. 0.
    virtual int32_t RollbackToNetID(uint32_t mark);
    virtual uint32_t GetNextNetID();

    // Bookmarks: a mark is the next Net ID serial number.
    void GoToBookmark(uint32_t mark) override;
    uint32_t GetBookmarkPosition() override;
    // The objects the database holds (one per network ID).
    size_t GetObjectCount() const { return mNetIDs.size(); }

    // Holds back the deletion of objects whose last reference goes until
    // the outermost scope (or database operation) ends. Creators use it to
    // find out whether a listener destroyed a new object at once.
    class CDeferDeletion {
    public:
        explicit CDeferDeletion(CGameObjectDB& database);
        ~CDeferDeletion();
        CDeferDeletion(const CDeferDeletion&) = delete;
        CDeferDeletion& operator=(const CDeferDeletion&) = delete;

    private:
        CGameObjectDB& mDatabase;
    };
    // True while the object's deletion is held back.
    bool IsDeletionPending(const CGameObject* object) const;
    // True when the object is registered under its full name.
    bool IsRegistered(const CGameObject* object) const;

private:
    struct SClassEntry;
    // Calls the before hook now and the after hook when it goes.
    class CHookBracket;
    template <class TSink>
    struct SSinkTable;
    struct SSinkEntry;

    // Internal destroy: releases one reference after the descendants'.
    int32_t DestroyObject(CGameObject* object, CGameObjectClass* gameObjectClass);
    // The internal destroy of a found object with the sending flag set around
    // it; 1 without an object.
    int32_t DestroyWhileSending(CGameObject* object);
    void Rename(CGameObject* object, const std::string& name);
    bool IsSubtreeNameTaken(const CGameObject* object, const std::string& newFullName) const;
    void SendLifecycle(CGameObject* object, CGameObjectClass* gameObjectClass, uint8_t kind);
    void SendRename(CGameObject* object, const std::string& oldName, const std::string& newName);
    void SendPlayerChange(CGameObject* object, uint32_t index);
    void ApplyPendingSinkRemovals();
    void BeginOperation();
    void EndOperation();

    // Class registry helpers.
    SClassEntry* FindClass(uint32_t classID) const;
    SClassEntry* FindClassByName(const std::string& className) const;
    SClassEntry* FindOrCreateClass(uint32_t classID, uint32_t baseClassID);
    static bool IsInSubtree(const SClassEntry* root, const SClassEntry* entry);
    static void WalkDerived(const SClassEntry* root, bool allGenerations, std::vector<const SClassEntry*>& out);
    void RewireSinks(SClassEntry* entry);
    void DropSinksOfClass(CGameObjectClass* gameObjectClass);
    void DropSinksOfObject(const CGameObject* object);
    void UnlinkFromBase(SClassEntry* entry);
    template <class TSink>
    int32_t RegisterSink(SSinkTable<TSink>& table, SClassEntry* entry, TSink* sink);
    template <class TSink>
    int32_t RemoveSinkFromTable(SSinkTable<TSink>& table, TSink* sink);
    template <class TSink>
    void DetachEverywhere(TSink* sink);
    template <class TSink>
    void AttachToSubtree(SClassEntry* entry, TSink* sink);
    SSinkTable<CGOBLifecycleSink>& TableFor(CGOBLifecycleSink*) { return *mpLifecycleSinks; }
    SSinkTable<CGOBRenameSink>& TableFor(CGOBRenameSink*) { return *mpRenameSinks; }

    // Dump helpers.
    std::string ClassHeader(const SClassEntry* entry, bool withScriptMark) const;
    void DumpClassTree(SClassEntry* entry, const std::string& indent);
    void DumpClassObjects(SClassEntry* entry, const std::string& indent, bool showEmptyClasses, bool showClassLines);
    void DumpObject(CGameObject* object, const std::string& indent, bool withChildren);

    std::vector<CGameObject*> mPlayers;
    std::unordered_map<std::string, CGameObject*> mNames;
    // FindObjectByName's key, kept so that a look-up allocates nothing.
    std::string mLookupKey;
    std::unordered_map<uint32_t, CGameObject*> mNetIDs;
    // Nodes of removed entries, reused by the next objects added.
    std::vector<std::unordered_map<std::string, CGameObject*>::node_type> mSpareNames;
    std::vector<std::unordered_map<uint32_t, CGameObject*>::node_type> mSpareNetIDs;
    // AddObject's joined full name, kept so that it keeps its storage.
    std::string mJoinedName;
    bool mbJoinedNameInUse = false;
    std::unordered_map<std::string, SClassEntry*> mClassNames;
    std::map<uint32_t, std::unique_ptr<SClassEntry>> mClasses;  // ordered by class ID
    std::unique_ptr<SSinkTable<CGOBLifecycleSink>> mpLifecycleSinks;
    std::unique_ptr<SSinkTable<CGOBRenameSink>> mpRenameSinks;
    uint8_t mMachineID = 0;
    PFNDatabaseHook pfnBefore = nullptr;
    PFNDatabaseHook pfnAfter = nullptr;
    uint32_t mHookDepth = 0;
    uint32_t mSendDepth = 0;  // the sending flag, counted for nested sends
    bool mbShuttingDown = false;
    uint32_t mOperationDepth = 0;
    std::vector<std::pair<CGameObject*, CGameObjectClass*>> mPendingDeletes;
    std::vector<std::pair<CGameObject*, CGameObjectClass*>> mDeleteBatch;  // empty but while deleting
    bool mbDeleteBatchInUse = false;
    std::vector<const CGameObject*> mDestroying;  // destroys under way, innermost last
};
