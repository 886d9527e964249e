#pragma once
// Particle scripts in packs under a temporary host root, read through a real
// resource manager ("ResMgr") with the particle, texture and material
// generators; "Random" is one generator for the whole executable (the
// particle models keep it), reseeded for each test.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "gl/TgaWriter.h"
#include "particles/script/ParticleAnimation.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleModelScript.h"
#include "particles/script/ParticleSystemScript.h"
#include "platform/vu0/Vu0Random.h"
#include "storage/ResourceManager.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"

inline CRandom& TestRandom()
{
    static CRandom* random = new CRandom(1);
    return *random;
}

// A 2 x 2 white texture as the texture generator reads it.
inline std::string WhiteTexture()
{
    const uint32_t pixels[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const std::vector<uint8_t> tga = TgaWriter::Encode32(2, 2, pixels);
    return std::string(tga.begin(), tga.end());
}

class ParticleScripts : public ::testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        for (uint32_t id : {15010u, 15014u, 16162u, 16163u, 16175u}) ASSERT_EQ(manager->LoadGenerator(id, nullptr), 0);
        manager->AddExtensionAlternates(CResourceManager::kAllPlatforms, "tga", "tex;tga");
        SeedRandom(7);
        GetClassManager()->RegisterObject("Random", &TestRandom());
        Vu0InitRandom(0.5f);
    }
    void TearDown() override
    {
        for (CParticleModel* model : models) DestroyParticleModel(model);
        for (CResource* r : held) manager->ReleaseResource(r);
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("ResMgr");
        delete manager;
    }

    static void SeedRandom(uint32_t seed)
    {
        CRandom& random = TestRandom();
        random.~CRandom();
        new (&random) CRandom(seed);
    }

    void LoadPack(const std::vector<std::pair<std::string, std::string>>& items)
    {
        const std::string file = "p" + std::to_string(packs++) + ".pak";
        WritePack(file, items);
        std::string name;
        ASSERT_EQ(manager->LoadPackage(file, name, 0), 0);
    }

    // The resource as T, held until the test ends; none when it fails.
    template <class T>
    T* Get(const std::string& name)
    {
        CResource* r = nullptr;
        if (manager->GetResource(name, r, nullptr, nullptr) != 0 || !r) return nullptr;
        held.push_back(r);
        return dynamic_cast<T*>(r);
    }

    CParticleModel* MakeModel(CParticleSystemScript* system, uint32_t classID = CParticleModelSTD::kClassID)
    {
        CParticleModel* model = CreateParticleModel(classID);
        if (!model) return nullptr;
        models.push_back(model);
        if (system) model->SetSystem(system);
        return model;
    }

    // The number of live resources of the manager.
    bool Loaded(const std::string& name) { return manager->IsResourceLoaded(name); }

    CLogRecorder log;
    CResourceManager* manager = nullptr;
    std::vector<CResource*> held;
    std::vector<CParticleModel*> models;
    int packs = 0;
};
