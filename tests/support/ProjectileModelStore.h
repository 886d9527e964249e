#pragma once
// A resource manager registered as "ResMgr" holding small stand-ins (a
// triangle each) for the projectiles' default models, so that classes which
// load their own model can be made without a pack. Withdrawn and freed with
// the store.
#include "core/ClassManager.h"
#include "storage/ResourceManager.h"
#include "support/TriangleModel.h"

// The stand-ins into a resource manager that exists already.
inline void AddProjectileModels(CResourceManager& resources)
{
    for (const char* name : {"default.pmdl", "bomblet.pmdl", "laser.pmdl"})
        resources.AddResource(MakeTriangleModel(name, 1.0f));
}

class CProjectileModelStore {
public:
    CProjectileModelStore() : mResources(0)
    {
        AddProjectileModels(mResources);
        GetClassManager()->RegisterObject("ResMgr", &mResources);
    }
    ~CProjectileModelStore() { GetClassManager()->UnregisterObject("ResMgr"); }
    CProjectileModelStore(const CProjectileModelStore&) = delete;
    CProjectileModelStore& operator=(const CProjectileModelStore&) = delete;

private:
    CResourceManager mResources;
};
