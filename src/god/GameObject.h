#pragma once
// CGameObject is the base of everything that lives in the game-object
// database: a hierarchical, lower-cased name, a Net ID, an affiliation, a
// place in a parent/child tree, an enabled flag, a counted hidden state,
// named properties (stored, built in, and defaults of its class record), the
// script methods "AddProp" and "UpdateProp", and an event source that reports
// attribute changes. The database owns registered objects and calls the
// lifecycle hooks; a parent never owns its children.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/DispatchMethods.h"
#include "core/EventSinkNodes.h"
#include "core/EventSource.h"
#include "core/PropertySet.h"
#include "core/ReferenceCount.h"
#include "core/ZOVObject.h"

class CGameObject;
class CGameObjectClass;

// Sent when an attribute of an object changes; sinks read the new value from
// the object. The name is the normalised property name.
struct CAttributeChangeEvent {
    CGameObject* pObject = nullptr;
    std::string name;
};
using CAttributeChangeSink = CEventSink<CAttributeChangeEvent>;
using CAttributeChangeSource = CEventSource<CEventSink<CAttributeChangeEvent>, CAttributeChangeEvent>;

// Affiliations (the stored byte).
enum : uint8_t {
    kAffiliationUnaffiliated = 0,
    kAffiliationUnknown = 1,
    kAffiliationFriendly = 2,
    kAffiliationHostile = 3,
    kAffiliationNeutral = 4,
    kAffiliationTeam1 = 5,  // Team1 to Team8 are 5 to 12
    kAffiliationTeam8 = 12,
};
// The text an affiliation reports ("Unaffiliated", "UnknownAffiliation" ...);
// null outside the table.
const char* GetAffiliationText(uint8_t affiliation);

// A class-wide set of built-in property names. Each game-object class with
// built-in properties defines one as a static object; it links itself into a
// global list when built (no allocation) and leaves it at exit. The first
// object of the class fills it while it is empty.
class CStaticNameSet : public CPropertyNameSet {
public:
    CStaticNameSet();
    ~CStaticNameSet();
    CStaticNameSet(const CStaticNameSet&) = delete;
    CStaticNameSet& operator=(const CStaticNameSet&) = delete;

private:
    friend CStaticNameSet& RegisterStaticNameSet(CStaticNameSet& set);
    friend void ClearStaticNameSets();
    CStaticNameSet* mpNextSet = nullptr;
    CStaticNameSet* mpPrevSet = nullptr;
};
// Appends the set to the global list (the set's constructor does this).
CStaticNameSet& RegisterStaticNameSet(CStaticNameSet& set);
// Empties every registered set; the next object of each class refills it.
void ClearStaticNameSets();

class CGameObject : public CZOVObject,
                    public CReferenceCount,
                    public CPropertySet,
                    public CImplementsDispatchMethods,
                    public CAttributeChangeSource {
public:
    static constexpr uint32_t kClassID = 0x0F002712;

    CGameObject();
    ~CGameObject() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override;
    bool IsKindOf(uint32_t classID) const override;
    // Unlinks the object from its parent and children and resets it for
    // reuse: no references, no name, volatile, not in the database,
    // affiliation unknown. Called by the database on the last release.
    void Cleanup() override;

    // --- Virtual operations, in their table order ---
    // The class record's name; empty without one.
    void AppendDispatchName(std::string& text) override;
    virtual void OnCreate();
    // Asked before the database re-parents the object: 0 allows.
    virtual int32_t OnSetParent(CGameObject* newParent);
    virtual void OnAddedToDatabase();
    virtual void OnRemovedFromDatabase();
    // Counts a hide (true) or unhide (false) request and passes it on to
    // every child; an unhide at count 0 does nothing at all.
    virtual void SetHidden(bool hide);
    virtual void Enable();
    virtual void Disable();
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    void OnPropertyChanged(const std::string& name, const CValue& value) override;
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t GetDefaultProperty(const std::string& name, CValue& value) override;
    uint8_t AddBuiltinProperty(const std::string& name, const CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetPropertyNames(CPropertyNameSet& names) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    // Fills the map with the object's description for the debug dumps.
    virtual void GetDebugInfo(CPropertyMap& info);
    virtual CPropertyNameSet& GetBuiltinPropertyNames();

    // --- Names ---
    // The full name: leaf names from the top-level object down, joined by '\'.
    const std::string& GetFullName() const { return mName; }
    // The leaf name: the text after the last '\'.
    std::string GetName() const;
    // Stores the name trimmed and lower-cased (backslashes kept), in the
    // name's own storage when it holds it. Renaming a registered object goes
    // through the database instead.
    void SetName(const std::string& name);
    // Room for a full name of that many characters, so that an object made
    // ahead of its use is named, and registered, in play without the name
    // taking memory.
    void ReserveName(size_t length) { mName.reserve(length); }
    // The full name reached by climbing one level per leading "..\"; empty
    // when the name climbs above the top-level object.
    std::string ResolveRelativeName(const std::string& relativeName) const;

    // --- Net ID: low 24 bits serial number, top 8 bits machine ---
    uint32_t GetNetID() const { return mNetID; }
    // Used by the database to stamp the machine byte.
    void SetNetID(uint32_t netID) { mNetID = netID; }
    // The serial number the next constructed game object will get.
    static uint32_t PeekNextNetID();
    // Places the serial counter (the next object gets counter + 1, or 1 after
    // 0xFFFFFF): the tests' seam, and how objects made ahead of their use
    // give their serials back until they take them again with SetNetID.
    static void SetNetIDCounter(uint32_t counter);

    // --- State ---
    uint8_t GetAffiliation() const { return mAffiliation; }
    void SetAffiliation(uint8_t affiliation);
    bool IsVolatile() const { return mbVolatile; }
    void SetVolatile(bool isVolatile) { mbVolatile = isVolatile; }
    bool IsInDatabase() const { return mbInDatabase; }
    bool IsEnabled() const { return mbEnabled; }
    uint8_t GetHideCount() const { return mHideCount; }
    bool IsHidden() const { return mHideCount != 0; }
    CGameObjectClass* GetClass() const { return mpClass; }
    void SetClass(CGameObjectClass* gameObjectClass) { mpClass = gameObjectClass; }

    // --- Tree ---
    // Ordered by address. Its nodes come from the thread's kept list, so
    // children that come and go in play (effects, widgets) reuse the nodes
    // of the ones removed before them.
    using ChildSet = std::set<CGameObject*, std::less<CGameObject*>, TEventSinkNodeAllocator<CGameObject*>>;
    CGameObject* GetParent() const { return mpParent; }
    // Null until the first child is added (or room is made for children).
    const ChildSet* GetChildren() const { return mpChildren.get(); }
    // Makes the (empty) set the children go in, so that an object made
    // ahead of its use takes its first children in play without making it.
    void ReserveChildSet();
    // Links the child under this object; it takes this object's affiliation
    // and, when this object is hidden, one hide request.
    void AddChild(CGameObject* child);
    // 0 removed; 1 no such child.
    int32_t RemoveChild(CGameObject* child);
    // Counts every change of the children: one added or removed, or a
    // child's scene node replaced (NoteChildEdit). Equal counts: the same
    // children with the same nodes.
    uint32_t GetChildEdits() const { return mChildEdits; }
    void NoteChildEdit() { ++mChildEdits; }
    // True when this object is the other one or one of its ancestors.
    bool IsAncestorOf(const CGameObject* other) const;

    // Adds "affiliation", "hidden" and "enabled". A derived class has its own
    // such operation that calls its base's first.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The thread's stack of children that SetHidden walks (see there), with
    // room for this many from its first use.
    static constexpr size_t kHideWalkReserve = 256;
    static std::vector<CGameObject*>& HideWalkStack();

private:
    void SendAttributeChange(const std::string& name);

    std::string mName;
    uint32_t mNetID;
    uint8_t mAffiliation = kAffiliationUnknown;
    bool mbVolatile = true;
    bool mbInDatabase = false;
    bool mbEnabled = true;
    uint8_t mHideCount = 0;
    uint32_t mChildEdits = 0;
    CGameObjectClass* mpClass = nullptr;
    CGameObject* mpParent = nullptr;
    std::unique_ptr<ChildSet> mpChildren;

    static CStaticNameSet msBuiltinNames;
};
