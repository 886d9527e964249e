#pragma once
// CPropertySet gives an object named properties whose values are CValues.
// A property is either stored in the set's own map (created on first need)
// or built in, answered by a subclass through the virtual hooks below, so
// one interface covers both. Names are trimmed and lower-cased before any
// use; hooks receive the normalised name. Values that are not stored live in
// a ring of 20 temporary values shared by all sets: such a result stays
// valid until 20 more such lookups have happened.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "core/Value.h"

using CPropertyMap = std::unordered_map<std::string, CValue>;
using CPropertyNameSet = std::set<std::string>;

// Answers of the decision hooks GetBuiltinProperty, GetDefaultProperty,
// AddBuiltinProperty and SetBuiltinProperty.
enum : uint8_t {
    kPropertyHandled = 0,  // the hook supplied / applied the value
    kPropertyPassOn = 1,   // not built in: the set stores it, or has no value
    kPropertyRefused = 2,
};

class CPropertySet {
public:
    CPropertySet();
    CPropertySet(const CPropertySet&) = delete;
    CPropertySet& operator=(const CPropertySet&) = delete;
    virtual ~CPropertySet();

    // 0 added; 1 refused or already stored.
    int32_t AddProperty(const std::string& name, const CValue& value);
    // 0 set (an unknown name is added unless a hook refuses); 1 refused. A
    // stored property keeps its kind when a text is written to it.
    int32_t SetProperty(const std::string& name, const CValue& value);
    // SetProperty for a name already in its normal form (as NormalizedKey
    // gives it), for readers that normalised their names on the way in.
    int32_t SetNormalProperty(const std::string& normalName, const CValue& value);
    // Never null: the stored value itself (writable in place), else a ring
    // slot holding the built-in or default value, or marked invalid.
    CValue& GetProperty(const std::string& name);
    // GetProperty for a name already in its normal form, for readers that
    // keep their names normalised (a frequent read then copies no name).
    CValue& GetNormalProperty(const std::string& normalName);
    CValue& GetValue(const std::string& name) { return GetProperty(name); }
    // Always 0; built-in properties cannot be removed.
    int32_t RemoveProperty(const std::string& name);

    // Stored and built-in names, each once.
    void GetAllPropertyNames(CPropertyNameSet& names);
    uint32_t GetPropertyCount();
    // Stored properties, then whatever the built-in hook adds.
    void GetProperties(CPropertyMap& properties);
    // Copies the source's stored properties: all of them with copyAll set,
    // else only the names this set already stores. Always 0.
    int32_t CopyProperties(const CPropertySet& source, uint8_t copyAll);
    void RemoveAllProperties();
    // How many properties the set stores (the built-ins not counted).
    size_t GetStoredCount() const;
    // Removes every stored property, no hook told, and keeps the room they
    // took: a set used again (a pooled object) stores as many again without
    // taking from the heap. The built-in properties are untouched.
    void RemoveStoredKeepingRoom();
    // Room for `count` stored properties (names that fit a short text,
    // values that hold none) to be stored without taking from the heap: the
    // map's buckets and nodes are made now, as storing that many would make
    // them, and nothing is stored (a store made for it counts as absent
    // until used, as PrepareStore's).
    void ReserveStored(size_t count);

    // The next slot of the shared ring of temporary values.
    static CValue& NextTempValue();

    // Hooks, overridden by sets with built-in properties (base answers in
    // brackets): change notice [nothing]; built-in and default lookups [1];
    // add and set of a built-in [1, store it]; removal notice, names and
    // values of the built-ins, remove-all and copy notices [nothing].
    virtual void OnPropertyChanged(const std::string& name, const CValue& value);
    virtual uint8_t GetBuiltinProperty(const std::string& name, CValue& value);
    virtual uint8_t GetDefaultProperty(const std::string& name, CValue& value);
    virtual uint8_t AddBuiltinProperty(const std::string& name, const CValue& value);
    virtual uint8_t SetBuiltinProperty(const std::string& name, const CValue& value);
    virtual void OnPropertyRemoved(const std::string& name, const CValue& oldValue);
    virtual void GetPropertyNames(CPropertyNameSet& names);
    virtual void GetBuiltinProperties(CPropertyMap& properties);
    virtual void OnRemoveAllProperties();
    virtual void OnCopyProperties(const CPropertySet& source, uint8_t copyAll);
    virtual void OnPropertiesCopied();

    // Makes the store of stored properties ahead (it counts as absent until
    // used), with a node kept for the first property stored, its name and
    // value given room for the given lengths: a set that stores its first
    // property in play then takes nothing from the heap for it.
    void PrepareStore(size_t nameRoom, size_t textRoom);

private:
    struct SStore;  // the stored properties' map and the nodes it is made of

    // The store, made (or marked used) now.
    SStore& EnsureStore();
    // The store, made ahead when there is none: it counts as absent until
    // a property is stored.
    SStore& StoreAhead();
    // Whether the set has a store in use.
    bool HasStore() const;
    CValue* FindStored(const std::string& normalName);
    void Store(const std::string& normalName, const CValue& value);

    std::unique_ptr<SStore> m_pProperties;
};

// Releases the text buffers of the ring's slots and empties them; the
// mission tear-down calls it.
void ClearPropertyValueRing();
// Gives each slot of that ring room for a text of the given length, so that
// the reads of play (a class's default texts) find it ready.
void PreparePropertyValueRing(size_t textRoom);
