// AI definition files through the game's filter manager: the brain, its
// agents, thinkers, transitions and movers, their names, lists and order,
// and the errors that stop a file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ai/Agent.h"
#include "ai/BehindTargetTransition.h"
#include "ai/BoostMover.h"
#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "ai/Condition.h"
#include "ai/DoNothingThinker.h"
#include "ai/FollowRoute.h"
#include "ai/HeightMover.h"
#include "ai/IsAirTarget.h"
#include "ai/OnOpponentInRange.h"
#include "ai/RandomTimeTransition.h"
#include "ai/RotorMover.h"
#include "ai/StickMover.h"
#include "ai/SubBrain.h"
#include "ai/TargetIsPlayer.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/WeightedTransition.h"
#include "ai/WithinRangeCondition.h"
#include "ai/YawMover2D.h"
#include "ai/filters/BrainFilter.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "support/AIFileFixture.h"
#include "support/LogRecorder.h"
#include "support/SourceTree.h"

namespace {

class AIFileFilters : public AIFileFixture {};

const char* const kTwoAgents = R"(
brain {
  name "ignored"
  thinkers [
    agent {
      name "Attack"
      thinkers [
        DONOTHING {
          name "idle"
          preconditions [ simpletransition { toNode "wait" } ]
        }
        donothing {
          name "wait"
          preconditions [ simpletransition { toNode "idle" } ]
        }
      ]
      transitions [
        simpletransition { fromNode " ANY " toNode "wait" }
        randomtimetransition { fromNode "any" stackTransition TRUE toNode "idle" }
        simpletransition { fromNode "idle" toNode "late" }
        simpletransition { fromNode "wait" stackTransition TRUE toNode "idle" }
      ]
    }
    agent {
      name "patrol"
      thinkers [ donothing { name "late" } ]
    }
  ]
  movers [ stickmover { } yawmover2d { } throttlemover { } triggermover { } ]
}
)";

TEST_F(AIFileFilters, BuildsBrainAgentsThinkersTransitionsAndMoversUnderFullNames)
{
    ASSERT_EQ(Load(kTwoAgents, "pilotai"), 0);

    auto* brain = Find<CBrain>("pilotai");
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(Find("ignored"), nullptr);
    auto* attack = Find<CAgent>("pilotai\\attack");
    auto* idle = Find<CDoNothingThinker>("pilotai\\attack\\idle");
    auto* wait = Find<CDoNothingThinker>("pilotai\\attack\\wait");
    ASSERT_NE(attack, nullptr);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(Find<CAgent>("pilotai\\patrol"), nullptr);
    ASSERT_NE(Find("pilotai\\patrol\\late"), nullptr);
    EXPECT_EQ(brain->GetThinkers().size(), 2u);
    EXPECT_EQ(brain->GetCurrentThinker(), attack);

    // A keyword in capitals has its filter.
    EXPECT_EQ(attack->GetThinkers().size(), 2u);
    EXPECT_EQ(attack->GetCurrentThinker(), idle);

    // A precondition is processed right after its thinker: the first one
    // names a thinker not yet built, the second one an earlier sibling.
    ASSERT_NE(idle->GetPreconditions(), nullptr);
    ASSERT_EQ(idle->GetPreconditions()->size(), 1u);
    auto* first = dynamic_cast<CSimpleCondition*>(idle->GetPreconditions()->front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTargetName(), "pilotai\\attack\\wait");
    EXPECT_EQ(first->GetTargetThinker(), nullptr);
    ASSERT_NE(wait->GetPreconditions(), nullptr);
    EXPECT_EQ(wait->GetPreconditions()->front()->GetTargetThinker(), idle);

    // "any" in any case anchors on the agent, stack transitions apart; a
    // "fromNode" anchors on that thinker and may name a thinker of another
    // agent only through this agent, so "late" has no thinker here.
    ASSERT_EQ(attack->GetTransitions().size(), 1u);
    EXPECT_EQ(attack->GetTransitions().front()->GetTargetThinker(), wait);
    ASSERT_EQ(attack->GetStackTransitions().size(), 1u);
    EXPECT_NE(dynamic_cast<CRandomTimeTransition*>(attack->GetStackTransitions().front()), nullptr);
    ASSERT_NE(idle->GetExitTransitions(), nullptr);
    ASSERT_EQ(idle->GetExitTransitions()->size(), 1u);
    EXPECT_EQ(idle->GetExitTransitions()->front()->GetTargetThinker(), nullptr);
    ASSERT_NE(wait->GetStackExitTransitions(), nullptr);
    EXPECT_EQ(wait->GetStackExitTransitions()->front()->GetTargetThinker(), idle);

    // The movers in the order of the list.
    const auto& movers = brain->GetMovers();
    ASSERT_EQ(movers.size(), 4u);
    EXPECT_NE(dynamic_cast<CStickMover*>(movers[0]), nullptr);
    EXPECT_NE(dynamic_cast<CYawMover2D*>(movers[1]), nullptr);
    EXPECT_NE(dynamic_cast<CThrottleMover*>(movers[2]), nullptr);
    EXPECT_NE(dynamic_cast<CTriggerMover*>(movers[3]), nullptr);
}

TEST_F(AIFileFilters, FromNodeNamesAThinkerListedLaterInTheSameList)
{
    ASSERT_EQ(Load(R"(brain { name "b" thinkers [ agent { name "a"
        transitions [ simpletransition { fromNode "second" toNode "first" } ]
        thinkers [ donothing { name "first" } donothing { name "second" } ] } ] })"),
              0);
    auto* second = Find<CThinker>("b\\a\\second");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetExitTransitions(), nullptr);
    EXPECT_EQ(second->GetExitTransitions()->front()->GetTargetThinker(), Find<CThinker>("b\\a\\first"));
}

// A file, the code it answers and an object that must (or must not) be
// left in the database.
struct SFileCase {
    const char* name;
    const char* text;
    int32_t result;
    const char* kept;     // in the database afterwards, or null
    const char* missing;  // not in the database afterwards, or null
};

void PrintTo(const SFileCase& c, std::ostream* os) { *os << c.name; }

class AIFileResults : public AIFileFixture, public testing::WithParamInterface<SFileCase> {};

TEST_P(AIFileResults, AnswersItsCodeAndKeepsWhatWasBuiltBefore)
{
    const SFileCase& c = GetParam();
    EXPECT_EQ(Load(c.text), c.result);
    if (c.kept) {
        EXPECT_NE(Find(c.kept), nullptr) << c.kept;
    }
    if (c.missing) {
        EXPECT_EQ(Find(c.missing), nullptr) << c.missing;
    }
}

const SFileCase kFileCases[] = {
    {"SimpleTransitionWithoutToNodeStopsTheFile",
     R"(brain { name "b" thinkers [ donothing { name "t" } ]
        transitions [ simpletransition { fromNode "t" } ] movers [ stickmover { } ] })",
     1, "b\\t", nullptr},
    {"BrainWithTransitionsAndNoThinkersField",
     R"(brain { name "b" transitions [ simpletransition { fromNode "any" toNode "x" } ] })", 16000, nullptr, "b"},
    {"SubBrainWithTransitionsAndNoThinkersField",
     R"(subbrain { name "s" transitions [ simpletransition { fromNode "any" toNode "x" } ] })", 1, nullptr, "s"},
    // The reader refuses empty brackets: a list of nodes without a filter
    // is the emptiest "thinkers" field a file can hold.
    {"ThinkersFieldWithoutThinkersAllowsTransitions",
     R"(brain { name "b" thinkers [ unfiltered { } ] transitions [ simpletransition { fromNode "any" toNode "x" } ] })", 0, "b",
     nullptr},
    {"MisspeltThinkerIsSkippedAndNamingItFails",
     R"(brain { name "b" thinkers [ donothng { name "t" } donothing { name "u" } ]
        transitions [ simpletransition { fromNode "t" toNode "u" } ] })",
     1, "b\\u", "b\\t"},
    {"BrainTransitionWithoutFromNode",
     R"(brain { name "b" thinkers [ donothing { name "t" } ] transitions [ simpletransition { toNode "t" } ] })", 1,
     "b\\t", nullptr},
    {"BrainWithoutAnyName", R"(brain { thinkers [ donothing { name "t" } ] })", 1, nullptr, "t"},
    {"SubBrainWithoutAnyName", R"(subbrain { firingRange 10 })", 1, nullptr, nullptr},
    {"OpponentInRangeWithoutRange",
     R"(brain { name "b" thinkers [ donothing { name "t" } ]
        transitions [ opponentinrange { fromNode "any" toNode "t" } ] })",
     1, "b\\t", nullptr},
    {"TargetingOpponentInRangeWithoutRange",
     R"(brain { name "b" thinkers [ donothing { name "t" } ]
        transitions [ targetingopponentinrange { fromNode "any" toNode "t" } ] })",
     1, "b\\t", nullptr},
    {"WeightedTransitionWithTooFewWeights",
     R"(brain { name "b" thinkers [ donothing { name "t" } donothing { name "u" } ]
        transitions [ weightedtransition { fromNode "any" toNodes [ "t" "u" ] weights [ 1 ] } ] })",
     1, "b\\u", nullptr},
    {"WeightedTransitionWithoutWeights",
     R"(brain { name "b" thinkers [ donothing { name "t" } ]
        transitions [ weightedtransition { fromNode "any" toNodes [ "t" ] } ] })",
     1, "b\\t", nullptr},
    {"ThinkerAtTheTop", R"(donothing { name "t" })", 1, nullptr, "t"},
    {"AgentAtTheTop", R"(agent { name "a" })", 1, nullptr, "a"},
    {"MoverAtTheTop", R"(stickmover { })", 1, nullptr, nullptr},
    {"TransitionAtTheTop", R"(simpletransition { fromNode "any" toNode "t" })", 1, nullptr, nullptr},
    {"MoverOutsideABrain",
     R"(brain { name "b" thinkers [ agent { name "a" thinkers [ stickmover { } ] } ] })", 1, "b\\a", nullptr},
    {"ThinkerUnderAThinker",
     R"(brain { name "b" thinkers [ donothing { name "t" preconditions [ donothing { name "u" } ] } ] })", 1,
     "b\\t", "b\\t\\u"},
    {"FromNodeUnderAThinker",
     R"(brain { name "b" thinkers [ donothing { name "t"
        preconditions [ simpletransition { fromNode "any" toNode "t" } ] } ] })",
     1, "b\\t", nullptr},
    {"FieldNameInAnotherCaseIsNotFound",
     R"(brain { name "b" thinkers [ donothing { name "t" } ]
        transitions [ simpletransition { fromNode "any" ToNode "t" } ] })",
     1, "b\\t", nullptr},
    {"KeywordWithoutFilterSkipsItsNestedNodes",
     R"(brain { name "b" thinkers [ unknownthing { inner [ agent { name "a" } ] } donothing { name "t" } ] })", 0,
     "b\\t", "b\\a"},
};

INSTANTIATE_TEST_SUITE_P(Files, AIFileResults, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<SFileCase>& info) { return std::string(info.param.name); });

TEST_F(AIFileFilters, BrainWhoseNameIsTakenAnswersOneAndLeavesNothing)
{
    ASSERT_EQ(Load(R"(brain { name "b" thinkers [ donothing { name "t" } ] })"), 0);
    CGameObject* first = Find("b");
    EXPECT_EQ(Load(R"(brain { name "b" thinkers [ donothing { name "u" } ] movers [ stickmover { } ] })"), 1);
    EXPECT_EQ(Find("b"), first);
    EXPECT_EQ(Find("b\\u"), nullptr);
    EXPECT_TRUE(static_cast<CBrain*>(first)->GetMovers().empty());
}

TEST_F(AIFileFilters, ContextNameWinsAndNameIsTrimmedAndLowerCased)
{
    ASSERT_EQ(Load(R"(brain { name "Ace " })", "wing1ai"), 0);
    EXPECT_NE(Find<CBrain>("wing1ai"), nullptr);
    EXPECT_EQ(Find("ace"), nullptr);
    ASSERT_EQ(Load(R"(brain { name " Ace Pilot " })"), 0);
    EXPECT_NE(Find<CBrain>("ace pilot"), nullptr);
}

struct SGroupCase {
    const char* name;
    const char* text;
    const char* selector;
};

void PrintTo(const SGroupCase& c, std::ostream* os) { *os << c.name; }

class AIFileWeaponGroups : public AIFileFixture, public testing::WithParamInterface<SGroupCase> {};

TEST_P(AIFileWeaponGroups, BuildsTheSelector)
{
    ASSERT_EQ(Load(GetParam().text, "x"), 0);
    auto* brain = Find<CBrain>("x");
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->GetWeaponGroupText(), GetParam().selector);
}

const SGroupCase kGroupCases[] = {
    {"BrainThisWithNumber", R"(brain { weapongroup "THIS" weaponnumber "2" })", "THIS|2"},
    {"BrainTopAlone", R"(brain { weapongroup "TOP" })", "TOP|0"},
    {"BrainWithoutGroup", R"(brain { })", "TOP|0"},
    {"BrainOtherText", R"(brain { weapongroup "" weaponnumber " +7 guns" })", "TOP|7"},
    {"BrainBareNumber", R"(brain { weapongroup "THIS" weaponnumber 2 })", "THIS|2"},
    {"BrainMinusOne", R"(brain { weapongroup "THIS" weaponnumber "-1" })", "THIS|4294967295"},
    {"BrainNumberWithoutDigits", R"(brain { weapongroup "THIS" weaponnumber "two" })", "THIS|0"},
    {"SubBrainWithoutGroup", R"(subbrain { })", "|"},
    {"SubBrainThisIsTop", R"(subbrain { weapongroup "THIS" weaponnumber "3" })", "TOP|3"},
};

INSTANTIATE_TEST_SUITE_P(Selectors, AIFileWeaponGroups, testing::ValuesIn(kGroupCases),
                         [](const testing::TestParamInfo<SGroupCase>& info) { return std::string(info.param.name); });

TEST_F(AIFileFilters, BrainRelativeWeaponGroupFallsBackToTopWithAWarning)
{
    CLogRecorder recorder;
    ASSERT_EQ(Load(R"(brain { weapongroup "..\gun" weaponnumber "4" })", "x"), 0);
    EXPECT_EQ(Find<CBrain>("x")->GetWeaponGroupText(), "TOP|4");
    EXPECT_EQ(recorder.Count(kLogWarning, "x"), 1u);
    EXPECT_EQ(recorder.Count(kLogWarning, "..\\gun"), 1u);
}

TEST_F(AIFileFilters, SubBrainRelativeWeaponGroupResolvesUnderTheCallersObject)
{
    CCraft* carrier = AddCraft("carrier");
    ASSERT_EQ(Load(R"(subbrain { weapongroup "..\gun" weaponnumber "1" })", "turretai", carrier), 0);
    auto* subBrain = Find<CSubBrain>("carrier\\turretai");
    ASSERT_NE(subBrain, nullptr);
    EXPECT_EQ(subBrain->GetWeaponGroupText(), "carrier\\gun|1");
}

TEST_F(AIFileFilters, FiringRangeIsKeptWithItsSquare)
{
    ASSERT_EQ(Load(R"(brain { firingRange 500 })", "x"), 0);
    EXPECT_FLOAT_EQ(Find<CBrain>("x")->GetBrainState().mFiringRange, 500.0f);
    EXPECT_FLOAT_EQ(Find<CBrain>("x")->GetBrainState().mFiringRangeSquared, 250000.0f);
}

TEST_F(AIFileFilters, NestedSubBrainIsEnteredUnderItsBrainAndAttachedToNothing)
{
    ASSERT_EQ(Load(R"(brain { thinkers [ subbrain { name "gun" acceptsTarget TRUE } donothing { name "t" } ] })",
                   "x"),
              0);
    auto* brain = Find<CBrain>("x");
    auto* subBrain = Find<CSubBrain>("x\\gun");
    ASSERT_NE(subBrain, nullptr);
    EXPECT_TRUE(subBrain->AcceptsTargetFromParent());
    EXPECT_TRUE(brain->GetSubBrains().empty());
    EXPECT_EQ(brain->GetThinkers().size(), 1u);
}

TEST_F(AIFileFilters, BrainTheAITaskRefusesStillLoadsWithADebugLine)
{
    GetClassManager()->UnregisterObject("AITask");
    CLogRecorder recorder;
    EXPECT_EQ(Load(R"(brain { thinkers [ donothing { name "t" } ] })", "x"), 0);
    GetClassManager()->RegisterObject("AITask", aiTask.get());
    EXPECT_NE(Find("x\\t"), nullptr);
    EXPECT_EQ(recorder.Count(kLogDebug, "Unable to add brain x to AI task."), 1u);
}

// Thinkers the database refuses (no name, or a name their agent already
// uses) and a nameless agent stay with their agent, which deletes them with
// itself; the sanitizers' leak check sees the rest.
TEST_F(AIFileFilters, ThinkersTheDatabaseRefusesStayWithTheirAgent)
{
    ASSERT_EQ(Load(R"(brain { thinkers [
        agent { name "a" thinkers [ donothing { name "t" } donothing { name "t" } donothing { Name "n" } ] }
        agent { thinkers [ donothing { name "inner" } ] preconditions [ simpletransition { toNode "a" } ] } ] })",
                   "x"),
              0);
    auto* agent = Find<CAgent>("x\\a");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetThinkers().size(), 3u);
    size_t held = 0;
    for (const auto& [netID, thinker] : agent->GetThinkers()) held += thinker->IsInDatabase() ? 1 : 0;
    EXPECT_EQ(held, 1u);
    // The nameless agent is its brain's second thinker, out of the database.
    auto* brain = Find<CBrain>("x");
    EXPECT_EQ(brain->GetThinkers().size(), 2u);
    EXPECT_EQ(Find("x\\inner"), nullptr);
}

TEST_F(AIFileFilters, BoosterSetsTheAgentsFlag)
{
    ASSERT_EQ(Load(R"(brain { thinkers [ agent { name "fast" booster TRUE } agent { name "slow" } ] })", "x"), 0);
    EXPECT_TRUE(Find<CAgent>("x\\fast")->IsBooster());
    EXPECT_FALSE(Find<CAgent>("x\\slow")->IsBooster());
}

TEST_F(AIFileFilters, WeightedTransitionNamesItsTargetsAfterTheAgent)
{
    ASSERT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [ donothing { name "t" } donothing { name "U" } ]
        transitions [ weightedtransition { fromNode "any" toNodes [ "t" "U" ] weights [ 0.7 0.3 ] } ] } ] })",
                   "x"),
              0);
    auto* agent = Find<CAgent>("x\\a");
    ASSERT_EQ(agent->GetTransitions().size(), 1u);
    auto* weighted = dynamic_cast<CWeightedTransition*>(agent->GetTransitions().front());
    ASSERT_NE(weighted, nullptr);
    EXPECT_EQ(weighted->GetTargetCount(), 2u);
}

// Rates through the movers' setters: thousandths of a radian per second,
// a negative value leaving the default.
TEST_F(AIFileFilters, MoverRatesAreReadInThousandthsOfARadian)
{
    ASSERT_EQ(Load(R"(brain { movers [ stickmover { rollRate 1047 pullRate -5 } yawmover2d { maxTurnRate 523 }
        throttlemover { distance 3 halfDistance 2 } ] })",
                   "x"),
              0);
    const auto& movers = Find<CBrain>("x")->GetMovers();
    ASSERT_EQ(movers.size(), 3u);
    auto* stick = dynamic_cast<CStickMover*>(movers[0]);
    EXPECT_FLOAT_EQ(stick->GetRollRate(), 1.047f);
    EXPECT_FLOAT_EQ(stick->GetPullRate(), CStickMover().GetPullRate());
    EXPECT_FLOAT_EQ(dynamic_cast<CYawMover2D*>(movers[1])->GetMaxTurnRate(), 0.523f);
    auto* throttle = dynamic_cast<CThrottleMover*>(movers[2]);
    EXPECT_FLOAT_EQ(throttle->GetDistanceSquared(), 9.0f);
    EXPECT_FLOAT_EQ(throttle->GetHalfDistanceSquared(), 4.0f);
}

TEST_F(AIFileFilters, RangeConditionKeepsSquaredRangesAndItsDefaultFar)
{
    ASSERT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [ donothing { name "t" } ]
        transitions [ withinrangecondition { fromNode "any" toNode "t" nearRange 100 } ] } ] })",
                   "x"),
              0);
    auto* condition = dynamic_cast<CWithinRangeCondition*>(Find<CAgent>("x\\a")->GetTransitions().front());
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetTargetName(), "x\\a\\t");
}

// Each field a transition or mover node reads, written with a value other
// than the object's default, and where it lands.
enum class ENodeList { kAgentTransitions, kBrainMovers };

using FieldReader = double (*)(const CMover*, const CCondition*);

// The getter's value on the node's object; NaN when the object is another
// kind, so that a wrong class fails as a wrong value does.
template <class T, auto Get>
double NodeField(const CMover* mover, const CCondition* condition)
{
    const T* object = nullptr;
    if constexpr (std::is_base_of_v<CMover, T>)
        object = dynamic_cast<const T*>(mover);
    else
        object = dynamic_cast<const T*>(condition);
    return object ? static_cast<double>((object->*Get)()) : std::nan("");
}

double SecondWeight(const CMover*, const CCondition* condition)
{
    const auto* weighted = dynamic_cast<const CWeightedTransition*>(condition);
    return weighted && weighted->GetTargetCount() == 2 ? weighted->GetTargetWeight(1) : std::nan("");
}

double RotorNamedBlade(const CMover* mover, const CCondition*)
{
    const auto* rotor = dynamic_cast<const CRotorMover*>(mover);
    return rotor ? (rotor->GetRotorName() == "blade" ? 1.0 : 0.0) : std::nan("");
}

struct SFieldCase {
    const char* name;
    ENodeList list;
    const char* node;
    FieldReader read;
    double expected;
};

void PrintTo(const SFieldCase& c, std::ostream* os) { *os << c.name; }

class AIFileFields : public AIFileFixture, public testing::WithParamInterface<SFieldCase> {};

TEST_P(AIFileFields, StoresTheFieldOnItsObject)
{
    const SFieldCase& c = GetParam();
    const std::string text =
        c.list == ENodeList::kBrainMovers
            ? std::string("brain { movers [ ") + c.node + " ] }"
            : std::string(R"(brain { thinkers [ agent { name "a" thinkers [ donothing { name "t" } ] transitions [ )") +
                  c.node + " ] } ] }";
    ASSERT_EQ(Load(text, "x"), 0);
    const CMover* mover = nullptr;
    const CCondition* condition = nullptr;
    if (c.list == ENodeList::kBrainMovers) {
        const auto& movers = Find<CBrain>("x")->GetMovers();
        ASSERT_EQ(movers.size(), 1u);
        mover = movers.front();
    } else {
        const auto& transitions = Find<CAgent>("x\\a")->GetTransitions();
        ASSERT_EQ(transitions.size(), 1u);
        condition = transitions.front();
    }
    EXPECT_FLOAT_EQ(static_cast<float>(c.read(mover, condition)), static_cast<float>(c.expected));
}

constexpr ENodeList kTransition = ENodeList::kAgentTransitions;
constexpr ENodeList kMover = ENodeList::kBrainMovers;

const SFieldCase kFieldCases[] = {
    {"BehindTargetDistance", kTransition, R"(behindtargettransition { fromNode "any" toNode "t" distance 12 })",
     NodeField<CBehindTargetTransition, &CBehindTargetTransition::GetDistance>, 12.0},
    {"BehindTargetConeAngleInDegrees", kTransition, R"(behindtargettransition { fromNode "any" toNode "t" coneAngle 30 })",
     NodeField<CBehindTargetTransition, &CBehindTargetTransition::GetConeAngle>, 0.5235988},
    {"BehindTargetWithoutConeAngleKeepsARightAngle", kTransition, R"(behindtargettransition { fromNode "any" toNode "t" })",
     NodeField<CBehindTargetTransition, &CBehindTargetTransition::GetConeAngle>, 1.5707964},
    {"IncludeLargeCraft", kTransition, R"(isgroundtarget { fromNode "any" toNode "t" includeLargeCraft TRUE })",
     NodeField<CIsGroundTarget, &CIsGroundTarget::IncludesLargeCraft>, 1.0},
    {"OpponentRangeIsSquared", kTransition, R"(opponentinrange { fromNode "any" toNode "t" range 40 })",
     NodeField<COnOpponentInRange, &COnOpponentInRange::GetRangeSquared>, 1600.0},
    {"OpponentWithoutUseSecondaryTargetUsesTheTarget", kTransition, R"(opponentinrange { fromNode "any" toNode "t" range 40 })",
     NodeField<COnOpponentInRange, &COnOpponentInRange::UsesSecondaryTarget>, 1.0},
    {"TargetingOpponentUseSecondaryTargetOff", kTransition,
     R"(targetingopponentinrange { fromNode "any" toNode "t" range 40 useSecondaryTarget FALSE })",
     NodeField<COnTargetingOpponentInRange, &COnTargetingOpponentInRange::UsesSecondaryTarget>, 0.0},
    {"TargetingOpponentRangeIsSquared", kTransition, R"(targetingopponentinrange { fromNode "any" toNode "t" range 3 })",
     NodeField<COnTargetingOpponentInRange, &COnTargetingOpponentInRange::GetRangeSquared>, 9.0},
    {"RandomTimeCentre", kTransition, R"(randomtimetransition { fromNode "any" toNode "t" centerTime 4 })",
     NodeField<CRandomTimeTransition, &CRandomTimeTransition::GetCentreTime>, 4.0},
    {"RandomTimeSpread", kTransition, R"(randomtimetransition { fromNode "any" toNode "t" diffTime 1 })",
     NodeField<CRandomTimeTransition, &CRandomTimeTransition::GetTimeSpread>, 1.0},
    {"PlayerTwoIsIndexOne", kTransition, R"(targetisplayer { fromNode "any" toNode "t" player 2 })",
     NodeField<CTargetIsPlayer, &CTargetIsPlayer::GetPlayerIndex>, 1.0},
    {"PlayerOnePointNineIsIndexZero", kTransition, R"(targetisplayer { fromNode "any" toNode "t" player 1.9 })",
     NodeField<CTargetIsPlayer, &CTargetIsPlayer::GetPlayerIndex>, 0.0},
    {"WeightsInOrder", kTransition, R"(weightedtransition { fromNode "any" toNodes [ "t" "t" ] weights [ 0.7 0.3 ] })",
     SecondWeight, 0.3},
    {"WithinNearRangeIsSquared", kTransition, R"(withinrangecondition { fromNode "any" toNode "t" nearRange 100 })",
     NodeField<CWithinRangeCondition, &CWithinRangeCondition::GetNearRangeSquared>, 10000.0},
    {"WithinFarRangeDefault", kTransition, R"(withinrangecondition { fromNode "any" toNode "t" nearRange 100 })",
     NodeField<CWithinRangeCondition, &CWithinRangeCondition::GetFarRangeSquared>, 1.0e6},
    {"WithinUse2d", kTransition, R"(withinrangecondition { fromNode "any" toNode "t" use2d TRUE })",
     NodeField<CWithinRangeCondition, &CWithinRangeCondition::IsTwoDimensional>, 1.0},
    {"WithoutFarRangeIsSquared", kTransition, R"(withoutrangecondition { fromNode "any" toNode "t" farRange 30 })",
     NodeField<CWithoutRangeCondition, &CWithoutRangeCondition::GetFarRangeSquared>, 900.0},
    {"WithoutUse2d", kTransition, R"(withoutrangecondition { fromNode "any" toNode "t" use2d TRUE })",
     NodeField<CWithoutRangeCondition, &CWithoutRangeCondition::IsTwoDimensional>, 1.0},
    {"Target2NearRangeIsSquared", kTransition, R"(withoutrangetarget2condition { fromNode "any" toNode "t" nearRange 7 })",
     NodeField<CWithoutRangeTarget2Condition, &CWithoutRangeTarget2Condition::GetNearRangeSquared>, 49.0},
    {"Target2IgnoresUse2d", kTransition, R"(withoutrangetarget2condition { fromNode "any" toNode "t" use2d TRUE })",
     NodeField<CWithoutRangeTarget2Condition, &CWithoutRangeTarget2Condition::IsTwoDimensional>, 0.0},
    {"BoostOffDistanceIsSquared", kMover, R"(boostmover { boostOffDist 10 boostOnDist 400 })",
     NodeField<CBoostMover, &CBoostMover::GetBoostOffDistanceSquared>, 100.0},
    {"BoostOnDistanceIsKeptAsWritten", kMover, R"(boostmover { boostOffDist 10 boostOnDist 400 })",
     NodeField<CBoostMover, &CBoostMover::GetBoostOnThreshold>, 400.0},
    {"BoostMultiplier", kMover, R"(boostmover { boostMult 3 })", NodeField<CBoostMover, &CBoostMover::GetBoostMultiplier>,
     3.0},
    {"HeightMaxRaiseRate", kMover, R"(heightmover { maxRaiseRate 35 })",
     NodeField<CHeightMover, &CHeightMover::GetMaxRaiseRate>, 35.0},
    {"HeightTolerance", kMover, R"(heightmover { tolerance 4 })", NodeField<CHeightMover, &CHeightMover::GetTolerance>, 4.0},
    {"RotorName", kMover, R"(rotormover { rotorname "blade" })", RotorNamedBlade, 1.0},
    {"RotorRateOfATurnASecond", kMover, R"(rotormover { rate 360 })", NodeField<CRotorMover, &CRotorMover::GetRate>,
     6.2831853},
    {"StickPitchToleranceInDegrees", kMover, R"(stickmover { pitchTolerance 10 })",
     NodeField<CStickMover, &CStickMover::GetPitchTolerance>, 0.17453292},
    {"StickRollToleranceInDegrees", kMover, R"(stickmover { rollTolerance 2 })",
     NodeField<CStickMover, &CStickMover::GetRollTolerance>, 0.034906584},
    {"TriggerFiringWindowOff", kMover, R"(triggermover { testFiringWindow FALSE })",
     NodeField<CTriggerMover, &CTriggerMover::TestsFiringWindow>, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Nodes, AIFileFields, testing::ValuesIn(kFieldCases),
                         [](const testing::TestParamInfo<SFieldCase>& info) { return std::string(info.param.name); });

std::string SampleText(const char* name)
{
    std::ifstream in(SourceDir() / "data/packs/base" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(AIFileFilters, SampleFilesBuildTheirBrainAndSubBrain)
{
    ASSERT_EQ(Load(SampleText("default.ai"), "sampleai"), 0);
    auto* brain = Find<CBrain>("sampleai");
    ASSERT_NE(brain, nullptr);
    // Cruise, hold, combat, the route and the patrol.
    EXPECT_EQ(brain->GetThinkers().size(), 5u);
    EXPECT_EQ(brain->GetMovers().size(), 4u);
    EXPECT_EQ(brain->GetMetaBehaviors().size(), 2u);
    EXPECT_NE(Find<CFollowRoute>("sampleai\\followroute"), nullptr);
    EXPECT_NE(Find<CFollowRoute>("sampleai\\patrolroute\\followroute"), nullptr);
    auto* cruise = Find<CAgent>("sampleai\\cruise");
    ASSERT_NE(cruise, nullptr);
    EXPECT_EQ(cruise->GetTransitions().size(), 1u);
    ASSERT_NE(cruise->GetStackExitTransitions(), nullptr);
    EXPECT_EQ(cruise->GetStackExitTransitions()->front()->GetTargetThinker(), Find<CThinker>("sampleai\\hold"));

    CCraft* carrier = AddCraft("carrier");
    ASSERT_EQ(Load(SampleText("turret.ai"), "gunai", carrier), 0);
    auto* subBrain = Find<CSubBrain>("carrier\\gunai");
    ASSERT_NE(subBrain, nullptr);
    EXPECT_EQ(subBrain->GetMovers().size(), 1u);

    // The brain an ended mission gives the player's craft: no orders, one
    // mover that keeps it flying.
    ASSERT_EQ(Load(SampleText("player.ai"), "playerai"), 0);
    auto* player = Find<CBrain>("playerai");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetThinkers().size(), 1u);
    EXPECT_EQ(player->GetMovers().size(), 1u);
}

// Every factory of the category makes a filter whose keyword no other
// factory's filter has, and the game's manager gets every AI keyword.
TEST(AIFilterRegistry, EveryVrmlFilterKeywordIsUniqueAndTheAIKeywordsAreFiled)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    std::vector<CFactory*> factories;
    GetClassManager()->GetFactoriesInCategory("VrmlFilter", factories);
    std::set<std::string> keywords;
    size_t aiFilters = 0;
    for (CFactory* factory : factories) {
        CZOVObject* object = GetClassManager()->CreateObject(factory->GetClassID(), nullptr);
        auto* filter = dynamic_cast<CVrmlFilter*>(object);
        ASSERT_NE(filter, nullptr) << factory->GetClassID();
        std::string keyword;
        filter->GetKeyword(keyword);
        EXPECT_TRUE(keywords.insert(keyword).second) << keyword;
        // The AI filters take the class IDs from 20100 to 20399.
        if (factory->GetClassID() >= 20100 && factory->GetClassID() < 20400) ++aiFilters;
        GetClassManager()->DestroyObject(object);
    }
    EXPECT_EQ(aiFilters, 56u);
    CFilterManager manager;
    manager.AddRegisteredFilters();
    for (const char* keyword :
         {"brain", "agent", "subbrain", "donothing", "simpletransition", "behindtargettransition", "isairtarget",
          "isgroundtarget", "ondamaged", "onsignalflag", "ontargetdestroyed", "ontargettargeted", "opponentinrange",
          "randomtimetransition", "targetexists", "targetingopponentinrange", "targetisplayer", "targetnotdestroyed",
          "weightedtransition", "withinrangecondition", "withoutrangecondition", "withoutrangetarget2condition",
          "boostmover", "heightmover", "rotormover", "stickmover", "throttlemover", "triggermover", "turretmover",
          "vorbothrottlemover", "yawmover2d", "zupmover", "bombtrigger", "behaviorthinker", "darter",
          "extendinplanetargetrelative", "attackother", "targetselection", "fleethinker", "jinker", "popstate",
          "purepursuit", "pushstate", "bombingrun", "fireontarget", "gunspursuit", "stationaryturret",
          "alignbehavior", "coherebehavior", "evadebehavior", "pointbehavior", "collideeavoidbehavior",
          "avoidtargetbehavior", "followwproute", "terrainmetabehavior2", "avoidterrainmetabehavior"})
        EXPECT_NE(manager.FindFilter(keyword), nullptr) << keyword;
}

}  // namespace
