#pragma once
// CResource is the base of every item of loaded data (meshes, textures,
// scripts, blobs ...). A resource carries its normalised name, a 16-bit
// reference count, the generator that made it, its size for the manager's
// accounting and a pinned flag. The name is held in the object, beside the
// count (short names without a block of their own), so that a lookup that
// compares the name and takes a reference reads one place in memory; the
// name's hashes are worked out once, when it is set. Only the resource manager changes the count
// and decides when a resource goes; it is destroyed only through its
// generator. CResCreateArgs is the base of every kind's creation arguments.
#include <cstdint>
#include <string>

#include "core/ReferenceCount.h"
#include "core/StringHash.h"
#include "core/ZOVObject.h"
#include "storage/NameWords.h"

class CPackage;
class CResourceGenerator;

// Passed unchanged from the manager to the generator; null means none.
class CResCreateArgs : public CZOVObjCreateArgs {
public:
    CResCreateArgs() = default;
    CResCreateArgs(const CResCreateArgs&) = default;
    CResCreateArgs& operator=(const CResCreateArgs&) = default;
    ~CResCreateArgs() override = default;
};

class CResource : public CReferenceCount {
public:
    // Count 0, no name, size 0, not pinned. Resource classes made by the
    // generator templates are default-constructible; the template then
    // binds its generator (BindGenerator) before anything else sees it.
    explicit CResource(CResourceGenerator* generator = nullptr);
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;
    // Frees the name.
    ~CResource() override;

    // The kind's resource type number (high byte: the category).
    virtual uint16_t GetResTypeID() const = 0;
    // Frees the loaded data and returns the object to its freshly made
    // state, ready to be read again.
    virtual void Unload() = 0;
    // Whether the resource may rest in the cache once unreferenced.
    virtual bool IsPurgeable() const;
    virtual bool IsPinned() const;
    // Gives back data held by a device (a texture's copy in the graphics
    // device); nothing in the base.
    virtual void ReleaseDeviceData();
    // Releases, through the manager, the resources this one refers to and
    // answers whether it may then be kept in the cache.
    virtual bool ReleaseDependencies();
    // Acquires again what ReleaseDependencies gave back, looking first in
    // the given package (may be null).
    virtual void LoadDependencies(CPackage* package);

    // The name: null until one is given. The manager's tables hash it, so
    // it must not change while the manager knows the resource.
    const std::string* GetName() const { return m_bHasName ? &m_name : nullptr; }
    bool HasName() const { return m_bHasName; }
    // The name, or the empty text when there is none.
    const std::string& GetNameText() const { return m_name; }
    // Trimmed and lower-cased (backslashes kept); an empty text frees the
    // name, so the resource has none.
    void SetName(const std::string& name);
    // Gives the resource an empty name string when it has none.
    void EnsureName();
    // HashName of the name text (of the empty text when there is none), by
    // which the manager's tables key the resource.
    SNameHash GetNameHash() const { return m_nameHash; }
    // HashNameWords of the name text, for lookups of the name exactly as
    // stored.
    size_t GetNameWordHash() const { return m_nameWordHash; }

    CResourceGenerator* GetGenerator() const { return m_pGenerator; }
    // For the generator templates only: binds the generator of a resource
    // made without one. Asserts when another generator is already bound.
    void BindGenerator(CResourceGenerator* generator);

    uint32_t GetSize() const { return m_ulSize; }
    void SetSize(uint32_t size) { m_ulSize = size; }
    void AddSize(uint32_t bytes) { m_ulSize += bytes; }

    uint8_t GetPinnedFlag() const { return m_ucPinned; }
    void SetPinned(uint8_t pinned) { m_ucPinned = pinned; }

private:
    // Laid out to follow the reference count directly.
    uint8_t m_ucPinned = 0;
    bool m_bHasName = false;
    uint32_t m_ulSize = 0;
    std::string m_name;  // empty while there is no name
    CResourceGenerator* m_pGenerator;  // not owned
    // Both are 0 for the empty text.
    size_t m_nameWordHash = 0;
    SNameHash m_nameHash{0, 0};
};
