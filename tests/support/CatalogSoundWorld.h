#pragma once
// A catalog manager ("CatalogMgr") that plays its items for real, for the
// suites of the classes that ask it for sounds and dialogue: samples go
// through the adapted 3D sound manager ("3DSoundMgr") over a recording 2D
// manager that takes every sound as resident (so items play by name), heard
// by the player camera of a camera manager ("CameraMan"); the catalog is
// read from a pack through a resource manager ("ResMgr").
//
// Every item ID given to Start becomes an item whose sound is "<id>.vbx",
// not pauseable (the game clock starts paused), sfx category, volume 1.
// The adapted manager does not hear the database here, so an attached
// sample ends only when its caller stops it. A fixture calls Start once its
// database and engine exist, Stop before they go.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/StorageMedium.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Camera.h"
#include "media/catalog/Catalog.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "motion/CameraMan.h"
#include "storage/ResourceManager.h"
#include "support/CatalogStage.h"
#include "support/PackHostFixture.h"
#include "support/RecordingSoundManager.h"

// Keeps what the catalog tells its listeners: each item's sound notices
// (kind 1 started, 2 ended, 3 paused) and the dialogue lines.
struct CatalogNoticeLog : CCatalogMgrSoundEventSink, CDialogEventSink {
    bool HandleEvent(CCatalogMgrSoundEvent& event, CCatalogMgrSoundEventSink::SourceType*) override
    {
        if (event.mpSoundEvent) sounds.emplace_back(std::string(event.mItemID), event.mpSoundEvent->mucKind);
        return true;
    }
    bool HandleEvent(CDialogEvent& event, CDialogEventSink::SourceType*) override
    {
        dialogue.push_back(event);
        return true;
    }
    // How often the item's sound reported the kind.
    size_t Count(const std::string& item, uint8_t kind) const
    {
        size_t n = 0;
        for (const auto& [id, k] : sounds) n += (id == item && k == kind) ? 1 : 0;
        return n;
    }
    std::vector<std::pair<std::string, uint8_t>> sounds;
    std::vector<CDialogEvent> dialogue;
};

class CatalogSoundWorld : public PackHostFixture {
public:
    // The managers registered, a player camera at the position (its node
    // under the root), the items' catalog loaded.
    void Start(CAbsGameObjectDB* db, CSGNode* root, const std::vector<std::string>& items,
               const CVector3& cameraAt = CVector3())
    {
        mpDatabase = db;
        SetStorageMedium(kMediumHost);
        resources = std::make_unique<CResourceManager>(0);
        resources->SetCacheLimit(1u << 20);
        ASSERT_EQ(resources->LoadGenerator(CCatalogGenerator::kClassID, nullptr), 0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());

        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &cameras), 0);
        GetClassManager()->RegisterObject("CameraMan", &cameras);
        camera = dynamic_cast<CCamera*>(GetClassManager()->CreateObject(CCamera::kClassID, nullptr));
        ASSERT_NE(camera, nullptr);
        auto* node = new CWorldNode;
        camera->SetNode(node);
        root->AddChild(node);
        camera->SetName("player camera");
        ASSERT_EQ(db->AddObject(camera, nullptr), 0);
        camera->SetPosition(cameraAt);

        wrapped.resident = true;
        wrapped.available = true;
        sounds = std::make_unique<CAdapted3DSoundManager>();
        sounds->SetSoundManager(&wrapped);
        ASSERT_EQ(sounds->Initialize(0), 0);
        ASSERT_EQ(sounds->Init(nullptr), 0);
        GetClassManager()->RegisterObject("3DSoundMgr", static_cast<CTask*>(sounds.get()));

        catalog = std::make_unique<CCatalogManager>();
        GetClassManager()->RegisterObject("CatalogMgr", catalog.get());
        catalog->GetSoundItemSource().AddSink(&notices);
        catalog->GetDialogSource().AddSink(&notices);

        std::string lines;
        for (const std::string& item : items) lines += item + ",\"Line " + item + "\"," + item + ",0,5,1,100,2,0,0,0,0\n";
        LoadCatalogPack(*this, *resources, *catalog, "catalog.pak", "sounds.catalog", lines);
        wrapped.calls.clear();
    }

    // As the application's shut-down: cleaned up, withdrawn, deleted.
    void DeleteCatalog()
    {
        if (!catalog) return;
        catalog->Cleanup();
        GetClassManager()->UnregisterObject("CatalogMgr");
        catalog.reset();
    }

    void Stop()
    {
        DeleteCatalog();
        if (sounds) {
            GetClassManager()->UnregisterObject("3DSoundMgr");
            sounds->Shutdown();
            sounds.reset();
        }
        if (mpDatabase) {
            GetClassManager()->UnregisterObject("CameraMan");
            mpDatabase->RemoveLifecycleSink(&cameras);
            mpDatabase = nullptr;
        }
        if (resources) {
            GetClassManager()->UnregisterObject("ResMgr");
            resources.reset();
        }
    }

    // The names the wrapped manager was asked to start since the last
    // clear (a positioned play at once; an attached one at the next frame).
    std::vector<std::string> Started() const
    {
        std::vector<std::string> names;
        for (const SoundCall& call : wrapped.calls)
            if (call.op == "PlaySampleByName") names.push_back(call.name);
        return names;
    }
    // The first started call of the sound, or none.
    const SoundCall* FindStart(std::string_view name) const
    {
        for (const SoundCall& call : wrapped.calls)
            if (call.op == "PlaySampleByName" && call.name == name) return &call;
        return nullptr;
    }
    // The status of a sample of the 3D manager: 1 playing, 2 not playing
    // (or unknown), 3 paused.
    uint8_t Status(int32_t playId)
    {
        uint8_t status = 2;
        if (sounds->GetSampleStatus(playId, status) != 0) return 2;
        return status;
    }

    CRecordingSoundManager wrapped;
    std::unique_ptr<CAdapted3DSoundManager> sounds;
    std::unique_ptr<CCatalogManager> catalog;
    std::unique_ptr<CResourceManager> resources;
    CCameraMan cameras;
    CCamera* camera = nullptr;
    CatalogNoticeLog notices;

private:
    CAbsGameObjectDB* mpDatabase = nullptr;
};
