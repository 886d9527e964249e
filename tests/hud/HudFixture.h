#pragma once
// The game's 3D engine ("3DEngine") over a fresh database, a resource
// manager ("ResMgr") that reads page files from packs under a temporary
// host root, and the test widget class: what the page suites start from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/StorageMedium.h"
#include "engine3d/MeshNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/GameEngineFixture.h"
#include "support/PackHostFixture.h"
#include "support/TestWidget.h"

class HudFixture : public GameEngineFixture, public PackHostFixture {
protected:
    void SetUp() override {
        EnlistTestWidgetClass();
        EnlistRecordingPageClass();
        GameEngineFixture::SetUp();
        SetStorageMedium(kMediumHost);
        resources = new CResourceManager(0);
        resources->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", resources);
        ASSERT_EQ(resources->LoadGenerator(CPageGenerator::kClassID, nullptr), 0);
    }
    void TearDown() override {
        GameEngineFixture::TearDown();
        GetClassManager()->UnregisterObject("ResMgr");
        delete resources;
    }

    // The page files as one pack the resource manager reads.
    void LoadPack(const std::vector<std::pair<std::string, std::string>>& items) {
        const std::string file = "p" + std::to_string(packs++) + ".pak";
        WritePack(file, items);
        std::string name;
        ASSERT_EQ(resources->LoadPackage(file, name, 0), 0);
    }

    // Reads the text through the page generator as the resource `name`
    // with the given placement; the result goes to `result`. The page, or
    // null when the read failed.
    CPage* Read(const std::string& text, const std::string& name = "hud\\test.page", CGameObject* parent = nullptr,
                int32_t panel = 0, int32_t* result = nullptr) {
        CMemoryStore item;
        item.Open();
        item.Write(text.data(), static_cast<uint32_t>(text.size()));
        item.SeekToStart();
        return ReadFrom(item, name, parent, panel, result);
    }
    // The same from a storage of the caller's, read from its position.
    CPage* ReadFrom(CStorage& item, const std::string& name, CGameObject* parent = nullptr, int32_t panel = 0,
                    int32_t* result = nullptr) {
        CPageCreateArgs args(parent, panel);
        CResource* resource = nullptr;
        const int32_t code = generator.LoadResource(resources, resource, name, item, &args, nullptr, 0);
        if (result) *result = code;
        if (code != 0) return nullptr;
        CPage* page = static_cast<CPageRes*>(resource)->GetPage();
        generator.DestroyResource(resources, resource);
        return page;
    }

    // A model resource of that name: a world node at (0, 0, rootZ) with a
    // child world node at (0, 0, childZ) that holds a mesh.
    CModel* AddModel(const std::string& name, float rootZ = 0.0f, float childZ = 0.0f) {
        auto* root = new CWorldNode;
        root->SetLocalPosition(0, 0, rootZ);
        auto* child = new CWorldNode;
        child->SetName("inner");
        child->SetLocalPosition(0, 0, childZ);
        root->AddChild(child);
        auto* mesh = new CMeshNode;
        mesh->GetMesh()->AddSubMesh()->AddVertex(0, 0, 0);
        mesh->UpdateRadiusFromMesh();
        child->AddChild(mesh);
        auto* model = new CModel(CModel::kResTypePackedModel);
        model->SetName(name);
        model->SetRoot(root);
        EXPECT_EQ(resources->AddResource(model), 0);
        return model;
    }

    CTestWidget* MakeWidget(const std::string& name) {
        auto* widget = static_cast<CTestWidget*>(GetClassManager()->CreateObject(CTestWidget::kClassID, nullptr));
        widget->SetName(name);
        return widget;
    }

    CPage* MakePage(const std::string& name, uint32_t classID = CPage::kClassID) {
        auto* page = static_cast<CPage*>(GetClassManager()->CreateObject(classID, nullptr));
        page->SetName(name);
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(page, nullptr), 0);
        return page;
    }

    CResourceManager* resources = nullptr;
    CPageGenerator generator;
    int packs = 0;
};
