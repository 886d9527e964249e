#pragma once
// A player craft's HUD page read from a page file under the craft, in the
// craft fixture's world with the engine published, a catalog that plays
// its items (with "CMN_UI_BEEP", "CMN_UI_ERR" and a few order items), the
// gauges' resources, a script engine and, where a test asks, a stand-in
// wing "_wingmen" that records the methods called on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/DispatchMethods.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "geometry/Model.h"
#include "god/GameObjectHandle.h"
#include "god/SimpleGameObject.h"
#include "hud/HUDPage.h"
#include "hud/PageGenerator.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"
#include "support/CaptureStdout.h"
#include "support/CatalogSoundWorld.h"
#include "support/CraftFixture.h"
#include "support/EngineName.h"
#include "support/GaugeResources.h"

// A wing that only records: each call as "method arg, arg"; "NotEmpty"
// answers 0 while `members` is above 0, 1 otherwise.
class CRecordingWing : public CSimpleGameObject {
public:
    static constexpr const char* kNames[] = {"NotEmpty", "AttackTargetPush", "GuardTargetPush", "Acknowledge",
                                             "setcurrentnode"};
    void AppendDispatchName(std::string& text) override { text += "crecordingwing"; }
    int32_t RegisterDispatchMethods() override
    {
        RegisterMethod(kNames[0], &Record<0>);
        RegisterMethod(kNames[1], &Record<1>);
        RegisterMethod(kNames[2], &Record<2>);
        RegisterMethod(kNames[3], &Record<3>);
        RegisterMethod(kNames[4], &Record<4>);
        return CSimpleGameObject::RegisterDispatchMethods();
    }
    template <int N>
    static int32_t Record(CImplementsDispatchMethods* object, const CValueList& args)
    {
        auto* wing = dynamic_cast<CRecordingWing*>(object);
        if (!wing) return 1;
        std::string line = kNames[N];
        for (uint32_t i = 0; i < args.GetCount(); ++i) line += (i ? ", " : " ") + args.GetAt(i).ToString();
        wing->calls.push_back(line);
        return N == 0 && wing->members == 0 ? 1 : 0;
    }
    int members = 1;
    std::vector<std::string> calls;
};

class HudPageFixture : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        RegisterEngineName(engine.get());
        world.Start(db, engine->GetDynamicRootNode(),
                    {"CMN_UI_BEEP", "CMN_UI_ERR", "attack1", "attack2", "vo1", "change"});
        ASSERT_EQ(world.resources->LoadGenerator(CPageGenerator::kClassID, nullptr), 0);
        ASSERT_EQ(AddGaugeResources(*world.resources), 0);
        auto* model = new CModel(CModel::kResTypePackedModel);
        model->SetName("m.pmdl");
        model->SetRoot(new CWorldNode);
        ASSERT_EQ(world.resources->AddResource(model), 0);
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        craft = AddCraft("player", kAffiliationFriendly, CVector3(0, 0, 0));
        craft->SetHullMaxHitPoints(100.0f);
        craft->SetHullHitPoints(100.0f);
        craft->SetShieldMaxHitPoints(100.0f);
        craft->SetShieldHitPoints(100.0f);
    }
    void TearDown() override
    {
        // The pages' gauges give their materials back to the catalog's
        // resource manager, which goes before the database.
        for (const CGameObjectHandle& page : pages)
            if (CGameObject* object = page.Get()) Destroy(object);
        pages.clear();
        ClearDispatchMethods();
        world.Stop();
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("ScriptEngine");
        {
            CaptureStdout quiet;
            script.reset();
        }
        UnregisterEngineName();
    }

    // The page file read under the parent (the craft by default); null
    // when the read failed.
    CHUDPage* Load(std::string text, CGameObject* parent = nullptr, bool noParent = false)
    {
        // Each page its own name under the craft.
        if (text.compare(0, 9, "page hud,") == 0) text.replace(0, 8, "page hud" + std::to_string(pages.size()));
        CMemoryStore item;
        item.Open();
        item.Write(text.data(), static_cast<uint32_t>(text.size()));
        item.SeekToStart();
        CPageCreateArgs args(noParent ? nullptr : parent ? parent : craft, 0);
        CResource* resource = nullptr;
        const std::string name = "hud" + std::to_string(pages.size()) + ".page";
        if (generator.LoadResource(world.resources.get(), resource, name, item, &args, nullptr, 0) != 0)
            return nullptr;
        CPage* page = static_cast<CPageRes*>(resource)->GetPage();
        generator.DestroyResource(world.resources.get(), resource);
        pages.emplace_back(page);
        return dynamic_cast<CHUDPage*>(page);
    }

    CRecordingWing* AddRecordingWing(const std::string& name = "_wingmen")
    {
        auto* wing = new CRecordingWing;
        wing->SetName(name);
        EXPECT_EQ(db->AddObject(wing, nullptr), 0);
        return wing;
    }

    int32_t Destroy(CGameObject* object) { return db->DestroyObjectByNetID(object->GetNetID()); }

    template <class T>
    T* Widget(CHUDPage* page, const std::string& name)
    {
        return dynamic_cast<T*>(page->FindWidget(name));
    }

    CatalogSoundWorld world;
    CPageGenerator generator;
    std::unique_ptr<CScriptEngine> script;
    CCraft* craft = nullptr;
    std::vector<CGameObjectHandle> pages;
};
