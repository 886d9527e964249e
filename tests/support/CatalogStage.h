#pragma once
// What the callers of the catalog manager play through in their tests: a
// catalog manager registered as "CatalogMgr", an adapted 3D sound manager
// ("3DSoundMgr") over a recording 2D manager that plays every sound by name
// (no frames run, so attached samples stay silent records), and catalogs
// read from text through the resource manager the test has registered as
// "ResMgr" (written as packs under the test's host root). The game clock is
// taken as running, so no item waits for a resume.
//
// Destroy the stage before the resource manager: the catalog manager gives
// its catalogs back through it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/ClassManager.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "media/catalog/Catalog.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "storage/ResourceManager.h"
#include "support/CatalogText.h"
#include "support/PackHostFixture.h"
#include "support/RecordingSoundManager.h"

// Writes the item lines, after the compact header, as the catalog `name`
// in a pack of its own and has the catalog manager load it.
inline void LoadCatalogPack(PackHostFixture& host, CResourceManager& resources, CCatalogManager& catalogs,
                            const std::string& pack, const std::string& name, const std::string& lines)
{
    host.WritePack(pack, {{name, kCompactCatalogHeader + lines}});
    std::string package;
    ASSERT_EQ(resources.LoadPackage(pack, package, 0), 0);
    ASSERT_EQ(catalogs.AddCatalog(name), 0);
}

class CCatalogStage {
public:
    CCatalogStage()
    {
        wrapped.resident = true;
        sounds.SetSoundManager(&wrapped);
        EXPECT_EQ(sounds.Initialize(0), 0);
        GetClassManager()->RegisterObject("3DSoundMgr", &sounds);
        GetClassManager()->RegisterObject("CatalogMgr", &catalogs);
        CPauseEvent resumed;
        resumed.paused = 0;
        catalogs.HandleEvent(resumed, nullptr);
    }
    ~CCatalogStage()
    {
        GetClassManager()->UnregisterObject("CatalogMgr");
        catalogs.Cleanup();
        GetClassManager()->UnregisterObject("3DSoundMgr");
    }
    CCatalogStage(const CCatalogStage&) = delete;
    CCatalogStage& operator=(const CCatalogStage&) = delete;

    // Reads the item lines, after the compact header, as the catalog
    // `name` through the registered resource manager.
    void Load(PackHostFixture& host, const std::string& name, const std::string& lines)
    {
        auto* resources = FindNamedObject<CResourceManager>("ResMgr");
        ASSERT_NE(resources, nullptr);
        resources->LoadGenerator(CCatalogGenerator::kClassID, nullptr);
        LoadCatalogPack(host, *resources, catalogs, "catalog" + std::to_string(packs++) + ".pak", name, lines);
    }

    // The sounds the wrapped manager was asked to start (played or
    // prepared), by name, in order.
    std::vector<std::string> Started() const
    {
        std::vector<std::string> names;
        for (const SoundCall& call : wrapped.calls)
            if (call.op == "PlaySampleByName" || call.op == "LoadSampleByName") names.push_back(call.name);
        return names;
    }

    CRecordingSoundManager wrapped;
    CAdapted3DSoundManager sounds;
    CCatalogManager catalogs;

private:
    int packs = 0;
};

// For tests without one: a resource manager registered as "ResMgr" for the
// object's life, over packs under a temporary host root. Make it before the
// stage and let it go after.
struct CRegisteredResources : PackHostFixture {
    CRegisteredResources()
    {
        SetStorageMedium(kMediumHost);
        GetClassManager()->RegisterObject("ResMgr", &manager);
    }
    ~CRegisteredResources() { GetClassManager()->UnregisterObject("ResMgr"); }
    CRegisteredResources(const CRegisteredResources&) = delete;
    CRegisteredResources& operator=(const CRegisteredResources&) = delete;

    CResourceManager manager{0};
};
