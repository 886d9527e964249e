// Mission files as text, read and handed to a filter manager filled from
// every "VrmlFilter" factory, as the game fills its own, over a registered
// mission manager.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Factory.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "mission/AndCondition.h"
#include "mission/ChainEventAction.h"
#include "mission/AmmoAnimationConditions.h"
#include "mission/ConditionProxy.h"
#include "mission/DamageConditions.h"
#include "mission/DistanceConditions.h"
#include "mission/MissionAction.h"
#include "mission/NotCondition.h"
#include "mission/OrCondition.h"
#include "mission/PropertyConditions.h"
#include "mission/TargetingConditions.h"
#include "mission/TimeConditions.h"
#include "mission/filters/ConditionFilter.h"
#include "storage/FilterManager.h"
#include "storage/VrmlFilter.h"
#include "support/CatalogStage.h"
#include "support/LogRecorder.h"
#include "support/MissionMgrFixture.h"
#include "support/VrmlText.h"

namespace {

std::vector<CFactory*> VrmlFilterFactories()
{
    std::vector<CFactory*> factories;
    GetClassManager()->GetFactoriesInCategory("VrmlFilter", factories);
    return factories;
}

class MissionFile : public MissionMgrFixture {
protected:
    void SetUp() override
    {
        MissionMgrFixture::SetUp();
        for (CFactory* factory : VrmlFilterFactories()) filters.AddFilter(factory->GetClassID());
    }

    // Reads and applies the file: the filter manager's answer.
    int32_t Load(const std::string& text)
    {
        trees.push_back(std::make_unique<CVrmlParseTree>());
        const int32_t read = ReadVrmlText(text, *trees.back());
        EXPECT_EQ(read, 0) << text;
        if (read != 0) return read;
        return filters.ProcessParseTree(*trees.back(), nullptr, false);
    }
    template <class T = CMissionCondition>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(manager->FindCondition(name));
    }
    // The command lines of the condition's script actions, in order.
    std::vector<std::string> Lines(const std::string& name)
    {
        std::vector<std::string> lines;
        CMissionCondition* condition = Find(name);
        if (!condition) return {"<no condition " + name + ">"};
        for (CMissionAction* action : condition->GetActions())
            if (auto* script = dynamic_cast<CScriptAction*>(action))
                lines.insert(lines.end(), script->GetCommandLines().begin(), script->GetCommandLines().end());
        return lines;
    }

    CFilterManager filters;
    std::vector<std::unique_ptr<CVrmlParseTree>> trees;
};

TEST(MissionFilterClasses, EveryVrmlFilterFactoryMakesAKeywordNoOtherMakes)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    std::set<std::string> keywords;
    size_t count = 0;
    for (CFactory* factory : VrmlFilterFactories()) {
        auto* filter = dynamic_cast<CVrmlFilter*>(GetClassManager()->CreateObject(factory->GetClassID(), nullptr));
        ASSERT_NE(filter, nullptr) << factory->GetClassName();
        std::string keyword;
        filter->GetKeyword(keyword);
        EXPECT_TRUE(keywords.insert(keyword).second) << keyword << " made twice";
        ++count;
        delete filter;
    }
    EXPECT_EQ(keywords.size(), count);
    for (const char* keyword : {"onandevent", "onorevent", "onsequentialandevent", "onnotevent", "oneventproxy",
                                "chainevent", "doitem", "destroyevent", "scriptaction", "setproperty",
                                "onactordamaged", "onactordamagedhitpoints", "onactordestroyed", "onammochange",
                                "onanimationstatus", "oncloserthan", "onfurtherthan", "oncumulativedamage",
                                "ondamagedby", "ondamagedbyhitpoints", "ondamagedbyprojectile",
                                "ondamagedbyprojectilehitpoints", "onpercentagedestroyed", "onpercentagedestroyedby",
                                "onpropertycompare", "onpropertycompare2", "ontargetted", "ontractorbeam",
                                "ontractorbeamcatch", "ontractorbeamrelease", "onwingdestroyed", "ontimer",
                                "onmissionclock", "onmissionstart", "onmissionload", "onitemend", "onplayerdeath",
                                "createinstance", "loadscene"})
        EXPECT_EQ(keywords.count(keyword), 1u) << keyword;
}

TEST_F(MissionFile, UnnamedAndNestedConditionsAreNamedAfterTheirParents)
{
    ASSERT_EQ(Load("OnOrEvent { }\nOnOrEvent { }\nOnOrEvent { }\n"
                   "OnAndEvent { name \"attack\" events [ OnOrEvent { name \"  Alarm \" } OnOrEvent { } OnOrEvent { } ] }"),
              0);
    for (const char* name : {"event", "event0", "event1", "attack", "attack\\alarm", "attack\\", "attack\\0"})
        EXPECT_NE(Find(name), nullptr) << name;
    EXPECT_EQ(Find<CAndCondition>("attack")->GetSubConditions().size(), 3u);
    EXPECT_EQ(manager->GetTopLevelCount(), 4u);
}

struct CommonFieldCase {
    const char* fields;
    const char* what;
    uint32_t (*read)(const CMissionCondition&);
    uint32_t expected;
};

uint32_t Percentage(const CMissionCondition& c) { return c.GetExecutePercentage(); }
uint32_t Repeats(const CMissionCondition& c) { return c.GetRepeats(); }
uint32_t Validity(const CMissionCondition& c) { return c.GetNumPlayerValidity(); }
uint32_t Interval(const CMissionCondition& c) { return c.GetExecuteInterval(); }
uint32_t DelayMs(const CMissionCondition& c) { return static_cast<uint32_t>(c.GetDelay() * 1000.0f); }

TEST_F(MissionFile, CommonNumberFieldsAreTruncatedAndRangeLimited)
{
    const CommonFieldCase cases[] = {
        {"executepercentage 150", "percentage", Percentage, 100},
        {"executepercentage -20", "percentage", Percentage, 0},
        {"executepercentage 33.9", "percentage", Percentage, 33},
        {"repeats 2.9", "repeats", Repeats, 2},
        {"repeats -1", "repeats", Repeats, 0},
        {"repeats 256", "repeats", Repeats, 0},
        {"repeats 5e9", "repeats", Repeats, 255},
        {"numplayervalidity 3", "validity", Validity, 0},
        {"numplayervalidity 2.5", "validity", Validity, 2},
        {"executeinterval 7.5", "interval", Interval, 7},
        {"executeinterval 1e10", "interval", Interval, 4294967295u},
        {"delay 1.5", "delay", DelayMs, 1500},
        {"", "delay", DelayMs, 0},
        {"colour 3 fancy TRUE", "repeats", Repeats, 1},
    };
    std::string text;
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "OnOrEvent { name \"c" + std::to_string(i) + "\" " + cases[i].fields + " }\n";
    // The player count would park validity 2: two players.
    CTestMissionPlayerInfo info;
    info.SetNumPlayers(2);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    ASSERT_EQ(Load(text), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        CMissionCondition* condition = Find("c" + std::to_string(i));
        ASSERT_NE(condition, nullptr) << cases[i].fields;
        EXPECT_EQ(cases[i].read(*condition), cases[i].expected) << cases[i].fields << " (" << cases[i].what << ")";
    }
}

TEST_F(MissionFile, EnabledFalseDisablesBeforeRegistrationAndOtherKindsWarn)
{
    CLogRecorder log;
    ASSERT_EQ(Load("OnOrEvent { name \"off\" enabled FALSE }\nOnOrEvent { name \"on\" enabled TRUE }\n"
                   "OnOrEvent { name \"one\" enabled 1 repeats \"3\" actions 4 }"),
              0);
    EXPECT_FALSE(Find("off")->IsEnabled());
    EXPECT_FALSE(Find("off")->IsRunning());
    for (const char* name : {"on", "one"}) {
        EXPECT_TRUE(Find(name)->IsEnabled()) << name;
        EXPECT_TRUE(Find(name)->IsRunning()) << name;
    }
    EXPECT_EQ(Find("one")->GetRepeats(), 1);
    EXPECT_EQ(log.Count(5, "Mission node onorevent: field \"enabled\""), 1u);
    EXPECT_EQ(log.Count(5, "Mission node onorevent: field \"repeats\""), 1u);
    EXPECT_EQ(log.Count(5, "Mission node onorevent: field \"actions\""), 1u);
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(MissionFile, ScriptAndPropertyActionsKeepTrimmedCommandLines)
{
    ASSERT_EQ(Load("OnOrEvent { name \"go\" actions [\n"
                   "  ScriptAction { script [ \"// a comment\" \"\" \"  Print hello \t\" ] }\n"
                   "  UnknownAction { script [ \"Print never\" ] }\n"
                   "  SetProperty { object \"ship1\" property \"health\" value \"100  \" }\n"
                   "] }"),
              0);
    EXPECT_EQ(Lines("go"), (std::vector<std::string>{"Print hello", "call ship1, updateprop, health, 100"}));
}

TEST_F(MissionFile, DoItemKeepsTheItemNormalisedAndTheSpeakerAsWritten)
{
    CLogRecorder log;
    ASSERT_EQ(Load("OnOrEvent { name \"go\" actions [\n"
                   "  DoItem { item \"  Intro_LINE \" speaker \"Wing Leader\" }\n"
                   "  DoItem { item \"beep\" speaker 4 }\n"
                   "] }"),
              0);
    std::vector<std::pair<std::string, std::string>> actions;
    for (CMissionAction* action : Find("go")->GetActions())
        if (auto* item = dynamic_cast<CDoItemAction*>(action))
            actions.emplace_back(item->GetItem(), item->GetSpeaker());
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, std::string>>{{"intro_line", "Wing Leader"}, {"beep", ""}}));
    // A speaker of another kind is taken as absent, with a warning.
    EXPECT_EQ(log.Count(5, "Mission node doitem: field \"speaker\""), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(MissionFile, DoItemPlaysItsItemOnceSpokenByTheNamedActor)
{
    CRegisteredResources resources;
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    CGOBCreateArgs args("Pilot");
    auto* pilot = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
    ASSERT_NE(pilot, nullptr);
    {
        CCatalogStage stage;
        stage.Load(resources, "mission.catalog",
                   "\"Intro_Line\",\"Stay close.\",vo\\intro.wav,0,5,1,100,1,0,0,0,0\n");
        ASSERT_EQ(Load("OnOrEvent { name \"go\" actions [ DoItem { item \" INTRO_LINE \" speaker \"Pilot\" } ] }\n"
                       "OnOrEvent { name \"alone\" actions [ DoItem { item \"intro_line\" speaker \"nobody\" } ] }"),
                  0);
        Find("go")->Trigger();
        EXPECT_EQ(stage.Started(), (std::vector<std::string>{"intro.vbx"}));
        EXPECT_EQ(stage.catalogs.GetDialogActor(), pilot);
        // A speaker that is not found plays the item without one.
        Find("alone")->Trigger();
        EXPECT_EQ(stage.Started(), (std::vector<std::string>{"intro.vbx", "intro.vbx"}));
    }
    // Without a catalog manager nothing plays and the action answers 1.
    CDoItemAction action;
    action.SetItem("intro_line");
    EXPECT_EQ(action.Execute(), 1);
    CAbsGameObjectDB::DeleteGOD();
}

TEST_F(MissionFile, NotUsesEventBeforeEventsAndOnlyTheFirstNode)
{
    ASSERT_EQ(Load("OnNotEvent { name \"both\" event OnOrEvent { name \"single\" } events [ OnOrEvent { name \"listed\" } ] }\n"
                   "OnNotEvent { name \"three\" events [ OnOrEvent { name \"a\" } OnOrEvent { name \"b\" } OnOrEvent { name \"c\" } ] }\n"
                   "OnNotEvent { name \"bare\" }"),
              0);
    EXPECT_EQ(Find<CNotCondition>("both")->GetSubCondition(), Find("both\\single"));
    EXPECT_EQ(Find("both\\listed"), nullptr);
    EXPECT_EQ(Find<CNotCondition>("three")->GetSubCondition(), Find("three\\a"));
    EXPECT_EQ(Find("three\\b"), nullptr);
    EXPECT_EQ(Find<CNotCondition>("bare")->GetSubCondition(), nullptr);
}

TEST_F(MissionFile, ActionInACompoundsEventsBecomesItsActionAndConditionInActionsIsRegisteredOnly)
{
    ASSERT_EQ(Load("OnOrEvent { name \"either\" events [ ScriptAction { script \"Print a\" } OnOrEvent { name \"sub\" } ] }\n"
                   "OnEventProxy { name \"simple\" event \"either\" actions [ OnOrEvent { name \"inner\" } ] }"),
              0);
    EXPECT_EQ(Lines("either"), (std::vector<std::string>{"Print a"}));
    EXPECT_EQ(Find<COrCondition>("either")->GetSubConditions().size(), 1u);
    ASSERT_NE(Find("simple\\inner"), nullptr);
    EXPECT_FALSE(Find("simple\\inner")->IsRunning());
    EXPECT_EQ(manager->GetTopLevelCount(), 2u);
}

TEST_F(MissionFile, ChainedConditionsAreRegisteredUnderTheConditionAndActivatedOnceWhenTheChainRuns)
{
    ASSERT_EQ(Load("OnOrEvent { name \"go\" repeats 0 actions [ ChainEvent { events [ OnOrEvent { name \"next\" } "
                   "OnOrEvent { } ] } ] }"),
              0);
    CMissionCondition* next = Find("go\\next");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(Find("go\\"), nullptr);
    EXPECT_FALSE(next->IsRunning());
    auto* chain = dynamic_cast<CChainEventAction*>(Find("go")->GetActions().at(0));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetName(), "go");
    EXPECT_EQ(chain->GetChainedConditions().size(), 2u);
    Find("go")->Trigger();
    EXPECT_TRUE(next->IsRunning());
    EXPECT_EQ(manager->GetTopLevelCount(), 3u);
    EXPECT_TRUE(chain->GetChainedConditions().empty());
}

TEST_F(MissionFile, ProxyNodeStandsForTheNormalisedEventName)
{
    ASSERT_EQ(Load("OnEventProxy { name \"p\" event \"  Target \" }\nOnOrEvent { name \"target\" }"), 0);
    EXPECT_EQ(Find<CConditionProxy>("p")->GetEventName(), "target");
    EXPECT_EQ(Find<CConditionProxy>("p")->GetTarget(), Find("target"));
}

TEST_F(MissionFile, AMissingOrMistypedRequiredFieldRejectsTheNodeAndTheRestLoads)
{
    struct Case {
        const char* node;
        const char* keyword;
        const char* field;
    };
    const Case cases[] = {
        {"OnEventProxy { actions [ ScriptAction { script \"Print x\" } ] }", "oneventproxy", "event"},
        {"OnEventProxy { event 3 }", "oneventproxy", "event"},
        {"OnOrEvent { actions [ DestroyEvent { } ] }", "destroyevent", "event"},
        {"OnOrEvent { actions [ DoItem { speaker \"s\" } ] }", "doitem", "item"},
        {"OnOrEvent { actions [ DoItem { item 7 } ] }", "doitem", "item"},
        {"OnOrEvent { actions [ ChainEvent { events 4 } ] }", "chainevent", "events"},
        {"OnOrEvent { actions [ ChainEvent { events \"x\" } ] }", "chainevent", "events"},
        {"OnOrEvent { actions [ ScriptAction { } ] }", "scriptaction", "script"},
        {"OnOrEvent { actions [ SetProperty { property \"p\" value \"v\" } ] }", "setproperty", "object"},
        {"OnOrEvent { actions [ SetProperty { object \"o\" value \"v\" } ] }", "setproperty", "property"},
        {"OnOrEvent { actions [ SetProperty { object \"o\" property \"p\" value 5 } ] }", "setproperty", "value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        manager->ClearConditions();
        manager->ClearMissionData();
        CLogRecorder log;
        ASSERT_EQ(Load(std::string(c.node) + "\nOnOrEvent { name \"after\" }"), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.Count(6, std::string("Mission node ") + c.keyword + ": field \"" + c.field + "\""), 1u);
        EXPECT_NE(Find("after"), nullptr);
        // Nothing of the rejected node: no proxy, no action in its holder.
        const bool hasHolder = std::string(c.keyword) != "oneventproxy";
        EXPECT_EQ(manager->GetConditionCount(), hasHolder ? 2u : 1u);
        if (hasHolder) {
            ASSERT_NE(Find("event"), nullptr);
            EXPECT_TRUE(Find("event")->GetActions().empty());
        }
    }
}

TEST_F(MissionFile, ActionNodesOutsideAConditionAreIgnoredWithAnError)
{
    CLogRecorder log;
    ASSERT_EQ(Load("ScriptAction { script \"Print top\" }\n"
                   "OnOrEvent { name \"go\" actions [ ChainEvent { events [ DestroyEvent { event \"go\" } ] } ] }"),
              0);
    EXPECT_EQ(log.Count(6, "Mission node scriptaction: an action outside"), 1u);
    EXPECT_EQ(log.Count(6, "Mission node destroyevent: an action outside"), 1u);
    EXPECT_EQ(manager->GetConditionCount(), 1u);
}

TEST_F(MissionFile, WithoutAMissionManagerNothingIsLeftBehind)
{
    tasks.RemoveAllTasks();
    manager.reset();
    ASSERT_EQ(FindMissionMgr(), nullptr);
    CLogRecorder log;
    EXPECT_EQ(Load("OnAndEvent { name \"a\" events [ OnOrEvent { } ] actions [ ScriptAction { script \"Print\" } ] }"
                   "OnEventProxy { event \"a\" }"),
              0);
    // One line for each top-level node; the nested ones were never reached.
    EXPECT_EQ(log.Count(6, "no mission manager"), 2u);
    EXPECT_EQ(log.lines.size(), 2u);
}

// --- Damage, distance, ammunition and animation nodes ---

template <class Entry>
std::vector<std::string> Names(const CNameBoundList<Entry>& list)
{
    std::vector<std::string> names;
    for (const auto& entry : list.Entries()) names.push_back(entry.name);
    return names;
}

TEST_F(MissionFile, AnyPlayerStandsForEveryPlayerExceptInDamagersAsWritten)
{
    CTestMissionPlayerInfo info;
    for (const uint8_t players : {1, 2}) {
        SCOPED_TRACE(int(players));
        manager->ClearConditions();
        manager->ClearMissionData();
        info.SetNumPlayers(players);
        GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
        ASSERT_EQ(Load("OnActorDamaged { name \"hurt\" target [ \" _AnyPlayer \" \"Wing\" ] percentage 50 }\n"
                       "OnDamagedBy { name \"by\" damager [ \"_anyplayer\" \"_ANYPLAYER\" ] damagee \"_anyplayer\" "
                       "hitpoints 5 }"),
                  0);
        const std::vector<std::string> everyone =
            players == 1 ? std::vector<std::string>{"_player"} : std::vector<std::string>{"_player", "_player2"};
        std::vector<std::string> hurt = everyone;
        hurt.push_back("wing");
        EXPECT_EQ(Names(Find<COnActorDamaged>("hurt")->GetActors()), hurt);
        std::vector<std::string> damagers = everyone;
        damagers.push_back("_ANYPLAYER");
        EXPECT_EQ(Names(Find<COnDamagedBy>("by")->GetDamagers()), damagers);
        EXPECT_EQ(Names(Find<COnDamagedBy>("by")->GetDamagees()), everyone);
    }
}

TEST_F(MissionFile, DamageAndDistanceFieldsAreReadAsTheirKindsDemand)
{
    ASSERT_EQ(Load("OnActorDamaged { name \"both\" target \"a\" hitpoints 50 percentage 10 minimum 5 }\n"
                   "OnActorDamagedHitpoints { name \"pct\" target \"a\" percentage 10 hptype \" Shield\" }\n"
                   "OnActorDamaged { name \"hull\" target \"a\" percentage 10 hptype \"HULL\" }\n"
                   "OnActorDamaged { name \"other\" target \"a\" percentage 10 hptype \"armour\" }\n"
                   "OnActorDestroyed { name \"dead\" target \"a\" }\n"
                   "OnAmmoChange { name \"ammo\" source \"a\" weaponnum 1.9 minpercentage 10 maxpercentage 25 }\n"
                   "OnAmmoChange { name \"ammo0\" source \"a\" weaponnum -3 }\n"
                   "OnAnimationStatus { name \"anim\" actor \"Door\" animation \" Open \" }\n"
                   "OnAnimationStatus { name \"anim2\" actor \"Door\" animation \"open\" status \"Paused\" }\n"
                   "OnCloserThan { name \"near\" actor1 [ \"A\" \"b\" \"a\" ] actor2 \"Base\" distance 10 }\n"
                   "OnFurtherThan { name \"far\" actor1 \"a\" actor2 \"base\" distance -10 }\n"
                   "OnCumulativeDamage { name \"sum\" damager \"Hunter\" damagee \"prey\" }\n"
                   "OnDamagedByProjectileHitpoints { name \"shot\" damager \"h\" damagee \"p\" percentage 20 }\n"
                   "OnPercentageDestroyedBy { name \"half\" targets [ \"A\" \"b\" \"A\" ] percentageDestroyed 50 "
                   "destroyer \"h\" }\n"
                   "OnPercentageDestroyed { name \"all\" targets \"a\" }"),
              0);
    auto* both = Find<COnActorDamaged>("both");
    EXPECT_FLOAT_EQ(both->GetHitpointThreshold(), 50.0f);
    EXPECT_FLOAT_EQ(both->GetPercentageThreshold(), -10.0f);
    EXPECT_FLOAT_EQ(both->GetMinimum(), 5.0f);
    auto* pct = Find<COnActorDamaged>("pct");
    EXPECT_FLOAT_EQ(pct->GetHitpointThreshold(), -10.0f);
    EXPECT_FLOAT_EQ(pct->GetPercentageThreshold(), 10.0f);
    EXPECT_EQ(pct->GetMeasure(), COnActorDamaged::kMeasureShield);
    EXPECT_EQ(Find<COnActorDamaged>("hull")->GetMeasure(), COnActorDamaged::kMeasureHull);
    EXPECT_EQ(Find<COnActorDamaged>("other")->GetMeasure(), COnActorDamaged::kMeasureTotal);
    EXPECT_FLOAT_EQ(Find<COnActorDamaged>("dead")->GetPercentageThreshold(), 0.0f);
    auto* ammo = Find<COnAmmoChange>("ammo");
    EXPECT_EQ(ammo->GetWeaponNumber(), 1u);
    EXPECT_FLOAT_EQ(ammo->GetMinFraction(), 0.10f);
    EXPECT_FLOAT_EQ(ammo->GetMaxFraction(), 0.25f);
    EXPECT_EQ(Find<COnAmmoChange>("ammo0")->GetWeaponNumber(), 0u);
    EXPECT_FLOAT_EQ(Find<COnAmmoChange>("ammo0")->GetMaxFraction(), 1.0f);
    EXPECT_EQ(Find<COnAnimationStatus>("anim")->GetAnimationName(), "open");
    EXPECT_EQ(Find<COnAnimationStatus>("anim")->GetActor(), "Door");
    EXPECT_EQ(Find<COnAnimationStatus>("anim")->GetStatus(), CAnimationEvent::kEnded);
    EXPECT_EQ(Find<COnAnimationStatus>("anim2")->GetStatus(), CAnimationEvent::kPaused);
    auto* nearby = Find<COnCloserThan>("near");
    EXPECT_EQ(nearby->GetActors1().Size(), 2u);
    EXPECT_EQ(nearby->GetActor2(), "Base");
    EXPECT_FLOAT_EQ(nearby->GetSquaredDistance(), 100.0f);
    EXPECT_FLOAT_EQ(Find<COnFurtherThan>("far")->GetSquaredDistance(), 100.0f);
    auto* sum = Find<COnCumulativeDamage>("sum");
    EXPECT_EQ(sum->GetDamager(), "Hunter");
    EXPECT_FLOAT_EQ(sum->GetTotalThreshold(), 100.0f);
    auto* shot = Find<COnDamagedBy>("shot");
    EXPECT_TRUE(shot->IsProjectileOnly());
    EXPECT_FLOAT_EQ(shot->GetPercentageThreshold(), 20.0f);
    auto* half = Find<COnFractionDestroyed>("half");
    EXPECT_EQ(half->GetTargets(), (std::vector<std::string>{"A", "b"}));
    EXPECT_FLOAT_EQ(half->GetThreshold(), 0.5f);
    EXPECT_EQ(half->GetDestroyer(), "h");
    EXPECT_FLOAT_EQ(Find<COnFractionDestroyed>("all")->GetThreshold(), 1.0f);
}

TEST_F(MissionFile, ADamageNodeWithoutAThresholdFailsBeforeItIsRegistered)
{
    for (const char* node : {"OnActorDamaged { target \"a\" actions [ ScriptAction { script \"x\" } ] }",
                             "OnDamagedBy { damager \"a\" damagee \"b\" }",
                             "OnDamagedByProjectile { damager \"a\" damagee \"b\" }"}) {
        SCOPED_TRACE(node);
        manager->ClearConditions();
        manager->ClearMissionData();
        EXPECT_EQ(Load(node), 17100);
        EXPECT_EQ(manager->GetConditionCount(), 0u);
    }
}

TEST_F(MissionFile, AConditionNodeWithoutARequiredFieldIsSkippedAndTheRestLoads)
{
    struct Case {
        const char* node;
        const char* keyword;
        const char* field;
    };
    const Case cases[] = {
        {"OnActorDamaged { percentage 5 }", "onactordamaged", "target"},
        {"OnActorDestroyed { target 4 }", "onactordestroyed", "target"},
        {"OnAmmoChange { }", "onammochange", "source"},
        {"OnAnimationStatus { actor \"a\" }", "onanimationstatus", "animation"},
        {"OnAnimationStatus { animation \"a\" }", "onanimationstatus", "actor"},
        {"OnCloserThan { actor2 \"b\" distance 3 }", "oncloserthan", "actor1"},
        {"OnFurtherThan { actor1 \"a\" distance 3 }", "onfurtherthan", "actor2"},
        {"OnCloserThan { actor1 \"a\" actor2 \"b\" }", "oncloserthan", "distance"},
        {"OnCumulativeDamage { damagee \"b\" }", "oncumulativedamage", "damager"},
        {"OnCumulativeDamage { damager \"b\" }", "oncumulativedamage", "damagee"},
        {"OnDamagedByHitpoints { damagee \"b\" hitpoints 3 }", "ondamagedbyhitpoints", "damager"},
        {"OnDamagedBy { damager \"b\" hitpoints 3 }", "ondamagedby", "damagee"},
        {"OnPercentageDestroyed { }", "onpercentagedestroyed", "targets"},
        {"OnPropertyCompare { property \"x\" comparison \"<\" value 1 }", "onpropertycompare", "gameobject"},
        {"OnPropertyCompare { gameobject \"a\" comparison \"<\" value 1 }", "onpropertycompare", "property"},
        {"OnPropertyCompare { gameobject \"a\" property \"x\" value 1 }", "onpropertycompare", "comparison"},
        {"OnPropertyCompare { gameobject \"a\" property \"x\" comparison \"<\" }", "onpropertycompare", "value"},
        {"OnPropertyCompare2 { gameobject2 \"b\" property1 \"x\" property2 \"x\" comparison \"<\" }",
         "onpropertycompare2", "gameobject1"},
        {"OnPropertyCompare2 { gameobject1 \"a\" gameobject2 \"b\" property1 \"x\" comparison \"<\" }",
         "onpropertycompare2", "property2"},
        {"OnTargetted { targeters \"e\" }", "ontargetted", "targets"},
        {"OnTractorBeam { tractorbeam \"b\" }", "ontractorbeam", "target"},
        {"OnTractorBeamRelease { target \"a\" }", "ontractorbeamrelease", "tractorbeam"},
        {"OnWingDestroyed { }", "onwingdestroyed", "wing"},
        {"OnTimer { time 3 }", "ontimer", "timerName"},
        {"OnTimer { timername \"a\" time 3 }", "ontimer", "timerName"},
        {"OnTimer { timerName \"a\" }", "ontimer", "time"},
        {"OnMissionClock { }", "onmissionclock", "time"},
        {"OnItemEnd { }", "onitemend", "item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        manager->ClearConditions();
        manager->ClearMissionData();
        CLogRecorder log;
        ASSERT_EQ(Load(std::string(c.node) + "\nOnOrEvent { name \"after\" }"), 0);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.Count(6, std::string("Mission node ") + c.keyword + ": field \"" + c.field + "\""), 1u);
        EXPECT_NE(Find("after"), nullptr);
        EXPECT_EQ(manager->GetConditionCount(), 1u);
    }
}

TEST_F(MissionFile, PropertyTargetingAndTimeNodesReadTheirFields)
{
    ASSERT_EQ(Load("OnPropertyCompare { name \"eq\" gameobject \"Ship\" property \"Pitch\" comparison \"=>\" value 2.5 }\n"
                   "OnPropertyCompare { name \"lt\" gameobject \"s\" property \"yaw\" comparison \"<\" value 1 }\n"
                   "OnPropertyCompare { name \"gt\" gameobject \"s\" property \"x\" comparison \">\" value 1 }\n"
                   "OnPropertyCompare { name \"le\" gameobject \"s\" property \"x\" comparison \"<=\" value 1 }\n"
                   "OnPropertyCompare { name \"ge\" gameobject \"s\" property \"x\" comparison \">=\" value 1 }\n"
                   "OnPropertyCompare2 { name \"two\" gameobject1 \"A\" gameobject2 \"B\" property1 \"x\" "
                   "property2 \"Fuel\" comparison \">\" }\n"
                   "OnTargetted { name \"aim\" targets [ \"_player\" \"Hero\" \"_player\" ] targeters [ \"E1\" \"e2\" ] }\n"
                   "OnTractorBeam { name \"beam\" target [ \" Prey \" ] tractorbeam \"Carrier\" }\n"
                   "OnTractorBeamCatch { name \"catch\" target [ \" Prey \" ] tractorbeam \"Carrier\" }\n"
                   "OnTractorBeamRelease { name \"release\" target \"prey\" tractorbeam \"Carrier\" }\n"
                   "OnWingDestroyed { name \"wing\" wing \" Red Wing \" }\n"
                   "OnTimer { name \"timer\" time 10 timerName \" Alarm \" variance 2 }\n"
                   "OnTimer { name \"plain\" time 4 timerName \"b\" }\n"
                   "OnMissionClock { name \"clock\" time 90 }\n"
                   "OnMissionStart { name \"start\" repeats 3 }\n"
                   "OnItemEnd { name \"item\" item \" Intro_Line \" }\n"
                   "OnPlayerDeath { name \"death\" target \"ignored\" }"),
              0);
    auto* eq = Find<COnPropertyCompare>("eq");
    EXPECT_EQ(eq->GetObjectName(), "Ship");
    EXPECT_FALSE(eq->IsBuiltin());
    EXPECT_EQ(eq->GetOperator(), propertycompare::kEqual);
    EXPECT_FLOAT_EQ(eq->GetValue(), 2.5f);
    EXPECT_TRUE(Find<COnPropertyCompare>("lt")->IsBuiltin());
    EXPECT_EQ(Find<COnPropertyCompare>("lt")->GetBuiltinIndex(), SPropertySide::kYaw);
    EXPECT_EQ(Find<COnPropertyCompare>("lt")->GetOperator(), propertycompare::kLess);
    EXPECT_EQ(Find<COnPropertyCompare>("gt")->GetOperator(), propertycompare::kGreater);
    EXPECT_EQ(Find<COnPropertyCompare>("le")->GetOperator(), propertycompare::kLessEqual);
    EXPECT_EQ(Find<COnPropertyCompare>("ge")->GetOperator(), propertycompare::kGreaterEqual);
    auto* two = Find<COnPropertyCompare2>("two");
    EXPECT_EQ(two->GetObjectName(0), "A");
    EXPECT_EQ(two->GetObjectName(1), "B");
    EXPECT_TRUE(two->GetSide(0).builtin);
    EXPECT_FALSE(two->GetSide(1).builtin);
    EXPECT_EQ(two->GetOperator(), propertycompare::kGreater);
    auto* aim = Find<COnCraftTargetted>("aim");
    EXPECT_EQ(Names(aim->GetTargets()), (std::vector<std::string>{"_player", "Hero"}));
    EXPECT_EQ(Names(aim->GetTargeters()), (std::vector<std::string>{"E1", "e2"}));
    for (const char* name : {"beam", "catch"}) {
        auto* beam = Find<COnTractorBeamEvent>(name);
        EXPECT_EQ(Names(beam->GetTargets()), (std::vector<std::string>{"prey"})) << name;
        EXPECT_EQ(beam->GetTractorBeamName(), "Carrier") << name;
        EXPECT_EQ(beam->GetAwaitedKind(), CTractorBeamEvent::kCaught) << name;
    }
    EXPECT_EQ(Find<COnTractorBeamEvent>("release")->GetAwaitedKind(), CTractorBeamEvent::kReleased);
    EXPECT_EQ(Find<COnWingDestroyed>("wing")->GetWingName(), "red wing");
    auto* timer = Find<COnMissionTimer>("timer");
    EXPECT_EQ(timer->GetTimerName(), "alarm");
    EXPECT_FLOAT_EQ(timer->GetTime(), 10.0f);
    EXPECT_FLOAT_EQ(timer->GetVariance(), 2.0f);
    EXPECT_FLOAT_EQ(Find<COnMissionTimer>("plain")->GetVariance(), 0.0f);
    EXPECT_FLOAT_EQ(Find<COnMissionClock>("clock")->GetTime(), 90.0f);
    EXPECT_FLOAT_EQ(Find<COnMissionClock>("start")->GetTime(), 0.0f);
    EXPECT_EQ(Find<COnMissionClock>("start")->GetRepeats(), 3);
    EXPECT_EQ(Find<COnItemEnd>("item")->GetItem(), "intro_line");
    auto* death = Find<COnActorDamaged>("death");
    EXPECT_EQ(Names(death->GetActors()), (std::vector<std::string>{"_player"}));
    EXPECT_FLOAT_EQ(death->GetPercentageThreshold(), 0.0f);
    EXPECT_FLOAT_EQ(death->GetMinimum(), 0.0f);
    EXPECT_EQ(death->GetMeasure(), COnActorDamaged::kMeasureTotal);
}

TEST_F(MissionFile, AnyPlayerInATractorBeamTargetStandsForEveryPlayer)
{
    for (uint8_t players : {1, 2}) {
        SCOPED_TRACE(players);
        manager->ClearConditions();
        manager->ClearMissionData();
        CTestMissionPlayerInfo info;
        info.SetNumPlayers(players);
        GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
        ASSERT_EQ(Load("OnTractorBeamCatch { name \"any\" target \"_AnyPlayer\" tractorbeam \"b\" }"), 0);
        GetClassManager()->UnregisterObject("MissionPlayerInfo");
        const std::vector<std::string> expected =
            players == 1 ? std::vector<std::string>{"_player"} : std::vector<std::string>{"_player", "_player2"};
        EXPECT_EQ(Names(Find<COnTractorBeamEvent>("any")->GetTargets()), expected);
    }
}

TEST_F(MissionFile, MissionLoadActionsGoToTheManagerUnlessDisabled)
{
    CTestMissionPlayerInfo info;
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    ASSERT_EQ(Load("OnMissionLoad { name \"load\" actions [ ScriptAction { script \"set $a = 1\" } ] }\n"
                   "OnMissionLoad { name \"off\" enabled FALSE actions [ ScriptAction { script \"set $b = 1\" } ] }"),
              0);
    EXPECT_TRUE(Find("load")->GetActions().empty());
    EXPECT_EQ(Lines("off"), (std::vector<std::string>{"set $b = 1"}));
    GetClassManager()->UnregisterObject("MissionPlayerInfo");
}

}  // namespace
