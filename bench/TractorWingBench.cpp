// Tractor beams and wings in a busy mission: a craft manager of 50 crafts,
// five tractor beams run by the AI task's simple-AI walk (one sweeping and
// searching, four holding and pulling three crafts each), and four wings
// of four members each turned and moved every frame, as a lerper driving a
// wing's rotation does. One iteration is a batch of 16 frames of 16.7 ms,
// timed with one clock read on each side.
// The baseline in the same run: a plain loop over an array of the same 50
// crafts making the same flag, affiliation, player, distance and cone tests
// with the same position refreshes, the same SetPosition calls for the held
// crafts, and the same member SetPosition and SetRotation calls for the
// formations. Goal: within 1.5x of the baseline, no allocation per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "ai/AITask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TractorBeam.h"
#include "craft/Wing.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/ControllerManager.h"
#include "weapons/Emitter.h"

namespace {

constexpr int kCrafts = 50;
constexpr int kHoldingBeams = 4;
constexpr int kHeldPerBeam = 3;
constexpr int kWings = 4;
constexpr int kMembers = 4;
constexpr int kBatch = kFramesPerBatch;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
constexpr float kBeamRange = 30.0f;
constexpr float kConeCosine = 0.70710677f;  // 45 degrees

// Where everything stands: beam i at kBeamPlaces[i] looking along +Y; the
// held crafts in front of the holding beams; the wings far from every beam.
CVector3 BeamPlace(int beam) { return CVector3(float(beam) * 300.0f, 0.0f, 0.0f); }
CVector3 CraftPlace(int craft)
{
    const int held = kHoldingBeams * kHeldPerBeam;
    if (craft < held) return BeamPlace(1 + craft / kHeldPerBeam) + CVector3(float(craft % kHeldPerBeam) * 4.0f - 4.0f, 25.0f, 0.0f);
    if (craft < held + kWings * kMembers) {
        const int k = craft - held;
        return CVector3(3000.0f + float(k / kMembers) * 500.0f, float(k % kMembers) * 20.0f, 100.0f);
    }
    return CVector3(float(craft) * 50.0f, 5000.0f, 0.0f);
}
CMatrix3 WingTurn(int frame)
{
    CMatrix3 rotation;
    CMatrix3::SetAxisAngle(rotation, CVector3(0.0f, 0.0f, 1.0f), float(frame % 628) * 0.01f);
    return rotation;
}
CVector3 WingMove(int wing, int frame)
{
    return CVector3(3000.0f + float(wing) * 500.0f + 20.0f * std::sin(float(frame) * 0.02f), 30.0f, 100.0f);
}

class CTractorWorld {
public:
    CTractorWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        mDb = CAbsGameObjectDB::GetGOD();
        CClassManager* classes = GetClassManager();
        mRandom = std::make_unique<CRandom>(7);
        classes->RegisterObject("Random", mRandom.get());
        classes->RegisterObject("CraftMgr", &mCraftMgr);
        mDb->AddLifecycleSink(CCraft::kClassID, &mCraftMgr);
        mControllers = std::make_unique<CControllerManager>(nullptr);
        mControllers->Attach();
        classes->RegisterObject("CtrlMgr", mControllers.get());
        classes->RegisterObject("AITask", &mTask);
        classes->RegisterObject("SimpleAIMgr", static_cast<CTask*>(&mTask));
        mTask.Init(nullptr);

        for (int i = 0; i < kCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(classes->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(new CWorldNode());
            craft->SetName("craft" + std::to_string(i));
            craft->SetAffiliation(kAffiliationNeutral);
            craft->SetSmallCraft(true);
            mDb->AddObject(craft, nullptr);
            craft->SetPosition(CraftPlace(i));
            mCrafts.push_back(craft);
        }
        for (int b = 0; b <= kHoldingBeams; ++b) {
            auto* beam = dynamic_cast<CTractorBeam*>(classes->CreateObject(CTractorBeam::kClassID, nullptr));
            beam->SetNode(new CWorldNode());
            beam->SetName("beam" + std::to_string(b));
            beam->SetAffiliation(kAffiliationHostile);
            beam->SetProperty("coneangle", CValue(45.0f));
            beam->SetProperty("maxnumcaught", CValue(b == 0 ? 7 : kHeldPerBeam));
            beam->SetProperty("rotationspeed", CValue(b == 0 ? 0.5f : 0.0f));
            beam->SetProperty("maxrotation", CValue(90.0f));
            beam->SetProperty("tractorinrate", CValue(2.0f));
            beam->SetProperty("mintractorindistance", CValue(5.0f));
            auto* emitter = dynamic_cast<CEmitter*>(classes->CreateObject(CEmitter::kClassID, nullptr));
            emitter->SetNode(new CWorldNode());
            emitter->SetName("mouth");
            beam->AddChild(emitter);
            beam->GetNode()->AddChild(emitter->GetNode());
            mDb->AddObject(beam, nullptr);
            beam->SetPosition(BeamPlace(b));
            mBeams.push_back(beam);
        }
        for (int w = 0; w < kWings; ++w) {
            CGOBCreateArgs args("wing" + std::to_string(w));
            auto* wing = dynamic_cast<CWing*>(classes->CreateObjectByName("CWing", &args));
            for (int m = 0; m < kMembers; ++m) wing->AddMember(mCrafts[kHoldingBeams * kHeldPerBeam + w * kMembers + m]);
            mWings.push_back(wing);
        }
        for (int i = 0; i < 60; ++i) Frame();
    }

    void Frame()
    {
        mTask.Execute(kFrameMs, kFrameMs);
        for (int w = 0; w < kWings; ++w) {
            mWings[w]->SetRotation(WingTurn(mFrame));
            mWings[w]->SetPosition(WingMove(w, mFrame));
        }
        ++mFrame;
    }
    uint32_t Caught() const
    {
        uint32_t caught = 0;
        for (CTractorBeam* beam : mBeams) caught += beam->GetCaughtCount();
        return caught;
    }
    const std::vector<CCraft*>& Crafts() const { return mCrafts; }
    CAbsGameObjectDB* Database() const { return mDb; }

private:
    CAbsGameObjectDB* mDb = nullptr;
    std::unique_ptr<CRandom> mRandom;
    CCraftManager mCraftMgr;
    std::unique_ptr<CControllerManager> mControllers;
    CAITask mTask;
    std::vector<CCraft*> mCrafts;
    std::vector<CTractorBeam*> mBeams;
    std::vector<CWing*> mWings;
    int mFrame = 0;
};

CTractorWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CTractorWorld& world = *new CTractorWorld();
    return world;
}

void BM_TractorWingFrames(benchmark::State& state)
{
    CTractorWorld& world = World();
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double start = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) world.Frame();
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
        allocations += gAllocations - before;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(allocations) / kBatch, benchmark::Counter::kAvgIterations);
    state.counters["caught"] = world.Caught();
}
BENCHMARK(BM_TractorWingFrames)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The same work over the array of the same crafts: the sweeping beam's walk
// with every test, the held crafts pulled and placed, the formations turned
// and moved with the members' own SetPosition and SetRotation.
void BM_TractorWingFramesBaseline(benchmark::State& state)
{
    CTractorWorld& world = World();
    const std::vector<CCraft*>& crafts = world.Crafts();
    CAbsGameObjectDB* db = world.Database();
    std::vector<CVector3> held;
    for (int i = 0; i < kHoldingBeams * kHeldPerBeam; ++i) held.push_back(CVector3::FromArray(GetNodeWorldPosition(crafts[i]->GetNode())));
    std::vector<CMatrix3> previous(kWings);
    CMatrix3 sweep;
    int frame = 0;
    uint32_t passed = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int f = 0; f < kBatch; ++f, ++frame) {
            // The sweep and the search of the first beam.
            const float step = kFrameSeconds * 0.5f;
            const float s = FastSin(step), c = FastCos(step);
            const CVector3 x = sweep.GetRow(0), y = sweep.GetRow(1);
            sweep.SetRow(0, x * c + y * s);
            sweep.SetRow(1, y * c - x * s);
            const CVector3 beam = BeamPlace(0);
            for (CCraft* craft : crafts) {
                if (craft->GetTargetFlags() & CDestructible::kTargetNotSmallCraft) continue;
                if (craft->CGameObject::GetAffiliation() == kAffiliationHostile) continue;
                if (db->IsPlayer(craft)) continue;
                CVector3 position;
                craft->GetPosition(position);
                if ((position - beam).LengthSquared() > kBeamRange * kBeamRange) continue;
                if (CVector3::Dot(CVector3::Normalize(position - beam), sweep.GetRow(1)) < kConeCosine) continue;
                ++passed;
            }
            // Holding and pulling.
            for (int i = 0; i < kHoldingBeams * kHeldPerBeam; ++i) {
                const CVector3 toward = BeamPlace(1 + i / kHeldPerBeam) - held[i];
                if (toward.LengthSquared() > 25.0f) held[i] += CVector3::Normalize(toward) * (kFrameSeconds * 2.0f);
                crafts[i]->SetPosition(held[i]);
            }
            // The formations: turned, then moved.
            for (int w = 0; w < kWings; ++w) {
                CCraft* const* members = &crafts[kHoldingBeams * kHeldPerBeam + w * kMembers];
                auto centre = [&] {
                    CVector3 sum;
                    for (int m = 0; m < kMembers; ++m) sum += CVector3::FromArray(GetNodeWorldPosition(members[m]->GetNode()));
                    return sum * (1.0f / kMembers);
                };
                const CMatrix3 turn = WingTurn(frame);
                CMatrix3 undo;
                CMatrix3::Transpose(undo, previous[w]);
                const CVector3 middle = centre();
                for (int m = 0; m < kMembers; ++m) {
                    const CVector3 d = CVector3::FromArray(GetNodeWorldPosition(members[m]->GetNode())) - middle;
                    members[m]->SetPosition(middle);
                    CMatrix3 r;
                    CMatrix3::Multiply(r, *GetNodeWorldOrientation(members[m]->GetNode()), undo);
                    CMatrix3::Multiply(r, r, turn);
                    members[m]->SetRotation(r);
                    members[m]->SetPosition(middle + r.Transform(undo.Transform(d)));
                }
                previous[w] = turn;
                const CVector3 offset = WingMove(w, frame) - centre();
                for (int m = 0; m < kMembers; ++m)
                    members[m]->SetPosition(CVector3::FromArray(GetNodeWorldPosition(members[m]->GetNode())) + offset);
            }
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
    }
    benchmark::DoNotOptimize(passed);
}
BENCHMARK(BM_TractorWingFramesBaseline)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
