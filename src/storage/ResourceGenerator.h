#pragma once
// One generator class per kind of resource: it answers the kind's type
// name, its resource type number (high byte: the category) and its file
// extension, and creates, loads, reloads and destroys resources of its kind
// for the resource manager, which owns the generators. The templates
// CTmplResGenerator and CStdResGenerator implement the life-cycle once for
// every resource class; a concrete generator supplies its names, its number
// and ReadResource, the reading of its file format.
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "core/ZOVObject.h"
#include "storage/Resource.h"

class CPackage;
class CResourceManager;
class CStorage;

// Result codes of the generators (0 is success).
enum : int32_t {
    kResourceFailed = 1,
    kResourceOutOfMemory = 100,
};

class CResourceGenerator : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F000004;

    CResourceGenerator() = default;
    ~CResourceGenerator() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    virtual const char* GetTypeName() const = 0;
    virtual uint16_t GetResTypeID() const = 0;
    // Without a dot.
    virtual const char* GetExtension() const = 0;

    // A new resource with count 0; the out pointer is written only on success.
    virtual int32_t CreateResource(CResourceManager* manager, CResource*& out, const std::string& name,
                                   CResCreateArgs* args) = 0;
    // A new resource read from the open item; the out pointer is written
    // only on success.
    virtual int32_t LoadResource(CResourceManager* manager, CResource*& out, const std::string& name, CStorage& item,
                                 CResCreateArgs* args, CPackage* package, uint8_t flag) = 0;
    // Replaces an existing resource's data; the object survives whatever
    // the result.
    virtual int32_t ReloadResource(CResourceManager* manager, CResource* resource, const std::string& name,
                                   CStorage& item, CResCreateArgs* args, CPackage* package, uint8_t flag) = 0;
    // Destroys the resource (when there is one) and nulls the pointer.
    virtual int32_t DestroyResource(CResourceManager* manager, CResource*& resource) = 0;
    virtual int32_t InitResource(CResourceManager* manager, CResource* resource) = 0;

    // The name handed out in place of a resource of this kind that cannot
    // be found; set through the manager. Empty when none.
    const std::string& GetDefaultResourceName() const { return m_defaultName; }
    void SetDefaultResourceName(const std::string& name) { m_defaultName = name; }

private:
    std::string m_defaultName;
};

// The life-cycle of resource class T over the generator base B.
template <class T, class B>
class CTmplResGenerator : public B {
public:
    static_assert(std::is_base_of_v<CResource, T>, "generators make resources");

    int32_t CreateResource(CResourceManager* manager, CResource*& out, const std::string& name,
                           CResCreateArgs* args) override
    {
        T* resource = nullptr;
        const int32_t result = Make(manager, resource, name, args);
        if (result == 0) out = resource;
        return result;
    }

    int32_t LoadResource(CResourceManager* manager, CResource*& out, const std::string& name, CStorage& item,
                         CResCreateArgs* args, CPackage* package, uint8_t flag) override
    {
        T* resource = nullptr;
        int32_t result = Make(manager, resource, name, args);
        if (result != 0) return result;
        result = ReadResource(manager, resource, item, package, flag);
        if (result != 0) {
            delete resource;
            return result;
        }
        out = resource;
        return 0;
    }

    int32_t ReloadResource(CResourceManager* manager, CResource* resource, const std::string& name, CStorage& item,
                           CResCreateArgs* args, CPackage* package, uint8_t flag) override
    {
        T* typed = dynamic_cast<T*>(resource);
        if (!typed) return kResourceFailed;
        typed->Unload();
        int32_t result = this->InitResource(manager, typed);
        if (result == 0 && args) result = ApplyCreateArgs(manager, typed, args);
        if (result != 0) return result;
        typed->SetName(name);
        typed->SetSize(static_cast<uint32_t>(sizeof(T)));
        return ReadResource(manager, typed, item, package, flag);
    }

    int32_t DestroyResource(CResourceManager*, CResource*& resource) override
    {
        delete resource;
        resource = nullptr;
        return 0;
    }

    int32_t InitResource(CResourceManager*, CResource*) override { return 0; }

    virtual int32_t ApplyCreateArgs(CResourceManager*, CResource*, CResCreateArgs*) { return 0; }
    // Reads the item into the resource (new or emptied); adds the bytes of
    // data it keeps to the resource's size.
    virtual int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                                 uint8_t flag) = 0;

private:
    // Steps shared by create and load: make, initialise, apply the
    // arguments, name and size. Nothing is left behind on failure.
    int32_t Make(CResourceManager* manager, T*& out, const std::string& name, CResCreateArgs* args)
    {
        T* resource = nullptr;
        if constexpr (std::is_constructible_v<T, CResourceGenerator*>) {
            resource = new (std::nothrow) T(this);
        } else {
            resource = new (std::nothrow) T();
            if (resource) resource->BindGenerator(this);
        }
        if (!resource) return kResourceOutOfMemory;
        int32_t result = this->InitResource(manager, resource);
        if (result == 0 && args) result = ApplyCreateArgs(manager, resource, args);
        if (result != 0) {
            delete resource;
            return result;
        }
        resource->SetName(name);
        resource->SetSize(static_cast<uint32_t>(sizeof(T)));
        out = resource;
        return 0;
    }
};

// The generator base of every concrete generator of resource class T.
template <class T>
class CStdResGenerator : public CTmplResGenerator<T, CResourceGenerator> {};
