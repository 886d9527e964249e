#include "powers/ZenthHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "god/Camera.h"
#include "god/GameObjectClass.h"
#include "motion/CameraMan.h"
#include "powers/ZenthBundle.h"
#include "support/CatalogStage.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"
#include "support/ZenthFixture.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

using ZenthHost = ZenthFixture;

// --- Selection ---

TEST_F(ZenthHost, SelectsTheFirstBundleAtOnceAndRefusesTheSameBundleAgain)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetSelected(), 0);
    EXPECT_EQ(host->AddSelectablePower(bundle), 1);
    EXPECT_EQ(host->GetBundles().size(), 1u);
    EXPECT_EQ(host->AddSelectablePower(StandardBundle()), 0);
    EXPECT_EQ(host->GetSelected(), 0);
}

TEST_F(ZenthHost, SetActivePowerRefusesAnIndexPastTheBundlesAndAnEmptySlot)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(host->AddSelectablePower(nullptr), 0);
    EXPECT_EQ(host->SetActivePower(2), 101);
    EXPECT_EQ(host->GetSelected(), 0);
    EXPECT_EQ(host->SetActivePower(1), 1);
    EXPECT_EQ(host->GetSelected(), CZenthHost::kNoSelection);
    EXPECT_EQ(host->SetActivePower(0), 0);
    EXPECT_EQ(host->ClearActivePower(), 0);
    EXPECT_EQ(host->GetSelected(), CZenthHost::kNoSelection);
    EXPECT_EQ(host->ActivatePower(1.0f), 1);
}

// --- The charge cycle ---

TEST_F(ZenthHost, FiringAndRunningAPowerAllocatesNothingOnceTheCraftIsLoaded)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_NE(host, nullptr);
    // The test power's own records are given room first: only the host's
    // running lists are counted.
    for (const char* key : {"failed", "standard", "perfect"}) {
        PowerOf(bundle, key)->activations.reserve(4);
        PowerOf(bundle, key)->updates.reserve(4);
    }
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        ASSERT_EQ(host->ActivatePower(1.0f), 0);
        host->Update(0.1f, 0.1f);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_TRUE(host->IsRunning(bundle));
    size_t updates = 0;
    for (const char* key : {"failed", "standard", "perfect"}) updates += PowerOf(bundle, key)->updates.size();
    EXPECT_EQ(updates, 1u);
}

// What a press makes of its coalesce effect, told against the next Net ID
// before the press: the ID's distance, the name, shown, played, glued to
// the craft, hidden from the other player.
std::string DescribeEffect(CActor* effect, uint32_t firstID, const CGlobalGlueCtrl& glue,
                           const CHiddenObjectManager& hidden)
{
    if (!effect) return "none";
    std::string text = std::to_string(effect->GetNetID() - firstID);
    text += effect->GetFullName() == std::to_string(effect->GetNetID()) ? " named" : " misnamed";
    text += effect->IsHidden() ? " hidden" : " shown";
    if (auto* test = dynamic_cast<CTestEffectActor*>(effect)) text += " plays " + std::to_string(test->plays);
    for (const CGlobalGlueCtrl::SGlueEntry& entry : glue.GetEntries())
        if (entry.mpObject == effect)
            text += " glued " + entry.mpTarget->GetFullName() + " mode " + std::to_string(entry.mucMode);
    for (const CHiddenObjectManager::SHideEntry& entry : hidden.GetObjectList(1))
        if (entry.mpObject == effect) text += " hidden from player 2";
    text += effect->GetNode() && !effect->GetNode()->GetParent() ? " unhung" : " hung";
    return text;
}

// Made ahead as the mission loads, the coalesce effect waits out of the
// database with its Net ID given back; the first press takes it, and it is
// numbered, named, shown, glued and hidden as the one the press would have
// made, with nothing taken from the heap.
TEST_F(ZenthHost, ACoalesceEffectMadeAheadIsTheOneAFirstPressMakesAndTakesNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CZenthHost* reference = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(db->SetPlayer(craft, 0), 0);
    uint32_t first = CGameObject::PeekNextNetID();
    ASSERT_EQ(reference->StartCoalesceEffect(), 0);
    const std::string inPlay = DescribeEffect(reference->GetCoalesceEffect(), first, *glue, hidden);
    EXPECT_EQ(inPlay, "0 named shown plays 1 glued ship mode 1 hidden from player 2 unhung");
    // The next mission: the same craft again, its effect gone with the last.
    ASSERT_EQ(db->DestroyObjectByNetID(reference->GetCoalesceEffect()->GetNetID()), 0);
    ASSERT_EQ(db->DestroyObjectByName("ship"), 0);

    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(db->SetPlayer(craft, 0), 0);
    const uint32_t before = CGameObject::PeekNextNetID();
    hosts.PrepareForPlay();
    EXPECT_EQ(CGameObject::PeekNextNetID(), before);
    EXPECT_EQ(host->GetStockedEffects(CTestEffectActor::kClassID), 1u);
    EXPECT_EQ(host->GetCoalesceEffect(), nullptr);
    first = CGameObject::PeekNextNetID();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        ASSERT_EQ(host->StartCoalesceEffect(), 0);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(DescribeEffect(host->GetCoalesceEffect(), first, *glue, hidden), inPlay);
    EXPECT_EQ(host->GetStockedEffects(CTestEffectActor::kClassID), 0u);
}

// A class named after the load is made in play, as before; what waits
// still goes with the stocks' release.
TEST_F(ZenthHost, AClassNamedAfterTheLoadIsMadeInPlayAndTheStockGoesWithItsRelease)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_EQ(host->SetCoalesceErrorClass("CTestEffectActor"), 0);
    hosts.PrepareForPlay();
    EXPECT_EQ(host->GetStockedEffects(CTestEffectActor::kClassID), 1u) << "one object serves both effects' class";
    ASSERT_EQ(bundle->SetProperty("coalesceclass", CValue("CTestOtherEffectActor")), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    ASSERT_NE(dynamic_cast<CTestOtherEffectActor*>(host->GetCoalesceEffect()), nullptr);
    EXPECT_EQ(host->GetStockedEffects(CTestEffectActor::kClassID), 1u);
    hosts.ReleaseStocks();
    EXPECT_EQ(host->GetStockedEffects(CTestEffectActor::kClassID), 0u);
    EXPECT_NE(host->GetCoalesceEffect(), nullptr) << "an effect in play stays";
}

TEST_F(ZenthHost, AReleaseFiresTheVariantOfTheChargeTimeAndMeditates)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    EXPECT_TRUE(host->IsCoalescing());
    host->Update(0.6f, 0.6f);
    host->Update(0.6f, 0.6f);
    EXPECT_FLOAT_EQ(host->GetCoalesceTime(), 1.2f);
    ASSERT_EQ(host->EndCoalesceEffect(), 0);
    EXPECT_FALSE(host->IsCoalescing());
    EXPECT_FLOAT_EQ(host->GetCoalesceTime(), 0.0f);
    CTestZenthPower* standard = PowerOf(bundle, "standard");
    ASSERT_EQ(standard->activations.size(), 1u);
    EXPECT_EQ(standard->activations[0].host, host);
    EXPECT_EQ(standard->activations[0].key, "standard");
    EXPECT_TRUE(PowerOf(bundle, "perfect")->activations.empty());
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 5.0f);
    EXPECT_TRUE(host->IsRunning(bundle));

    // The power runs two frames, then its bundle leaves the running set.
    standard->framesToRun = 2;
    host->Update(0.1f, 0.25f);
    ASSERT_EQ(standard->updates.size(), 1u);
    EXPECT_FLOAT_EQ(standard->updates[0].realSeconds, 0.1f);
    EXPECT_FLOAT_EQ(standard->updates[0].gameSeconds, 0.25f);
    EXPECT_EQ(host->GetRunning().size(), 1u);
    host->Update(0.1f, 0.25f);
    EXPECT_TRUE(host->GetRunning().empty());
    EXPECT_EQ(bundle->GetTable().at("standard").mbActive, 0);
    host->Update(0.1f, 0.25f);
    EXPECT_EQ(standard->updates.size(), 2u);
}

TEST_F(ZenthHost, WithoutACoalesceClassEveryStartIsRefusedWithTheErrorEffect)
{
    CZenthHost* host = AddPoweredCraft("ship", MakeBundle({"standard"}, {{"zenthdata", "data.zpdata"}}));
    ASSERT_EQ(host->SetCoalesceErrorClass("CTestEffectActor"), 0);
    for (int press = 0; press < 2; ++press) {
        EXPECT_EQ(host->StartCoalesceEffect(), 1);
        EXPECT_FALSE(host->IsCoalescing());
        EXPECT_TRUE(host->IsCoalesceError());
        auto* error = dynamic_cast<CTestEffectActor*>(host->GetCoalesceErrorEffect());
        ASSERT_NE(error, nullptr);
        EXPECT_FALSE(error->IsHidden());
        EXPECT_EQ(error->plays, press + 1);
    }
    EXPECT_EQ(host->GetCoalesceEffect(), nullptr);
}

TEST_F(ZenthHost, APressWhileMeditatingShowsTheErrorAndTheReleaseFiresNothing)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_EQ(host->SetCoalesceErrorClass("CTestOtherEffectActor"), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    ASSERT_EQ(host->EndCoalesceEffect(), 0);  // a charge of 0 s fires "failed"
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 1.0f);

    EXPECT_EQ(host->StartCoalesceEffect(), 1);
    EXPECT_NE(host->GetCoalesceErrorEffect(), nullptr);
    EXPECT_TRUE(host->IsCoalesceError());
    EXPECT_EQ(host->EndCoalesceEffect(), 0);
    for (const char* key : {"failed", "standard", "perfect"})
        EXPECT_EQ(PowerOf(bundle, key)->activations.size(), key == std::string("failed") ? 1u : 0u) << key;
}

TEST_F(ZenthHost, ASecondPressBeforeTheReleaseIsRefused)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    host->Update(0.5f, 0.5f);
    EXPECT_EQ(host->StartCoalesceEffect(), 1);
    EXPECT_TRUE(host->IsCoalescing());
    EXPECT_FLOAT_EQ(host->GetCoalesceTime(), 0.5f);
}

TEST_F(ZenthHost, AStartIsRefusedWhenAPowerCannotBeUsed)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    PowerOf(bundle, "perfect")->canActivate = false;
    EXPECT_FALSE(bundle->CanActivate(host));
    EXPECT_EQ(host->StartCoalesceEffect(), 1);
    EXPECT_FALSE(host->IsCoalescing());
}

TEST_F(ZenthHost, AnErrorDurationOfZeroStopsTheErrorEffectInTheFirstFrame)
{
    CZenthHost* host = AddPoweredCraft("ship", MakeBundle({"standard"}));
    ASSERT_EQ(host->SetCoalesceErrorClass("CTestEffectActor"), 0);
    ASSERT_EQ(host->SetCoalesceErrorDuration(0.0f), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 1);
    auto* error = dynamic_cast<CTestEffectActor*>(host->GetCoalesceErrorEffect());
    ASSERT_NE(error, nullptr);
    host->Update(0.016f, 0.016f);
    EXPECT_FALSE(host->IsCoalesceError());
    EXPECT_FLOAT_EQ(host->GetCoalesceErrorTime(), 0.0f);
    EXPECT_TRUE(error->IsHidden());
    EXPECT_EQ(error->resets, 1);
}

TEST_F(ZenthHost, AMeditationCountdownEndsAtZero)
{
    CZenthHost* host = AddPoweredCraft("ship", MakeBundle({"standard"}));
    const std::pair<float, float> cases[] = {{0.5f, 0.3f}, {0.5f, 0.25f}};  // crossing 0, landing on 0
    for (const auto& [meditation, step] : cases) {
        host->SetMeditationTime(meditation);
        host->Update(step, step);
        host->Update(step, step);
        EXPECT_EQ(host->GetMeditationTime(), 0.0f) << step;
        host->Update(step, step);
        EXPECT_EQ(host->GetMeditationTime(), 0.0f) << step;
    }
}

TEST_F(ZenthHost, ActivatePowerFiresWhileChargingAndSetsTheMeditationEvenWhenThePowerRefuses)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    PowerOf(bundle, "perfect")->activateAnswer = 7;
    EXPECT_EQ(host->ActivatePower(1.0f), 7);
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 8.0f);
    EXPECT_TRUE(host->GetRunning().empty());
    EXPECT_EQ(bundle->GetTable().at("perfect").mbActive, 0);

    // Meditating too: the standard power fires at once.
    EXPECT_EQ(host->ActivatePower(0.6f), 0);
    EXPECT_EQ(PowerOf(bundle, "standard")->activations.size(), 1u);
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 5.0f);
    EXPECT_TRUE(host->IsRunning(bundle));
    EXPECT_EQ(bundle->GetTable().at("standard").mbActive, 1);
}

TEST_F(ZenthHost, FiringNeedsPowerDataAndTheNamedEntry)
{
    CZenthBundle* noData = MakeBundle({"standard"});
    CZenthHost* host = AddPoweredCraft("ship", noData);
    EXPECT_EQ(host->ActivatePower(1.0f), 1);
    // The host's data serves a bundle without its own.
    ASSERT_EQ(host->SetZenthData("slow.zpdata"), 0);
    EXPECT_EQ(host->GetPowerDataName(), "slow.zpdata");
    EXPECT_EQ(host->ActivatePower(1.0f), 0);
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 2.0f);
    // The worked example names "perfect", which this bundle lacks.
    ASSERT_EQ(noData->SetProperty("zenthdata", CValue("data.zpdata")), 0);
    host->SetMeditationTime(0.0f);
    EXPECT_EQ(host->ActivatePower(1.0f), 1);
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 0.0f);
    EXPECT_NE(host->SetZenthData("missing.zpdata"), 0);
    EXPECT_EQ(host->GetPowerDataName(), "NULL");
}

TEST_F(ZenthHost, TimeFactorHalfRunsAllThreeTimersAtHalfSpeed)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(host->SetCoalesceErrorClass("CTestEffectActor"), 0);
    ASSERT_EQ(host->SetCoalesceErrorDuration(10.0f), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    host->SetMeditationTime(3.0f);
    ASSERT_EQ(host->StartCoalesceEffect(), 1);  // the error timer starts too
    host->SetTimeFactor(0.5f);
    host->Update(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(host->GetCoalesceTime(), 0.5f);
    EXPECT_FLOAT_EQ(host->GetCoalesceErrorTime(), 0.5f);
    EXPECT_FLOAT_EQ(host->GetMeditationTime(), 2.5f);
}

TEST_F(ZenthHost, DeactivateAllPowersReachesEveryActiveEntryAndChangesNoFlag)
{
    CZenthBundle* first = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", first);
    CZenthBundle* second = MakeBundle({"standard", "extra"}, {{"zenthdata", "slow.zpdata"}});
    ASSERT_EQ(host->AddSelectablePower(second), 0);
    ASSERT_EQ(host->ActivatePower(1.0f), 0);  // first: "perfect"
    ASSERT_EQ(host->SetActivePower(1), 0);
    ASSERT_EQ(host->ActivatePower(0.0f), 0);  // second: "standard"
    EXPECT_EQ(host->DeactivateAllPowers(), 0);
    EXPECT_EQ(PowerOf(first, "perfect")->deactivations.size(), 1u);
    EXPECT_EQ(PowerOf(second, "standard")->deactivations.size(), 1u);
    for (auto* power : {PowerOf(first, "failed"), PowerOf(first, "standard"), PowerOf(second, "extra")})
        EXPECT_TRUE(power->deactivations.empty());
    EXPECT_EQ(first->GetTable().at("perfect").mbActive, 1);
    EXPECT_EQ(second->GetTable().at("standard").mbActive, 1);
    EXPECT_EQ(host->GetRunning().size(), 2u);
}

// The running bundles are walked in address order. A power that fires its
// host's other bundle and finishes in the same frame: the finished bundle
// leaves, the fired one stays, and runs in that frame only when it comes
// later in the walk. Both placements are tried.
TEST_F(ZenthHost, APowerFiringAnotherBundleMidFrameKeepsTheWalkInPlace)
{
    struct CFiringPower : CTestZenthPower {
        bool Update(CZenthHost* host, ZenthPowerEntry* entry, float real, float game) override
        {
            CTestZenthPower::Update(host, entry, real, game);
            EXPECT_EQ(host->SetActivePower(1), 0);
            EXPECT_EQ(host->ActivatePower(0.6f), 0);  // "standard"
            return false;
        }
    };
    for (const bool firerFirst : {true, false}) {
        SCOPED_TRACE(firerFirst ? "the fired bundle comes later" : "the fired bundle comes earlier");
        CZenthBundle* firer = StandardBundle();
        CZenthBundle* fired = StandardBundle();
        if (std::less<CZenthBundle*>()(firer, fired) != firerFirst) std::swap(firer, fired);
        auto* firing = new CFiringPower();
        firer->SetPower("perfect", firing);
        CZenthHost* host = AddPoweredCraft(firerFirst ? "first" : "second", firer);
        ASSERT_EQ(host->AddSelectablePower(fired), 0);
        ASSERT_EQ(host->ActivatePower(1.0f), 0);  // "perfect"

        host->Update(0.1f, 0.1f);
        EXPECT_EQ(firing->updates.size(), 1u);
        EXPECT_EQ(host->GetRunning(), std::vector<CZenthBundle*>{fired});
        CTestZenthPower* standard = PowerOf(fired, "standard");
        EXPECT_EQ(standard->updates.size(), firerFirst ? 1u : 0u);
        host->Update(0.1f, 0.1f);
        EXPECT_EQ(firing->updates.size(), 1u);
        EXPECT_EQ(standard->updates.size(), firerFirst ? 2u : 1u);
    }
}

// A test power that runs an action once, in a given frame of its own, and
// counts its frames and tells of its deletion outside itself: the action
// may delete the power.
struct CActingPower : CTestZenthPower {
    std::function<void(CZenthHost*)> action;
    int actInFrame = 1;
    bool* deleted = nullptr;
    size_t* frames = nullptr;
    ~CActingPower() override
    {
        if (deleted) *deleted = true;
    }
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float real, float game) override
    {
        const bool runs = CTestZenthPower::Update(host, entry, real, game);
        if (frames) ++*frames;
        if (static_cast<int>(updates.size()) != actInFrame) return runs;
        if (auto act = std::exchange(action, nullptr)) act(host);
        return runs;
    }
};

// True when the table's walk visits the first key before the second.
bool VisitedBefore(CZenthBundle* bundle, const std::string& first, const std::string& second)
{
    for (const auto& [key, entry] : bundle->GetTable()) {
        if (key == first) return true;
        if (key == second) return false;
    }
    return false;
}

// The frames in which a power acts: the first, which makes the list of
// running entries, and a later one, which walks the list as it stands.
constexpr int kActingFrames[] = {1, 2};

// A running power firing another entry of its own bundle, or another
// bundle, and running on: the fired power runs in that frame only when the
// walk reaches it after the firing one (the table's order, the bundles'
// addresses), and every frame after.
TEST_F(ZenthHost, APowerFiringMidFrameRunsTheFiredPowerWhereTheWalkReachesIt)
{
    int crafts = 0;
    for (const bool ownBundle : {true, false}) {
        for (const int actInFrame : kActingFrames) {
            SCOPED_TRACE(std::string(ownBundle ? "its own bundle" : "another bundle") + ", frame " +
                         std::to_string(actInFrame));
            CZenthBundle* bundle = StandardBundle();
            CZenthBundle* fired = ownBundle ? bundle : StandardBundle();
            auto* firing = new CActingPower();
            firing->actInFrame = actInFrame;
            firing->action = [ownBundle](CZenthHost* host) {
                EXPECT_EQ(host->SetActivePower(ownBundle ? 0 : 1), 0);
                EXPECT_EQ(host->ActivatePower(0.6f), 0);  // "standard"
            };
            bundle->SetPower("perfect", firing);
            CZenthHost* host = AddPoweredCraft("ship" + std::to_string(crafts++), bundle);
            if (!ownBundle) {
                ASSERT_EQ(host->AddSelectablePower(fired), 0);
            }
            ASSERT_EQ(host->ActivatePower(1.0f), 0);  // "perfect"
            CTestZenthPower* standard = PowerOf(fired, "standard");
            const bool firedLater =
                ownBundle ? VisitedBefore(bundle, "perfect", "standard") : std::less<CZenthBundle*>()(bundle, fired);

            for (int frame = 0; frame < actInFrame; ++frame) host->Update(0.1f, 0.1f);
            EXPECT_EQ(standard->updates.size(), firedLater ? 1u : 0u);
            host->Update(0.1f, 0.1f);
            EXPECT_EQ(standard->updates.size(), firedLater ? 2u : 1u);
            EXPECT_EQ(firing->updates.size(), static_cast<size_t>(actInFrame + 1));
        }
    }
}

// Two powers of one bundle: the one that ends is not run again, the other
// runs on (alone), and the bundle leaves the running set once both ended.
TEST_F(ZenthHost, AnEndedEntryIsNotRunAgainAndItsBundleLeavesWithTheLast)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_EQ(host->ActivatePower(1.0f), 0);  // "perfect"
    ASSERT_EQ(host->ActivatePower(0.0f), 0);  // "failed"
    CTestZenthPower* perfect = PowerOf(bundle, "perfect");
    CTestZenthPower* failed = PowerOf(bundle, "failed");
    perfect->framesToRun = 1;
    failed->framesToRun = 3;
    for (int frame = 0; frame < 4; ++frame) host->Update(0.1f, 0.1f);
    EXPECT_EQ(perfect->updates.size(), 1u);
    EXPECT_EQ(failed->updates.size(), 3u);
    EXPECT_FALSE(host->IsRunning(bundle));
    EXPECT_EQ(bundle->GetTable().at("failed").mbActive, 0);
}

// A running power replaced through SetPower is deleted and never reached
// again, whoever replaces it and when: between frames, mid-frame by a
// power of a bundle walked before or after it, or by the power itself
// (also alone, and after a power walked before it fired another entry
// that frame). The replacement starts inactive, so the bundle leaves the
// running set, and the host's other bundle runs every frame.
TEST_F(ZenthHost, AReplacedRunningPowerIsNeverReachedAgain)
{
    enum class EBy { kTheTest, kAnotherPower, kItself, kItselfAfterAFiring };
    struct SCase {
        const char* name;
        EBy by;
        bool victimWalkedFirst;
        bool otherRuns;
        size_t victimFramesWhenReplaced;
    };
    const SCase cases[] = {
        {"between frames", EBy::kTheTest, true, true, 1},
        {"between frames, alone", EBy::kTheTest, true, false, 1},
        {"by a power walked before it", EBy::kAnotherPower, false, true, 0},
        {"by a power walked after it", EBy::kAnotherPower, true, true, 1},
        {"by itself, walked first", EBy::kItself, true, true, 1},
        {"by itself, walked last", EBy::kItself, false, true, 1},
        {"by itself, alone", EBy::kItself, true, false, 1},
        {"by itself, after a firing", EBy::kItselfAfterAFiring, false, true, 1},
    };
    int crafts = 0;
    for (const SCase& c : cases) {
        for (const int actInFrame : kActingFrames) {
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(actInFrame));
            CZenthBundle* victimBundle = StandardBundle();
            CZenthBundle* other = StandardBundle();
            if (std::less<CZenthBundle*>()(victimBundle, other) != c.victimWalkedFirst)
                std::swap(victimBundle, other);
            bool deleted = false;
            size_t victimFrames = 0;
            auto* victim = new CActingPower();
            victim->deleted = &deleted;
            victim->frames = &victimFrames;
            victim->actInFrame = actInFrame;
            victimBundle->SetPower("perfect", victim);
            auto* replacement = new CTestZenthPower();
            auto replace = [victimBundle, replacement](CZenthHost*) { victimBundle->SetPower("perfect", replacement); };
            auto* otherPower = new CActingPower();
            otherPower->actInFrame = actInFrame;
            other->SetPower("perfect", otherPower);
            if (c.by == EBy::kAnotherPower) otherPower->action = replace;
            if (c.by == EBy::kItself || c.by == EBy::kItselfAfterAFiring) victim->action = replace;
            if (c.by == EBy::kItselfAfterAFiring)
                otherPower->action = [other](CZenthHost* host) { EXPECT_EQ(other->ActivateByLevel(host, 0.0f), 0); };

            CZenthHost* host = AddPoweredCraft("ship" + std::to_string(crafts++), victimBundle);
            ASSERT_EQ(host->AddSelectablePower(other), 0);
            ASSERT_EQ(host->ActivatePower(1.0f), 0);
            ASSERT_EQ(host->SetActivePower(1), 0);
            if (c.otherRuns) {
                ASSERT_EQ(host->ActivatePower(1.0f), 0);
            }

            for (int frame = 0; frame < actInFrame; ++frame) host->Update(0.1f, 0.1f);
            if (c.by == EBy::kTheTest) replace(host);
            EXPECT_TRUE(deleted);
            host->Update(0.1f, 0.1f);
            host->Update(0.1f, 0.1f);
            EXPECT_EQ(victimFrames, static_cast<size_t>(actInFrame - 1) + c.victimFramesWhenReplaced);
            EXPECT_TRUE(replacement->updates.empty());
            EXPECT_EQ(otherPower->updates.size(), c.otherRuns ? static_cast<size_t>(actInFrame + 2) : 0u);
            EXPECT_EQ(host->GetRunning(), c.otherRuns ? std::vector<CZenthBundle*>{other} : std::vector<CZenthBundle*>{});
        }
    }
}

// --- Effect objects ---

TEST_F(ZenthHost, EffectsComeFromTheBundleClassBeforeTheHostsAndAreMadeAgainWhenTheClassDiffers)
{
    CZenthBundle* own = StandardBundle();  // CTestEffectActor
    CZenthHost* host = AddPoweredCraft("ship", own);
    ASSERT_EQ(host->SetCoalesceClass("CTestOtherEffectActor"), 0);
    ASSERT_EQ(host->AddSelectablePower(MakeBundle({"standard"}, {{"zenthdata", "slow.zpdata"}})), 0);

    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    CActor* first = host->GetCoalesceEffect();
    ASSERT_NE(dynamic_cast<CTestEffectActor*>(first), nullptr);
    EXPECT_EQ(first->GetName(), std::to_string(first->GetNetID()));
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(db->FindObjectByNetID(first->GetNetID()), first);
    const uint32_t firstID = first->GetNetID();
    host->EndCoalesceEffect();
    host->SetMeditationTime(0.0f);

    ASSERT_EQ(host->SetActivePower(1), 0);  // no class of its own: the host's
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    EXPECT_NE(dynamic_cast<CTestOtherEffectActor*>(host->GetCoalesceEffect()), nullptr);
    EXPECT_EQ(db->FindObjectByNetID(firstID), nullptr);
}

TEST_F(ZenthHost, EffectsOfPlayerCraftsAreHiddenFromTheOtherPlayersView)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(db->SetPlayer(craft, 0), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    CActor* effect = host->GetCoalesceEffect();
    ASSERT_EQ(hidden.GetObjectList(1).size(), 1u);
    EXPECT_EQ(hidden.GetObjectList(1).front().mpObject, effect);
    EXPECT_TRUE(hidden.GetObjectList(0).empty());

    CZenthHost* second = AddPoweredCraft("wing", StandardBundle());
    ASSERT_EQ(db->SetPlayer(craft, 1), 0);
    ASSERT_EQ(second->StartCoalesceEffect(), 0);
    ASSERT_EQ(hidden.GetObjectList(0).size(), 1u);
    EXPECT_EQ(hidden.GetObjectList(0).front().mpObject, second->GetCoalesceEffect());
}

TEST_F(ZenthHost, EffectsAreGluedToTheCraftOrToItsTarget)
{
    BeforeAdding([](CCraft& c) { c.SetAutoTarget(true); });
    CCraft* enemy = AddCraft("enemy", kAffiliationHostile, CVector3(100, 0, 0));
    const std::pair<const char*, bool> cases[] = {{"owner", true}, {"target", false}};
    for (const auto& [type, atOwner] : cases) {
        SCOPED_TRACE(type);
        CZenthHost* host = AddPoweredCraft(std::string("ship-") + type,
                                           MakeBundle({"standard"}, {{"zenthdata", "data.zpdata"},
                                                                      {"coalesceclass", "CTestEffectActor"},
                                                                      {"coalescetype", type}}));
        craft->SetAffiliation(kAffiliationFriendly);
        craft->SetTarget(enemy);
        ASSERT_EQ(craft->GetTarget(), enemy);
        ASSERT_EQ(host->StartCoalesceEffect(), 0);
        CActor* effect = host->GetCoalesceEffect();
        CActor* anchor = atOwner ? static_cast<CActor*>(craft) : enemy;
        auto glued = std::find_if(glue->GetEntries().begin(), glue->GetEntries().end(),
                                  [&](const auto& entry) { return entry.mpObject == effect; });
        ASSERT_NE(glued, glue->GetEntries().end());
        EXPECT_EQ(glued->mpTarget, anchor);
        EXPECT_EQ(glued->mucMode, 1);
        EXPECT_FLOAT_EQ(effect->GetPositionX(), anchor->GetPositionX());
        host->EndCoalesceEffect();
        EXPECT_TRUE(std::none_of(glue->GetEntries().begin(), glue->GetEntries().end(),
                                 [&](const auto& entry) { return entry.mpObject == effect; }));
    }
}

TEST_F(ZenthHost, TheCoalesceTypeIsComparedExactly)
{
    CZenthBundle* bundle = MakeBundle({"standard"});
    EXPECT_EQ(bundle->SetProperty("coalescetype", CValue("Target")), 1);
    EXPECT_EQ(bundle->GetCoalesceType(), CZenthBundle::kCoalesceAtOwner);
    EXPECT_EQ(bundle->SetProperty("coalescetype", CValue("target")), 0);
    EXPECT_EQ(bundle->GetCoalesceType(), CZenthBundle::kCoalesceAtTarget);
    EXPECT_EQ(bundle->SetProperty("coalesceclass", CValue("NoSuchClass")), 1);
    EXPECT_EQ(bundle->GetCoalesceClassID(), 0u);
    EXPECT_EQ(bundle->SetProperty("other", CValue("x")), 1);
    delete bundle;
}

TEST_F(ZenthHost, LargeAnchorsPushTheEffectsStartPositionOut)
{
    const std::pair<float, const char*> cases[] = {{250.7f, "450, 450, 350"}, {200.0f, ""}};
    for (const auto& [radius, spos] : cases) {
        SCOPED_TRACE(radius);
        CZenthHost* host = AddPoweredCraft("ship" + std::to_string(radius), StandardBundle());
        craft->GetNode()->SetBoundingSphere(0, 0, 0, radius);
        craft->GetNode()->RecalcBound();
        ASSERT_FLOAT_EQ(craft->GetBoundingRadius(), radius);
        ASSERT_EQ(host->StartCoalesceEffect(), 0);
        EXPECT_EQ(host->GetCoalesceEffect()->GetProperty("spos").ToString(), spos);
    }
}

TEST_F(ZenthHost, PlaysOnStartAndResetsOnStop)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    auto* effect = dynamic_cast<CTestEffectActor*>(host->GetCoalesceEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->plays, 1);
    EXPECT_EQ(effect->resets, 0);
    EXPECT_FALSE(effect->IsHidden());
    host->EndCoalesceEffect();
    EXPECT_EQ(effect->resets, 1);
    EXPECT_TRUE(effect->IsHidden());
}

TEST_F(ZenthHost, EffectsTheDatabaseTookDownAreMadeAgainAtTheNextPress)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(host->SetCoalesceErrorClass("CTestOtherEffectActor"), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 1);
    const uint32_t effectID = host->GetCoalesceEffect()->GetNetID();
    const uint32_t errorID = host->GetCoalesceErrorEffect()->GetNetID();
    // A mission unload destroys every top-level object.
    ASSERT_EQ(db->DestroyObjectByNetID(effectID), 0);
    ASSERT_EQ(db->DestroyObjectByNetID(errorID), 0);
    EXPECT_EQ(host->GetCoalesceEffect(), nullptr);
    EXPECT_EQ(host->EndCoalesceEffect(), 0);
    host->Update(0.1f, 0.1f);

    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    auto* effect = dynamic_cast<CTestEffectActor*>(host->GetCoalesceEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->GetNetID(), effectID);
    EXPECT_EQ(effect->plays, 1);
}

TEST_F(ZenthHost, AnEffectClassThatIsNoActorLeavesNoEffect)
{
    CZenthHost* host = AddPoweredCraft("ship", MakeBundle({"standard"}, {{"zenthdata", "data.zpdata"}}));
    ASSERT_EQ(host->SetCoalesceClass("CTestZenthPower"), 0);
    EXPECT_EQ(host->StartCoalesceEffect(), 1);
    EXPECT_EQ(host->GetCoalesceEffect(), nullptr);
    EXPECT_FALSE(host->IsCoalescing());
    EXPECT_FALSE(host->IsCoalesceError());  // refused without the error effect
}

}  // namespace

// --- Sounds ---

class ZenthHostSounds : public ZenthFixture {
protected:
    void SetUp() override
    {
        ZenthFixture::SetUp();
        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &cameras), 0);
        GetClassManager()->RegisterObject("CameraMan", &cameras);
        stage = std::make_unique<CCatalogStage>();
        stage->Load(*this, "powers.catalog",
                    "\"zenth_start\",,start,0,1,1,100,2,0,0,0,0\n"
                    "\"zenth_loop\",,loop,0,1,0,100,2,0,0,0,0\n"
                    "\"zenth_error\",,error,0,1,1,100,2,0,0,0,0\n"
                    "\"zenth_ready\",,ready,0,1,1,100,2,0,0,0,0\n"
                    "\"zenth_queued\",,queued,0,1,1,100,2,0,0,1,0\n");
        host = AddPoweredCraft("ship", StandardBundle());
        ASSERT_EQ(host->SetCoalesceSounds(" Zenth_Start |zenth_loop|ZENTH_ERROR"), 0);
        ASSERT_EQ(host->SetMeditationCompleteSound("zenth_ready"), 0);
    }
    void TearDown() override
    {
        stage.reset();
        GetClassManager()->UnregisterObject("CameraMan");
        db->RemoveLifecycleSink(&cameras);
        ZenthFixture::TearDown();
    }
    void AddCamera()
    {
        CGOBCreateArgs args("eye");
        auto* camera = dynamic_cast<CCamera*>(GetClassManager()->CreateObjectByName("CCamera", &args));
        ASSERT_NE(camera, nullptr);
        camera->SetPosition(CVector3(30, 0, 0));
    }
    // Whether the adapted manager still holds the attached sample.
    bool Holds(uint32_t handle)
    {
        uint8_t status = 0;
        return stage->sounds.GetSampleStatus(static_cast<int32_t>(handle), status) == 0 && status != 2;
    }

    CCameraMan cameras;
    std::unique_ptr<CCatalogStage> stage;
    CZenthHost* host = nullptr;
};

TEST_F(ZenthHostSounds, WithoutAPlayerCameraTheChargeIsSilent)
{
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    EXPECT_TRUE(stage->Started().empty());
    EXPECT_EQ(host->GetCoalesceSoundHandle(), 0u);
    EXPECT_EQ(stage->catalogs.GetPlayingCount(), 0u);
}

TEST_F(ZenthHostSounds, AChargePlaysItsStartAndHoldsItsLoopUntilTheRelease)
{
    AddCamera();
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"start.vbx"}));
    const uint32_t loop = host->GetCoalesceSoundHandle();
    EXPECT_EQ(static_cast<int32_t>(loop), -16);  // attached to the craft
    EXPECT_TRUE(Holds(loop));
    EXPECT_EQ(stage->catalogs.GetPlayingCount(), 2u);

    ASSERT_EQ(host->EndCoalesceEffect(), 0);
    EXPECT_EQ(host->GetCoalesceSoundHandle(), 0u);
    EXPECT_FALSE(Holds(loop));
    EXPECT_EQ(stage->catalogs.GetPlayingCount(), 1u);

    // Pressing while meditating plays the error; the meditation's end the
    // ready item, once.
    stage->wrapped.calls.clear();
    ASSERT_GT(host->GetMeditationTime(), 0.0f);
    ASSERT_EQ(host->StartCoalesceEffect(), 1);
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"error.vbx"}));
    host->Update(10.0f, 10.0f);
    host->Update(10.0f, 10.0f);
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"error.vbx", "ready.vbx"}));
}

TEST_F(ZenthHostSounds, TheReadyItemPlaysOnlyWhenTheMeditationCrossesBelowZero)
{
    AddCamera();
    host->SetMeditationTime(1.0f);
    host->Update(1.0f, 1.0f);  // lands on 0
    host->Update(1.0f, 1.0f);
    EXPECT_TRUE(stage->Started().empty());
    host->SetMeditationTime(1.0f);
    host->Update(1.5f, 1.5f);
    host->Update(1.5f, 1.5f);
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"ready.vbx"}));
}

TEST_F(ZenthHostSounds, ALoopTheCatalogRefusesIsReportedAndNotKept)
{
    AddCamera();
    ASSERT_EQ(host->SetCoalesceSounds("zenth_start|zenth_queued"), 0);
    CLogRecorder log;
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    EXPECT_EQ(log.Count(kLogWarning, "Could not attach sound to Actor. Item = \"zenth_queued\", Err = 1"), 1u);
    EXPECT_EQ(host->GetCoalesceSoundHandle(), 0u);
    EXPECT_EQ(stage->Started(), (std::vector<std::string>{"start.vbx"}));
}

TEST_F(ZenthHostSounds, AHostOutlivingTheSoundManagersReachesNoneOfThem)
{
    AddCamera();
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    ASSERT_NE(host->GetCoalesceSoundHandle(), 0u);
    stage.reset();
    // The release would stop the loop, a new press end it first; the craft's
    // destruction at the end stops it again.
    EXPECT_EQ(host->EndCoalesceEffect(), 0);
    host->Update(6.0f, 6.0f);
    EXPECT_EQ(host->GetCoalesceSoundHandle(), 0u);
}
