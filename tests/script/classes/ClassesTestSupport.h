#pragma once
// Shared set-up of the script-class and metabase tests: the program's
// static classes registered, a game-object database installed, the host
// medium on a temporary root (where libraries and the registry go), and a
// metabase started as the game starts it (native classes bound; no
// "Common.pak" on this host).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classtool/ClassFileWriter.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "god/GameObjectDB.h"
#include "media/catalog/CatalogManager.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "script/classes/Metabase.h"
#include "script/classes/ScriptClass.h"
#include "storage/ResourceManager.h"
#include "support/CatalogText.h"
#include "support/RecordingSoundManager.h"
#include "support/CaptureStdout.h"
#include "support/TempDir.h"

// Records the metabase's events as "<kind> <class name>".
struct ClassInfoRecorder : CClassInfoSink {
    std::vector<std::string> log;
    bool HandleEvent(CClassInfoEvent& event, CClassInfoSource*) override
    {
        log.push_back(std::to_string(event.ucKind) + " " + event.pClassInfo->GetName());
        return true;
    }
};

// A sound manager the class manager can name; it records the sounds
// attached to objects by name.
class CAttachRecorder : public CRecordingSoundManager, public CZOVObject {
public:
    struct SAttached {
        std::string name;
        CGameObject* object;
        float distance;
    };
    uint32_t GetClassID() const override { return 99731; }
    bool IsKindOf(uint32_t id) const override { return id == 99731 || CZOVObject::IsKindOf(id); }
    int32_t PlaySample3DByName(const char* name, int32_t& playId, CGameObject* object, uint32_t, uint32_t, float,
                               float range, float, float, float) override
    {
        attached.push_back({name, object, range});
        playId = -16;
        return 0;
    }
    std::vector<SAttached> attached;
};

// "CatalogMgr" with the catalog "classes.catalog" (written under the host
// root in a pack of its own) loaded, over "ResMgr" and "3DSoundMgr", all
// withdrawn and deleted again by Close (or the destructor).
struct ClassCatalogs {
    CResourceManager* resources = nullptr;
    CCatalogManager* catalogs = nullptr;
    CAttachRecorder sounds;

    ClassCatalogs(const TempDir& host, const std::string& lines)
    {
        EnlistMediaCatalogClasses();
        RegisterStaticClasses();
        const std::string text = kCompactCatalogHeader + lines;
        PackWriterItem item;
        item.name = "classes.catalog";
        item.data.assign(text.begin(), text.end());
        std::string error;
        EXPECT_TRUE(WritePackFile(host / "catalogs.pak", {item}, {}, &error)) << error;
        CClassManager* classes = GetClassManager();
        resources = new CResourceManager(0);
        classes->RegisterObject("ResMgr", resources);
        classes->RegisterObject("3DSoundMgr", &sounds);
        catalogs = new CCatalogManager;
        classes->RegisterObject("CatalogMgr", catalogs);
        CaptureStdout quiet;
        std::string name;
        EXPECT_EQ(resources->LoadGenerator(CCatalogGenerator::kClassID, nullptr), 0);
        EXPECT_EQ(resources->LoadPackage("catalogs.pak", name, 0), 0);
        EXPECT_EQ(catalogs->AddCatalog("classes.catalog"), 0);
    }
    ~ClassCatalogs() { Close(); }
    void Close()
    {
        CClassManager* classes = GetClassManager();
        if (catalogs) classes->UnregisterObject("CatalogMgr");
        delete catalogs;
        catalogs = nullptr;
        if (resources) {
            classes->UnregisterObject("3DSoundMgr");
            classes->UnregisterObject("ResMgr");
        }
        delete resources;
        resources = nullptr;
    }
};

class MetabaseFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        EnlistWeaponsClasses();
        EnlistParticlesClasses();
        EnlistCraftClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        SetHostRoot(host.Path());
        db = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(db);
        metabase = std::make_unique<CMetabase>();
        CaptureStdout quiet;
        ASSERT_EQ(StartMetabase(*metabase), 0);
    }
    void TearDown() override
    {
        metabase.reset();
        CAbsGameObjectDB::DeleteGOD();
    }

    // The pack items of a description's classes.
    static std::vector<PackWriterItem> Items(const std::string& description)
    {
        std::vector<ClassFileDescription> classes;
        std::string error;
        EXPECT_TRUE(ParseClassDescription(description, "test", classes, &error)) << error;
        std::vector<PackWriterItem> items;
        EXPECT_TRUE(BuildClassLibraryItems(classes, items, &error)) << error;
        return items;
    }
    // The bytes of the description's one class file.
    static std::vector<uint8_t> ClassFileBytes(const std::string& description)
    {
        std::vector<PackWriterItem> items = Items(description);
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? std::vector<uint8_t>() : items[0].data;
    }
    // A library under the host root.
    void WriteLibrary(const std::string& file, const std::vector<PackWriterItem>& items)
    {
        std::string error;
        host.MakeDir(std::filesystem::path(file).parent_path().string());
        ASSERT_TRUE(WritePackFile(host / file, items, {}, &error)) << error;
    }
    void WriteLibrary(const std::string& file, const std::string& description)
    {
        WriteLibrary(file, Items(description));
    }
    // Loads a library (read, then released), keeping its log out of the way.
    int32_t Load(const std::string& file)
    {
        CaptureStdout quiet;
        return metabase->LoadClassLibraries(file, true, true);
    }
    uint32_t IDOf(const std::string& className)
    {
        const CClassInfo* info = metabase->FindClass(className);
        return info ? info->GetClassID() : 0;
    }
    CZOVObject* Create(const std::string& className, const std::string& objectName)
    {
        CGOBCreateArgs args(objectName);
        return GetClassManager()->CreateObjectByName(className, &args);
    }

    TempDir host{"zov-metabase"};
    CGameObjectDB* db = nullptr;
    std::unique_ptr<CMetabase> metabase;
};
