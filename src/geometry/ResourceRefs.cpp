#include "geometry/ResourceRefs.h"

#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "storage/ResourceGenerator.h"
#include "storage/ResourceManager.h"

namespace {

// Kept: every mesh or material let go gives its resources back through it.
CResourceManager* HeldResources() {
    static CNamedObjectCache<CResourceManager> cache("ResMgr");
    return cache.Get();
}

}  // namespace

void HoldResource(CResource* resource) {
    if (resource) resource->AddRef();
}

void GiveBackResource(CResource*& resource) {
    if (!resource) return;
    if (CResourceManager* manager = HeldResources()) {
        manager->ReleaseResource(resource);
    } else if (resource->DecRef() == 0) {
        if (CResourceGenerator* generator = resource->GetGenerator())
            generator->DestroyResource(nullptr, resource);
        else
            delete resource;
    }
    resource = nullptr;
}

int32_t AcquireNamedResource(const std::string& name, uint16_t type, CPackage* package, CResource*& out) {
    out = nullptr;
    CResourceManager* manager = HeldResources();
    if (!manager) return 1;
    CResource* found = nullptr;
    const int32_t result = manager->GetResource(name, found, nullptr, package);
    if (result != 0) return result;
    if (!found || found->GetResTypeID() != type) {
        if (found) manager->ReleaseResource(found);
        return 1;
    }
    out = found;
    return 0;
}
