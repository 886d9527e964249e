// A busy mission's crafts: 50 crafts (one of them the player's) flying over
// the 20,000-triangle terrain of the collision benchmark. One iteration is
// a 16.7 ms frame of the crafts' own work: each craft moves and asks for
// the terrain below it (as the flight models and the AI do), asks the
// craft manager for a nearby craft, the shield-recharge controller takes
// its step, and ten craft contacts go through OnCollision. The collision
// pass that follows the moves is run outside the timing: it is not the
// crafts' share. Beside it, the baseline finds the same nearby crafts by
// scanning a plain array of the 50 positions and the same terrain heights
// by fresh, unhinted queries. Arg 0 times the whole frame, arg 1 only the
// moves and terrain, arg 2 only the nearby-craft questions (for the crafts
// and the baseline alike), arg 3 only the recharge step and the contacts,
// which have no baseline. Goal: the whole frame within 25 us (0.15% of a
// frame) on one core, with no allocation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "BenchTerrain.h"
#include "actorctrl/ShieldRechargeCtrl.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"

namespace {

constexpr int kCrafts = 50;
constexpr int kContactsPerFrame = 10;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
constexpr float kNearbyRadius = 1000.0f;
constexpr float kAltitude = 150.0f;
constexpr float kSpeed = 150.0f;
constexpr float kMargin = 100.0f;

enum EPart { kWholeFrame = 0, kMovesAndTerrain = 1, kNearby = 2, kContacts = 3 };

// Where the crafts start and how they fly: the same for the crafts and the
// baseline.
struct SFlight : benchterrain::SFlight {
    SFlight() : benchterrain::SFlight(kCrafts, kAltitude, kSpeed, kMargin) {}
    void Move() { benchterrain::SFlight::Move(kFrameSeconds); }
};

class CCraftWorld {
public:
    CCraftWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        mTask = std::make_unique<CCollisionTask>();
        mTask->SetWorldBounds(0.0f, 0.0f, -1000.0f, benchterrain::kExtent, benchterrain::kExtent, 1000.0f);
        mTask->SetCollisionSkip(0);
        GetClassManager()->RegisterObject("CollisionTask", mTask.get());
        db->AddLifecycleSink(CActor::kClassID, mTask.get());
        mTerrain = new CWorldNode;
        mTerrain->AddRef();
        for (int j = 0; j < benchterrain::kTiles; ++j)
            for (int i = 0; i < benchterrain::kTiles; ++i)
                mTerrain->AddChild(benchterrain::MakeTile(i * benchterrain::kTileSize, j * benchterrain::kTileSize));
        std::vector<CSGNode*> nodes;
        mTerrain->CollectNodes(nodes);
        for (CSGNode* node : nodes) mTask->RegisterModelNode(node, nullptr, nullptr);

        GetClassManager()->RegisterObject("CraftMgr", &mManager);
        db->AddLifecycleSink(CCraft::kClassID, &mManager);
        for (int i = 0; i < kCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(benchterrain::MakeBox(5.0f));
            craft->SetName("craft" + std::to_string(i));
            craft->SetAffiliation(i % 2 ? kAffiliationFriendly : kAffiliationHostile);
            db->AddObject(craft, nullptr);
            craft->SetPosition(mFlight.positions[i]);
            craft->SetShieldMaxHitPoints(100.0f);
            craft->SetShieldHitPoints(50.0f);
            craft->SetProperty("shieldrechargerate", CValue(5.0f));
            craft->SetProperty("shielddepletedrechargerate", CValue(2.0f));
            mCrafts.push_back(craft);
        }
        db->SetPlayer(mCrafts[0], 0);
        mRecharge.reset(
            dynamic_cast<CShieldRechargeCtrl*>(GetClassManager()->CreateObjectByName("CShieldRechargeCtrl", nullptr)));
        mTask->Execute(kFrameMs, kFrameMs);
    }
    ~CCraftWorld()
    {
        mRecharge.reset();
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("CraftMgr");
        GetClassManager()->UnregisterObject("CollisionTask");
        mTask.reset();
        mTerrain->Release();
    }

    // The timed part of a frame; the answers are summed so that nothing is
    // left out.
    double Frame(EPart part, float& sum)
    {
        const bool moving = part == kWholeFrame || part == kMovesAndTerrain;
        if (moving) mFlight.Move();
        if (moving) {
            float height = 0.0f;
            CVector3 normal;
            for (int i = 0; i < kCrafts; ++i) {
                mCrafts[i]->SetPosition(mFlight.positions[i]);
                mCrafts[i]->GetTerrainBelow(height, normal);
                sum += height;
            }
        }
        if (part == kWholeFrame || part == kNearby) {
            for (CCraft* craft : mCrafts)
                if (CCraft* nearby = mManager.FindNearbyCraft(craft, kNearbyRadius)) sum += float(nearby->GetNetID());
        }
        if (part == kWholeFrame || part == kContacts) {
            mRecharge->Update(kFrameMs, kFrameMs);
            for (int k = 0; k < kContactsPerFrame; ++k) Contact();
        }
        return sum;
    }

    // What follows the crafts' work in a frame: the collision pass (its
    // records follow the moves), and the player's hull made whole again so
    // that its contacts go on taking damage.
    void AfterFrame()
    {
        mTask->Execute(kFrameMs, kFrameMs);
        mCrafts[0]->SetHullHitPoints(mCrafts[0]->GetHullMaxHitPoints());
    }

    // Where the crafts stand now.
    std::vector<CVector3> Positions()
    {
        std::vector<CVector3> positions;
        for (CCraft* craft : mCrafts) positions.push_back(CVector3::FromArray(GetNodeWorldPosition(craft->GetNode())));
        return positions;
    }
    // The nearby craft of each craft, by index (-1 for none).
    std::vector<int> NearbyAnswers()
    {
        std::vector<int> answers;
        for (CCraft* craft : mCrafts) {
            CCraft* nearby = mManager.FindNearbyCraft(craft, kNearbyRadius);
            int index = -1;
            for (int i = 0; i < kCrafts; ++i)
                if (mCrafts[i] == nearby) index = i;
            answers.push_back(index);
        }
        return answers;
    }
    CCollisionTask& Task() { return *mTask; }

private:
    // Two crafts in turn meet head on: the event of the first striking the
    // second, given to both as the collision pass gives it.
    void Contact()
    {
        CCraft* a = mCrafts[mNextContact % kCrafts];
        CCraft* b = mCrafts[(mNextContact + 1) % kCrafts];
        mNextContact = (mNextContact + 2) % kCrafts;
        CCollisionRecord* own = mTask->GetRecord(a);
        CCollisionRecord* other = mTask->GetRecord(b);
        if (!own || !other) return;
        CVector3 pa, pb;
        a->GetPosition(pa);
        b->GetPosition(pb);
        const CVector3 normal = CVector3::Normalize(pa - pb);
        a->SetVelocity(normal * -kSpeed);
        b->SetVelocity(normal * kSpeed);
        own->SetCollidee(other);
        own->SetHitPointAndNormal((pa + pb) * 0.5f, normal);
        CCollisionEvent event;
        event.pRecord = own;
        event.otherContactNormal = normal;
        event.ownContactNormal = -normal;
        a->OnCollision(&event);
        b->OnCollision(&event);
        own->SetCollidee(nullptr);
    }

    SFlight mFlight;
    std::unique_ptr<CCollisionTask> mTask;
    CWorldNode* mTerrain = nullptr;
    CCraftManager mManager;
    std::vector<CCraft*> mCrafts;
    std::unique_ptr<CShieldRechargeCtrl> mRecharge;
    int mNextContact = 0;
};

CCraftWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CCraftWorld& world = *new CCraftWorld();
    return world;
}

// The nearest other craft strictly within the radius by a scan of the
// positions; of two at the same distance the first.
int ScanNearby(const std::vector<CVector3>& positions, int self)
{
    int nearest = -1;
    float best = kNearbyRadius * kNearbyRadius;
    for (int i = 0; i < kCrafts; ++i) {
        if (i == self) continue;
        const float d = (positions[i] - positions[self]).LengthSquared();
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void BM_CraftFrame(benchmark::State& state)
{
    const auto part = static_cast<EPart>(state.range(0));
    CCraftWorld& world = World();
    float sum = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        world.Frame(part, sum);
        world.AfterFrame();
    }
    // How often the sector's answer is the scan's (a craft near a sector's
    // edge may miss one beyond it).
    const std::vector<int> answers = world.NearbyAnswers();
    const std::vector<CVector3> positions = world.Positions();
    int agreeing = 0, found = 0;
    for (int i = 0; i < kCrafts; ++i) {
        agreeing += answers[i] == ScanNearby(positions, i);
        found += answers[i] >= 0;
    }
    TimeFrameBatches(
        state, kFramesPerBatch, gAllocations, [&] { world.Frame(part, sum); }, [&] { world.AfterFrame(); });
    benchmark::DoNotOptimize(sum);
    state.counters["nearby found"] = found;
    state.counters["same as scan"] = agreeing;
}
BENCHMARK(BM_CraftFrame)
    ->Arg(kWholeFrame)
    ->Arg(kMovesAndTerrain)
    ->Arg(kNearby)
    ->Arg(kContacts)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The baseline: the same flight over the same terrain, its heights by
// fresh queries and its nearby crafts by a scan of the positions.
void BM_CraftFrameBaseline(benchmark::State& state)
{
    const auto part = static_cast<EPart>(state.range(0));
    CCollisionTask& task = World().Task();
    SFlight flight;
    CVector3 normal;
    float sum = 0.0f;
    const auto frame = [&] {
        if (part != kNearby) {
            flight.Move();
            for (int i = 0; i < kCrafts; ++i) {
                CVector3 p = flight.positions[i];
                task.GetTerrainHeight(p, normal, nullptr);
                sum += p.z;
            }
        }
        if (part != kMovesAndTerrain)
            for (int i = 0; i < kCrafts; ++i) sum += float(ScanNearby(flight.positions, i));
    };
    TimeFrameBatches(state, kFramesPerBatch, nullptr, frame, [] {});
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CraftFrameBaseline)
    ->Arg(kWholeFrame)
    ->Arg(kMovesAndTerrain)
    ->Arg(kNearby)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
