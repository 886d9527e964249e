#pragma once
// What crafts and views need to load and show HUD pages: a resource manager
// ("ResMgr") reading page files from one pack under a temporary host root,
// and a page manager ("PageMgr") over the installed database. Start it once
// the database exists and stop it after the database is gone (the pages
// belong to the database). Page files may name "CRecordingPage" as their
// class: call EnlistRecordingPageClass before the static classes are
// registered.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "hud/PageGenerator.h"
#include "hud/PageManager.h"
#include "storage/ResourceManager.h"
#include "support/PackHostFixture.h"
#include "support/TestWidget.h"

struct HudPageHost : PackHostFixture {
    void Start(const std::vector<std::pair<std::string, std::string>>& pageFiles)
    {
        resources = std::make_unique<CResourceManager>(0);
        resources->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", resources.get());
        ASSERT_EQ(resources->LoadGenerator(CPageGenerator::kClassID, nullptr), 0);
        WritePack("hud.pak", pageFiles);
        std::string name;
        ASSERT_EQ(resources->LoadPackage("hud.pak", name, 0), 0);
        pages = std::make_unique<CPageManager>();
        GetClassManager()->RegisterObject("PageMgr", pages.get());
    }
    void Stop()
    {
        GetClassManager()->UnregisterObject("PageMgr");
        pages.reset();
        GetClassManager()->UnregisterObject("ResMgr");
        resources.reset();
    }

    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<CPageManager> pages;
};
