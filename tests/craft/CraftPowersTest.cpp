// The craft's side of its special powers: the bundles built from its class
// details, the power-host properties, the selection, the script methods,
// the event relay and the host's end with the craft.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DispatchMethods.h"
#include "core/PropertySet.h"
#include "craft/Craft.h"
#include "support/LogRecorder.h"
#include "support/ZenthFixture.h"

namespace {

template <class E>
struct CRecordingSink : CEventSink<E> {
    bool HandleEvent(E& event, typename CEventSink<E>::SourceType* source) override
    {
        events.push_back(event);
        sources.push_back(source);
        return true;
    }
    std::vector<E> events;
    std::vector<typename CEventSink<E>::SourceType*> sources;
};

class CraftPowers : public ZenthFixture {
protected:
    void TearDown() override
    {
        ClearDispatchMethods();
        ZenthFixture::TearDown();
    }
    // A craft whose class details carry the bundle (its first power class
    // "bolt", a test power).
    CCraft* AddClassPoweredCraft(const std::string& name)
    {
        if (details.Details()->GetZenthBundles().empty()) {
            AddPowerClass("bolt", "", "CTestZenthPower", {}, {});
            details.Bundle("lightning", {{"standard", "bolt"}, {"perfect", "bolt"}},
                           {{"zenthdata", CValue("data.zpdata")}, {"coalesceclass", CValue("CTestEffectActor")}});
            SetCraftClassInfo(&details.info);
        }
        return AddCraft(name);
    }
    static CValueList Args(std::vector<CValue> values)
    {
        CValueList list;
        for (const CValue& value : values) list.Add(value);
        return list;
    }

    ClassDetailsBuilder details{"CPoweredFighter"};
};

TEST_F(CraftPowers, BuildsItsBundlesWithTheBaseClassParametersFirst)
{
    AddPowerClass("basebolt", "", "CTestZenthPower", {{"charge", CValue(1.0f)}}, {{"range", CValue(10.0f)}});
    AddPowerClass("strongbolt", "basebolt", "", {{"charge", CValue(2.0f)}}, {{"range", CValue(20.0f)}});
    details.Bundle("lightning", {{"Standard", "strongbolt"}, {"perfect", "nosuchclass"}},
                   {{"zenthdata", CValue("data.zpdata")}, {"coalescetype", CValue("target")}});
    details.Bundle("second", {{"failed", "basebolt"}});
    SetCraftClassInfo(&details.info);
    CCraft* ship = AddCraft("ship");

    CZenthHost* host = ship->GetZenthHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(hosts.HasHost(host));
    EXPECT_EQ(host->GetCraft(), ship);
    ASSERT_EQ(host->GetBundles().size(), 2u);
    EXPECT_EQ(host->GetSelected(), 0);
    CZenthBundle* bundle = host->GetBundles()[0];
    ASSERT_EQ(bundle->GetTable().size(), 1u) << "the entry without a power class is skipped";
    CTestZenthPower* power = PowerOf(bundle, "standard");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->charges, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_FLOAT_EQ(power->GetParameters()->GetProperty("range").AsFloat(), 20.0f);
    ASSERT_NE(bundle->GetPowerData(), nullptr);
    EXPECT_EQ(bundle->GetCoalesceType(), CZenthBundle::kCoalesceAtTarget);
    EXPECT_NE(PowerOf(host->GetBundles()[1], "failed"), nullptr);
}

TEST_F(CraftPowers, ABuildThatCannotMakeAPowerLeavesNothingBehind)
{
    // A record whose class makes no power: the object made is destroyed
    // and the bundle being filled goes with its powers.
    AddPowerClass("bolt", "", "CTestZenthPower", {}, {});
    AddPowerClass("notapower", "", "CTestEffectActor", {}, {});
    details.Bundle("lightning", {{"standard", "bolt"}, {"perfect", "notapower"}});
    SetCraftClassInfo(&details.info);
    CCraft* ship = AddCraft("ship");
    EXPECT_EQ(ship->GetZenthHost(), nullptr);
    EXPECT_EQ(ship->BuildZenthPowers(), 100);
    EXPECT_EQ(ship->GetZenthHost(), nullptr);
}

TEST_F(CraftPowers, EveryPowerHostPropertyMakesTheHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"defaultzenthdata", "data.zpdata"},       {"coalesceclass", "CTestEffectActor"},
        {"coalesceerrorclass", "CTestEffectActor"}, {"coalesceerrorduration", "1.5"},
        {"coalescesounds", "start|loop|error"},     {"meditationcompletesound", "ready"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        CCraft* ship = AddCraft(std::string("ship-") + name);
        EXPECT_EQ(ship->GetProperty("defaultzenthdata").ToString(), "NULL");
        CPropertyMap listed;
        ship->GetBuiltinProperties(listed);
        EXPECT_EQ(listed.count("defaultzenthdata"), 0u);
        ship->SetProperty(name, CValue(value));
        ASSERT_NE(ship->GetZenthHost(), nullptr);
        EXPECT_TRUE(hosts.HasHost(ship->GetZenthHost()));
        if (std::string(name) != "defaultzenthdata") {
            EXPECT_EQ(ship->GetProperty(name).ToString(), "NULL");
        }
        listed.clear();
        ship->GetBuiltinProperties(listed);
        EXPECT_EQ(listed.count("defaultzenthdata"), 1u);
    }
}

TEST_F(CraftPowers, DefaultZenthDataReadsBackTheDataName)
{
    CLogRecorder log;
    CCraft* ship = AddCraft("ship");
    ship->SetProperty("defaultzenthdata", CValue("data.zpdata"));
    EXPECT_EQ(ship->GetProperty("defaultzenthdata").ToString(), "data.zpdata");
    CZenthHost* host = ship->GetZenthHost();
    ship->SetProperty("defaultzenthdata", CValue("missing.zpdata"));
    EXPECT_EQ(ship->GetZenthHost(), host);
    EXPECT_EQ(ship->GetProperty("defaultzenthdata").ToString(), "NULL");
    EXPECT_EQ(log.Count(5, "Error setting zenth data missing.zpdata for craft ship."), 1u);
}

TEST_F(CraftPowers, RefusedHostSettingsAreLogged)
{
    CLogRecorder log;
    CCraft* ship = AddCraft("ship");
    ship->SetProperty("coalesceclass", CValue("NoSuchEffect"));
    ship->SetProperty("coalesceerrorclass", CValue("NoSuchError"));
    EXPECT_EQ(log.Count(5, "Unable to set coalesce class NoSuchEffect."), 1u);
    EXPECT_EQ(log.Count(5, "Unable to set coalesce error class NoSuchError."), 1u);
    EXPECT_EQ(ship->GetZenthHost()->GetCoalesceClassID(), 0u);
}

TEST_F(CraftPowers, SelectingAGroupOfAPoweredCraftAnnouncesThePowerEveryTime)
{
    CCraft* ship = AddClassPoweredCraft("ship");
    CRecordingSink<CZenthPowerSelectEvent> selections;
    CRecordingSink<CSecondaryWeaponEvent> secondaries;
    ship->AddSink(&selections);
    ship->AddSink(&secondaries);
    for (int round = 0; round < 2; ++round) EXPECT_EQ(ship->SelectWeaponGroup(0), 0);
    ASSERT_EQ(selections.events.size(), 2u);
    EXPECT_EQ(selections.events[1].ucNewSelection, 1);
    EXPECT_EQ(selections.events[1].ucPreviousSelection, 1);
    EXPECT_EQ(ship->GetZenthHost()->GetSelected(), 0);
    EXPECT_EQ(ship->SelectWeaponGroup(4), 101);
    EXPECT_EQ(ship->GetSelectedSecondary(), 5);

    ship->ClearWeaponSelection();
    EXPECT_EQ(selections.events.back().ucNewSelection, CCraft::kNoSelection);
    EXPECT_EQ(selections.events.back().ucPreviousSelection, 5);
    EXPECT_EQ(ship->GetZenthHost()->GetSelected(), CZenthHost::kNoSelection);
    EXPECT_EQ(ship->GetSelectedSecondary(), CCraft::kNoSelection);
    EXPECT_TRUE(secondaries.events.empty());
    ship->RemoveSink(&selections);
    ship->RemoveSink(&secondaries);
}

TEST_F(CraftPowers, ActivateZenthPowerReadsTheLevelFromTheSecondArgument)
{
    const std::pair<std::vector<CValue>, const char*> cases[] = {
        {{CValue("x")}, "perfect"},                 // level 1.0
        {{CValue("x"), CValue(0.5f)}, "standard"},  // level 0.5
        {{}, "perfect"},
    };
    int round = 0;
    for (const auto& [args, key] : cases) {
        SCOPED_TRACE(round);
        CCraft* ship = AddClassPoweredCraft("ship" + std::to_string(round++));
        EXPECT_EQ(ship->InvokeMethod("ActivateZenthPower", Args(args)), 0);
        CZenthBundle* bundle = ship->GetZenthHost()->GetBundles()[0];
        EXPECT_EQ(PowerOf(bundle, key)->activations.size(), 1u);
    }
}

// A level whose variant the selected power does not hold fires nothing, as
// before, and says which power, which level and which variants it holds.
TEST_F(CraftPowers, ActivateZenthPowerNamesAVariantThePowerDoesNotHold)
{
    AddPowerClass("bolt", "", "CTestZenthPower", {}, {});
    details.Bundle("lightning", {{"standard", "bolt"}, {"perfect", "bolt"}}, {{"zenthdata", CValue("data.zpdata")}});
    details.Bundle("shield", {{"standard", "bolt"}}, {{"zenthdata", CValue("data.zpdata")}});
    SetCraftClassInfo(&details.info);
    CCraft* ship = AddCraft("ship");
    CZenthHost* host = ship->GetZenthHost();
    ASSERT_EQ(host->GetBundles().size(), 2u);
    ASSERT_EQ(host->SetActivePower(1), 0);
    CLogRecorder log;
    EXPECT_EQ(ship->InvokeMethod("ActivateZenthPower", CValueList()), 0);
    EXPECT_EQ(PowerOf(host->GetBundles()[1], "standard")->activations.size(), 0u);
    EXPECT_EQ(log.Count(kLogWarning, "\"ActivateZenthPower\" on \"ship\": the power \"shield\" has no variant for "
                                     "level 1 (its power data picks \"perfect\"; it holds \"standard\"); nothing "
                                     "fired."),
              1u);
    // A bundle without power data, made in code, is named by its number.
    ASSERT_EQ(host->AddSelectablePower(MakeBundle({"standard", "failed"})), 0);
    ASSERT_EQ(host->SetActivePower(2), 0);
    EXPECT_EQ(ship->InvokeMethod("ActivateZenthPower", Args({CValue("x"), CValue(0.5f)})), 0);
    EXPECT_EQ(log.Count(kLogWarning, "\"ActivateZenthPower\" on \"ship\": the power number 3 has no variant for level "
                                     "0.5 (it has no power data to pick one; it holds \"failed\", \"standard\"); "
                                     "nothing fired."),
              1u);
    // A variant it holds fires without a word.
    ASSERT_EQ(host->SetActivePower(1), 0);
    EXPECT_EQ(ship->InvokeMethod("ActivateZenthPower", Args({CValue("x"), CValue(0.5f)})), 0);
    EXPECT_EQ(PowerOf(host->GetBundles()[1], "standard")->activations.size(), 1u);
    EXPECT_EQ(log.Count(kLogWarning, "ActivateZenthPower"), 2u);
}

TEST_F(CraftPowers, SecondaryButtonsChargeAndFireThePowerInsteadOfTheSecondaryGroup)
{
    CCraft* ship = AddClassPoweredCraft("ship");
    CZenthHost* host = ship->GetZenthHost();
    EXPECT_EQ(ship->InvokeMethod("StartSecondary", CValueList()), 0);
    EXPECT_TRUE(host->IsCoalescing());
    host->Update(1.2f, 1.2f);
    EXPECT_EQ(ship->InvokeMethod("EndSecondary", CValueList()), 0);
    EXPECT_FALSE(host->IsCoalescing());
    EXPECT_EQ(PowerOf(host->GetBundles()[0], "standard")->activations.size(), 1u);  // 1.2 s: level 0.6
    host->SetMeditationTime(0.0f);
    EXPECT_EQ(ship->InvokeMethod("StartCoalesceEffect", CValueList()), 0);
    EXPECT_TRUE(host->IsCoalescing());
    EXPECT_EQ(ship->InvokeMethod("EndCoalesceEffect", CValueList()), 0);
    EXPECT_FALSE(host->IsCoalescing());
}

TEST_F(CraftPowers, SetActiveZenthPowerSetsTheHostAndLeavesTheSelection)
{
    CLogRecorder log;
    CCraft* ship = AddClassPoweredCraft("ship");
    ASSERT_EQ(ship->GetZenthHost()->AddSelectablePower(MakeBundle({"standard"})), 0);
    EXPECT_EQ(ship->InvokeMethod("SetActiveZenthPower", Args({CValue(1u)})), 0);
    EXPECT_EQ(log.Count(4, "All set."), 1u);
    EXPECT_EQ(ship->GetZenthHost()->GetSelected(), 1);
    EXPECT_EQ(ship->GetSelectedSecondary(), 1);
    EXPECT_EQ(ship->InvokeMethod("SetActiveZenthPower", Args({CValue(2u)})), 0);
    EXPECT_EQ(log.Count(5, "Something wrong with that index... no setting done."), 1u);
    EXPECT_EQ(ship->InvokeMethod("SetActiveZenthPower", CValueList()), 0);
    EXPECT_EQ(log.Count(5, "SetActiveZenthPower takes one argument"), 1u);
}

TEST_F(CraftPowers, APowersEventGoesOnUnchangedThroughTheCraft)
{
    CCraft* ship = AddClassPoweredCraft("ship");
    CRecordingSink<CZenthPowerEvent> heard;
    ship->AddSink(&heard);
    CZenthHost* host = ship->GetZenthHost();
    CZenthBundle* bundle = host->GetBundles()[0];
    ZenthPowerEntry& entry = bundle->GetTable().at("perfect");
    PowerOf(bundle, "perfect")->Report(*host, entry, CZenthPowerEvent::kNoTarget);
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].pCraft, ship);
    EXPECT_EQ(heard.events[0].ucPowerKind, CZenthPowerEvent::kLightning);
    EXPECT_EQ(heard.events[0].ucEventKind, CZenthPowerEvent::kReport);
    EXPECT_EQ(heard.events[0].ucLevel, 3);
    EXPECT_EQ(heard.events[0].ulDetail, CZenthPowerEvent::kNoTarget);
    EXPECT_EQ(heard.sources[0], &ship->GetZenthPowerSource());
    ship->RemoveSink(&heard);
}

TEST_F(CraftPowers, DestroyingTheCraftRemovesItsHostAndDeactivatesItsPowers)
{
    CCraft* ship = AddClassPoweredCraft("ship");
    CZenthHost* host = ship->GetZenthHost();
    ASSERT_EQ(host->ActivatePower(1.0f), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 1);  // meditating: no effect
    host->SetMeditationTime(0.0f);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    const uint32_t effectID = host->GetCoalesceEffect()->GetNetID();
    // The power is deleted with the host: its record is kept by a sink.
    struct CDeactivationLog : CTestZenthPower {
        std::vector<std::string>* log = nullptr;
        int32_t Deactivate(CZenthHost* h, ZenthPowerEntry* e) override
        {
            log->push_back(e->key);
            return CTestZenthPower::Deactivate(h, e);
        }
    };
    std::vector<std::string> deactivated;
    auto* watched = new CDeactivationLog();
    watched->log = &deactivated;
    host->GetBundles()[0]->SetPower("standard", watched);
    ASSERT_EQ(host->ActivatePower(0.6f), 0);
    ASSERT_EQ(db->DestroyObjectByNetID(ship->GetNetID()), 0);
    EXPECT_EQ(hosts.GetHostCount(), 0u);
    EXPECT_EQ(deactivated, (std::vector<std::string>{"standard"}));
    EXPECT_EQ(db->FindObjectByNetID(effectID), nullptr);
}

}  // namespace
