#pragma once
// The world the special-power tests run in: the craft fixture's database,
// crafts and metabase, a resource manager ("ResMgr") reading power data
// from a pack under a temporary host root ("data.zpdata" is the worked
// example, "slow.zpdata" a one-entry table), a global glue controller
// ("GlobalGlueCtrl") and a hidden-object manager ("HiddenObjectMgr") wired
// to the database as the game does, and a power host manager
// ("ZenthHostMgr"). Builders make bundles of test powers and power classes
// of the metabase.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "core/StorageMedium.h"
#include "powers/XGZenthPowerDetails.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "powers/ZenthPowerDataRes.h"
#include "storage/ResourceManager.h"
#include "support/CraftFixture.h"
#include "support/PackHostFixture.h"
#include "support/ZenthTestObjects.h"

inline const char* const kWorkedPowerData =
    "// charge times to variants\n"
    "scale, 2.0\n"
    "0.0, failed, 1.0\n"
    "0.5, standard, 5.0\n"
    "0.9, perfect, 8.0\n";

class ZenthFixture : public CraftFixture, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistZenthTestObjects();
        CraftFixture::SetUp();
        SetStorageMedium(kMediumHost);
        resources = std::make_unique<CResourceManager>(0);
        ASSERT_EQ(resources->LoadGenerator(CZenthPowerDataResGenerator::kClassID, nullptr), 0);
        WritePack("powers.pak", {{"data.zpdata", kWorkedPowerData}, {"slow.zpdata", "0, standard, 2.0\n"}});
        std::string packName;
        ASSERT_EQ(resources->LoadPackage("powers.pak", packName, 0), 0);
        GetClassManager()->RegisterObject("ResMgr", resources.get());

        glue = dynamic_cast<CGlobalGlueCtrl*>(GetClassManager()->CreateObject(CGlobalGlueCtrl::kClassID, nullptr));
        ASSERT_NE(glue, nullptr);
        glue->SetName("_globalgluectrl");
        ASSERT_EQ(db->AddObject(glue, nullptr), 0);
        GetClassManager()->RegisterObject("GlobalGlueCtrl", glue);
        ASSERT_EQ(db->AddLifecycleSink(CSGGameObject::kClassID, &hidden), 0);
        GetClassManager()->RegisterObject("HiddenObjectMgr", &hidden);
        GetClassManager()->RegisterObject("ZenthHostMgr", &hosts);
    }

    void TearDown() override
    {
        // The crafts (and their hosts) go with the database, while the
        // resource manager still takes their power data back.
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("ZenthHostMgr");
        GetClassManager()->UnregisterObject("HiddenObjectMgr");
        GetClassManager()->UnregisterObject("GlobalGlueCtrl");
        GetClassManager()->UnregisterObject("ResMgr");
        resources.reset();
    }

    // A bundle of one new test power per key, with the settings.
    static CZenthBundle* MakeBundle(const std::vector<std::string>& keys,
                                    const std::vector<std::pair<std::string, std::string>>& settings = {})
    {
        auto* bundle = new CZenthBundle();
        for (const std::string& key : keys) bundle->SetPower(key, new CTestZenthPower());
        for (const auto& [name, value] : settings) EXPECT_EQ(bundle->SetProperty(name, CValue(value)), 0) << name;
        return bundle;
    }
    static CTestZenthPower* PowerOf(CZenthBundle* bundle, const std::string& key)
    {
        auto found = bundle->GetTable().find(key);
        return found == bundle->GetTable().end() ? nullptr : dynamic_cast<CTestZenthPower*>(found->second.mpPower);
    }
    // A craft with a host holding the bundle (power data "data.zpdata",
    // coalescing at the owner with test effects).
    CZenthHost* AddPoweredCraft(const std::string& name, CZenthBundle* bundle)
    {
        craft = AddCraft(name);
        EXPECT_EQ(craft->AddZenthBundle(bundle), 0);
        return craft->GetZenthHost();
    }
    // The power, given the parameters, under "standard" in a bundle that
    // reads "data.zpdata", handed to the craft's host; its entry.
    static ZenthPowerEntry* GivePower(CCraft* holder, CZenthPower* power,
                                      const std::vector<std::pair<std::string, std::string>>& parameters)
    {
        for (const auto& [name, value] : parameters) EXPECT_EQ(power->ReadParameters(name, CValue(value)), 0) << name;
        auto* bundle = new CZenthBundle();
        bundle->SetPower("standard", power);
        EXPECT_EQ(bundle->SetProperty("zenthdata", CValue("data.zpdata")), 0);
        EXPECT_EQ(holder->AddZenthBundle(bundle), 0);
        return &bundle->GetTable().find("standard")->second;
    }
    static CZenthBundle* StandardBundle()
    {
        return MakeBundle({"failed", "standard", "perfect"},
                          {{"zenthdata", "data.zpdata"}, {"coalesceclass", "CTestEffectActor"}});
    }

    // A power class of the metabase: its own variables, and a power record
    // naming the native class (empty: the base's) with its parameters.
    CClassInfo* AddPowerClass(const std::string& name, const std::string& baseName, const std::string& nativeClass,
                              std::vector<std::pair<std::string, CValue>> variables,
                              std::vector<std::pair<std::string, CValue>> parameters)
    {
        auto info = std::make_unique<CClassInfo>();
        info->SetName(name);
        if (!baseName.empty()) info->SetBaseClassName(baseName);
        for (auto& [key, value] : variables) {
            auto variable = std::make_unique<CVariableInfo>();
            variable->SetName(key);
            variable->SetDefaultValue(value);
            info->AddVariable(std::move(variable));
        }
        auto* details = new CXGZenthPowerDetails();
        if (!nativeClass.empty()) details->SetPowerClassName(nativeClass);
        for (auto& [key, value] : parameters) {
            auto variable = std::make_unique<CVariableInfo>();
            variable->SetName(key);
            variable->SetDefaultValue(value);
            details->AddProperty(std::move(variable));
        }
        info->SetDetails(details);
        CClassInfo* raw = info.release();
        EXPECT_EQ(metabase->BindClass(raw, true), 0) << name;
        return raw;
    }

    std::unique_ptr<CResourceManager> resources;
    CGlobalGlueCtrl* glue = nullptr;
    CHiddenObjectManager hidden;
    CZenthHostMgr hosts;
    CCraft* craft = nullptr;
};
