// A busy mission's targeting: 200 listed destructibles, 50 on each of the
// four lists, spread over a 2 km cube, and 50 test owners (hostile and
// friendly in turn). One iteration is a 16.7 ms frame: the player's
// boresight choice over all lists (what the weapons manager asks for each
// frame) and five nearest-opponent choices (50 AI targeters retargeting
// about every tenth frame). Beside it, the baseline makes the same choices
// by a brute-force scan of a plain array of positions and affiliations; the
// goal is a frame within 17 us (0.1% of a frame) and within 3x the scan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "craft/Targeter.h"
#include "game/VoskarGOD.h"
#include "support/FakeInputDevice.h"
#include "support/TargetingTestObjects.h"

namespace {

constexpr int kTargets = 200;
constexpr int kOwners = 50;
constexpr int kRetargetsPerFrame = 5;
const uint8_t kSides[4] = {kAffiliationFriendly, kAffiliationHostile, kAffiliationNeutral, kAffiliationUnknown};

// The same placement for the world and the baseline.
struct SPlacement {
    std::vector<CVector3> targets;
    std::vector<uint8_t> targetSides;
    std::vector<CVector3> owners;
    std::vector<uint8_t> ownerSides;
    SPlacement()
    {
        CRandom random(11);
        auto coordinate = [&random] { return static_cast<float>(random.GetRange(-1000, 1000)); };
        for (int i = 0; i < kTargets; ++i) {
            targets.emplace_back(coordinate(), coordinate(), coordinate());
            targetSides.push_back(kSides[i % 4]);
        }
        for (int i = 0; i < kOwners; ++i) {
            owners.emplace_back(coordinate(), coordinate(), coordinate());
            ownerSides.push_back(i % 2 ? kAffiliationFriendly : kAffiliationHostile);
        }
    }
};

const SPlacement& Placement()
{
    static const SPlacement placement;
    return placement;
}

class CTargetingWorld {
public:
    CTargetingWorld()
    {
        EnlistTargetingTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        GetClassManager()->RegisterObject("GameClock", &mClock);
        mRandom = std::make_unique<CRandom>(7);
        GetClassManager()->RegisterObject("Random", mRandom.get());
        GetClassManager()->RegisterObject("TargetSetMgr", &mSets);
        GetClassManager()->RegisterObject("TargetMgr", &mManager);
        db->AddLifecycleSink(CDestructible::kClassID, &mManager);
        const SPlacement& placement = Placement();
        for (int i = 0; i < kTargets; ++i) Place<CTestTarget>("t" + std::to_string(i), placement.targetSides[i],
                                                                  placement.targets[i], true);
        for (int i = 0; i < kOwners; ++i)
            mOwners.push_back(Place<CTestTargetOwner>("o" + std::to_string(i), placement.ownerSides[i],
                                                      placement.owners[i], false));
        db->SetPlayer(mOwners[0], 0);
    }
    ~CTargetingWorld()
    {
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("TargetMgr");
        GetClassManager()->UnregisterObject("TargetSetMgr");
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("GameClock");
    }

    // One frame's choices; their targets summed so nothing is left out.
    uintptr_t Frame()
    {
        uintptr_t chosen = reinterpret_cast<uintptr_t>(mOwners[0]->PickBoresightTarget());
        for (int k = 0; k < kRetargetsPerFrame; ++k) {
            CTestTargetOwner* owner = mOwners[mNext];
            mNext = (mNext + 1) % kOwners;
            chosen += reinterpret_cast<uintptr_t>(owner->TargetNearOpponent(0.0f));
        }
        return chosen;
    }

private:
    template <class T>
    T* Place(const std::string& name, uint8_t side, const CVector3& position, bool target)
    {
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        object->SetNode(new CWorldNode());
        object->SetName(name);
        object->SetAffiliation(side);
        object->SetAutoTarget(target);
        CAbsGameObjectDB::GetGOD()->AddObject(object, nullptr);
        object->SetPosition(position);
        return object;
    }

    CFakeGameClock mClock;
    std::unique_ptr<CRandom> mRandom;
    CAbsTargetSetMgr mSets;
    CTargetManager mManager;
    std::vector<CTestTargetOwner*> mOwners;
    int mNext = 0;
};

void BM_TargetingFrame(benchmark::State& state)
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CTargetingWorld& world = *new CTargetingWorld();
    for (auto _ : state) benchmark::DoNotOptimize(world.Frame());
}
BENCHMARK(BM_TargetingFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the same choices by scanning a plain array.
void BM_BruteForceScanBaseline(benchmark::State& state)
{
    const SPlacement& placement = Placement();
    const float startAngle = CTargeter::kDefaultBoresightAngle;
    const CVector3 forward(0.0f, 1.0f, 0.0f);
    int next = 0;
    for (auto _ : state) {
        // The player's boresight: the smallest angle within the start angle.
        const CVector3& eye = placement.owners[0];
        int boresight = -1;
        float bestAngle = startAngle;
        for (int i = 0; i < kTargets; ++i) {
            const CVector3 toward = placement.targets[i] - eye;
            if (CVector3::Dot(forward, toward) <= 0.0f) continue;
            const float d = std::sqrt(CVector3::LengthSquared(toward));
            const float angle =
                std::fabs(FastAtan2(std::sqrt(CVector3::LengthSquared(CVector3::Cross(toward, forward))), d));
            if (angle < bestAngle) {
                bestAngle = angle;
                boresight = i;
            }
        }
        benchmark::DoNotOptimize(boresight);
        // Five nearest opponents.
        for (int k = 0; k < kRetargetsPerFrame; ++k) {
            const int owner = next;
            next = (next + 1) % kOwners;
            const uint8_t opposing =
                placement.ownerSides[owner] == kAffiliationHostile ? kAffiliationFriendly : kAffiliationHostile;
            int nearest = -1;
            float best = 0.0f;
            for (int i = 0; i < kTargets; ++i) {
                if (placement.targetSides[i] != opposing) continue;
                const float d = CVector3::LengthSquared(placement.targets[i] - placement.owners[owner]);
                if (nearest < 0 || d < best) {
                    nearest = i;
                    best = d;
                }
            }
            benchmark::DoNotOptimize(nearest);
        }
    }
}
BENCHMARK(BM_BruteForceScanBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
