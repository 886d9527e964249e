// The per-view effects in a busy split-screen frame over the collision
// world of the collision benchmark (its terrain and 100 boxes): a
// lightning volley of 20 bolts at resolution 64 drawn anew every frame
// (flash duration 0) and prepared for 2 viewports, a planar surface of
// 32 x 32 quads scrolling and one tracking the camera, and 20 halos
// (frameskip 3) behind and before the hills, all driven by the real
// controllers' updates and the engine's panel-draw events for frames of
// 16.7 ms, the cameras moving along the terrain. The baseline makes the
// same writes with plain loops: the same vertex, texture-coordinate and
// colour writes into the same sub-meshes, the same random draws and bolt
// rotations, the same frustum tests and line-of-sight queries, and as
// many opacity deliveries as the real frames made. Each timed batch of 32
// frames is one read of the thread's processor clock; a counting global
// operator new reports the allocations per frame once the bolts are pooled.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "BenchTerrain.h"
#include "actorctrl/Halo.h"
#include "actorctrl/HaloCtrl.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/SGNode.h"
#include "engine3d/Texture.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "god/Camera.h"
#include "god/GameObjectDB.h"
#include "motion/CameraMan.h"
#include "storage/ResourceManager.h"
#include "support/HandClock.h"
#include "weapons/Lightning.h"
#include "weapons/PlanerSurface.h"

namespace {

constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr int kBolts = 20;
constexpr int kHalos = 20;
constexpr int kBoxes = 100;
constexpr int kPanels = 2;
constexpr int kBatch = kFramesPerBatch;
constexpr int32_t kTile = 64;
constexpr int32_t kSurfaceSize = 256 * kTile;  // 32 x 32 quads

template <class T>
T* CreateNamed(const char* className, const std::string& name)
{
    CGOBCreateArgs args(name);
    return dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
}

class CViewWorld {
public:
    CViewWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        mDatabase = CAbsGameObjectDB::GetGOD();
        CClassManager* manager = GetClassManager();
        mEngine = new C3DEngine;
        mEngine->LayoutPanels(640, 448);
        manager->RegisterObject("3DEngine", mEngine);
        mResources = new CResourceManager(0);
        manager->RegisterObject("ResMgr", mResources);
        mResources->LoadGenerator(CMaterialGenerator::kClassID, nullptr);
        mResources->LoadGenerator(CTexTextureGenerator::kClassID, nullptr);
        mRandom = new CRandom(5);
        manager->RegisterObject("Random", mRandom);
        manager->RegisterObject("GameClock", &mClock);
        manager->RegisterObject("CameraMan", static_cast<CCameraMan*>(&mCameras));

        // The collision benchmark's world: its terrain and boxes.
        mCollision = new CCollisionTask;
        manager->RegisterObject("CollisionTask", static_cast<CTask*>(mCollision));
        mTerrain = new CWorldNode;
        mTerrain->AddRef();
        for (int j = 0; j < benchterrain::kTiles; ++j)
            for (int i = 0; i < benchterrain::kTiles; ++i)
                mTerrain->AddChild(benchterrain::MakeTile(i * benchterrain::kTileSize, j * benchterrain::kTileSize));
        std::vector<CSGNode*> nodes;
        mTerrain->CollectNodes(nodes);
        for (CSGNode* node : nodes) mCollision->RegisterModelNode(node, nullptr, nullptr);
        for (int i = 0; i < kBoxes; ++i) {
            auto* box = new CActor;
            box->SetCollision(kActorCollidee);
            box->SetNode(benchterrain::MakeBox(3.0f));
            box->SetPosition(CVector3(400.0f + 7.0f * i, 500.0f + 3.0f * (i % 17), 60.0f));
            mCollision->RegisterObject(box);
            mBoxes.push_back(box);
        }

        mDatabase->AddLifecycleSink(CCamera::kClassID, &mCameras);
        for (int p = 0; p < kPanels; ++p) {
            auto* camera = CreateNamed<CCamera>("CCamera", "_eye" + std::to_string(p));
            mCameras.SetPlayerCamera(camera->GetFullName(), uint32_t(p));
        }
        mLightning = new CLightningCtrl;
        mSurfaces = new CSurfaceCtrl;
        mDatabase->AddLifecycleSink(CLightning::kClassID, mLightning);
        mDatabase->AddLifecycleSink(CSurface::kClassID, mSurfaces);
        mEngine->CPanelDrawSource::AddSink(mLightning);
        mEngine->CPanelDrawSource::AddSink(mSurfaces);
        mHalos = new CHaloCtrl;

        for (int i = 0; i < kBolts; ++i) {
            CLightning* bolt = mLightning->AcquireLightning();
            bolt->SetFrequency(1.0f);
            bolt->SetFlashDuration(0.0f);
            bolt->SetLifeMs(1e30f);
            bolt->SetRaisesFlashEvents(i == 0);
            bolt->SetSourcePoint(CVector3(1000.0f + 20.0f * i, 1200.0f, 80.0f));
            bolt->SetTargetPoint(CVector3(1010.0f + 20.0f * i, 1300.0f, 60.0f));
            mBolts.push_back(bolt);
        }
        mScrolling = MakeSurface("scrolling", "scroll", 0);
        mTracking = MakeSurface("tracking", "track", 20);
        for (int i = 0; i < kHalos; ++i) {
            auto* halo = CreateNamed<CHalo>("CHalo", "halo" + std::to_string(i));
            auto* node = new CWorldNode;
            mEngine->GetDynamicRootNode()->AddChild(node);
            halo->SetNode(node);
            // Half above the hills, half low behind them.
            halo->SetPosition(CVector3(500.0f + 400.0f * i, 6000.0f, i % 2 ? 300.0f : 5.0f));
            mHaloList.push_back(halo);
        }
        for (int p = 0; p < kPanels; ++p) mViews[p] = CCameraView();
        mDeliveries.reserve(1 << 16);
    }

    CPlanerSurface* MakeSurface(const char* name, const char* mode, int32_t level)
    {
        auto* surface = CreateNamed<CPlanerSurface>("CPlanerSurface", name);
        surface->SetProperty("tilesize", CValue(kTile));
        surface->SetProperty("size", CValue(kSurfaceSize));
        surface->SetProperty("level", CValue(level));
        surface->SetProperty(mode, CValue(true));
        surface->SetProperty("scrollu", CValue(0.3f));
        surface->SetProperty("scrollv", CValue(-0.2f));
        return surface;
    }

    // The cameras fly along the terrain, the two players apart.
    void PlaceViews()
    {
        ++mFrame;
        for (int p = 0; p < kPanels; ++p) {
            const CVector3 eye(800.0f + 2.0f * float(mFrame % 2000) + 300.0f * p, 1000.0f, 120.0f);
            mViews[p].Set(eye, CMatrix3(), 1.5707964f, 1.0f, 20000.0f, 640, 224);
        }
    }

    // One frame through the controllers and the engine's panel draws.
    void Frame()
    {
        PlaceViews();
        mClock.realMs += kFrameMs;
        mLightning->Update(kFrameMs, kFrameMs);
        mSurfaces->Update(kFrameMs, kFrameMs);
        int deliveries = 0;
        for (int p = 0; p < kPanels; ++p) {
            for (size_t i = 0; i < mHaloList.size(); ++i) mOpacities[i] = mHaloList[i]->GetLastOpacity();
            CPanelDrawEvent before{uint32_t(p), &mViews[p], kPanelDrawBefore};
            mEngine->CPanelDrawSource::SendEvent(before);
            CPanelDrawEvent after{uint32_t(p), &mViews[p], kPanelDrawAfter};
            mEngine->CPanelDrawSource::SendEvent(after);
            for (size_t i = 0; i < mHaloList.size(); ++i) deliveries += mHaloList[i]->GetLastOpacity() != mOpacities[i];
        }
        if (mDeliveries.size() < mDeliveries.capacity()) mDeliveries.push_back(deliveries);
    }

    // The same writes, queries and deliveries over the same data, in plain loops.
    void BaselineFrame(size_t frame)
    {
        PlaceViews();
        for (CLightning* bolt : mBolts) {
            CAbsSubMesh* sub = bolt->GetMesh()->GetWritableSubMesh(0);
            const uint32_t pairs = uint32_t(bolt->GetResolution());
            float draws = 0.0f;
            for (int d = 0; d < 7; ++d) draws += float(mRandom->Next() & 0xFF);
            float w = 0.5f * float(int(mRandom->Next() & 0xFF) - 128) / 128.0f;
            for (uint32_t k = 1; k < pairs; ++k) {
                sub->GetVertexPosition(2 * k)[2] = w;
                sub->GetVertexPosition(2 * k + 1)[2] = w;
                w += 0.5f * float(int(mRandom->Next() & 0xFF) - 128) / 128.0f;
            }
            const float* last = sub->GetVertexPosition(2 * pairs - 1);
            const float a = FastAtan2(last[2], last[1]) + draws * 0.0f;
            const float s = FastSin(a), c = FastCos(a);
            for (uint32_t k = 1; k < pairs; ++k) {
                float* v0 = sub->GetVertexPosition(2 * k);
                float* v1 = sub->GetVertexPosition(2 * k + 1);
                v0[1] = float(k * pairs) - s;
                v0[2] += c;
                v1[1] = float(k * pairs) + s;
                v1[2] -= c;
            }
            CMatrix3 bend, stretch, local;
            bend.Set(1, 0, 0, 0, c, s, 0, -s, c);
            stretch.m[1][1] = 1.01f;
            CMatrix3::Multiply(local, bend, stretch);
            bolt->SetRotation(local);
            uint32_t* colours = sub->GetColors();
            for (uint32_t i = 0; i < 2 * pairs; ++i) colours[i] = 0xFFFF80FFu;
        }
        WriteQuads(mScrolling, 0, 0.1f, 0.2f);
        int deliveries = frame < mDeliveries.size() ? mDeliveries[frame] : 0;
        for (int p = 0; p < kPanels; ++p) {
            const CCameraView& view = mViews[p];
            for (CLightning* bolt : mBolts) {
                if (!CViewFrustum::SphereVisible(view.frustum, bolt->GetNode()->GetBoundingSphere())) continue;
                CMatrix3 facing, turned;
                facing.SetRow(0, CVector3(1, 0, 0));
                CMatrix3::Multiply(turned, bolt->GetLocalMatrix(), facing);
                bolt->SetRotation(turned);
            }
            mTracking->SetLocalPositionXYZ(view.eye[0], view.eye[1], 20.0f);
            WriteQuads(mTracking, 1, 0.3f, 0.4f);
            for (CHalo* halo : mHaloList) {
                const CVector3 spot = CVector3::FromArray(GetNodeWorldPosition(halo->GetNode()));
                if (!CCameraView::IsPointVisible(view, spot)) continue;
                if ((halo->GetFrame() + mFrame + p) % 3 == 0)
                    benchmark::DoNotOptimize(
                        mCollision->IsSegmentBlockedIgnoring(view.GetEye(), spot, mCameras.GetPlayerCamera(p), true));
            }
            for (; deliveries > 0 && p == kPanels - 1; --deliveries)
                mHaloList[deliveries % kHalos]->SetTransparency(uint32_t(deliveries & 0xFF), 0, false);
        }
    }

    static void WriteQuads(CPlanerSurface* surface, uint32_t set, float u, float v)
    {
        CAbsSubMesh* sub = surface->GetSubMesh();
        float* coords = sub->GetTexCoords(set);
        uint32_t* colours = sub->GetColors();
        const float corners[4][2] = {{u - 4, v - 4}, {u - 4, v + 4}, {u + 4, v + 4}, {u + 4, v - 4}};
        const uint32_t quads = sub->GetNumActiveVertices() / 4;
        for (uint32_t q = 0; q < quads; ++q)
            for (uint32_t i = 0; i < 4; ++i) {
                coords[2 * (4 * q + i)] = corners[i][0];
                coords[2 * (4 * q + i) + 1] = corners[i][1];
                colours[4 * q + i] = 0xFFFFFFFFu;
            }
    }

    size_t RecordedFrames() const { return mDeliveries.size(); }

private:
    CAbsGameObjectDB* mDatabase = nullptr;
    C3DEngine* mEngine = nullptr;
    CResourceManager* mResources = nullptr;
    CRandom* mRandom = nullptr;
    CHandClock mClock;
    CCameraMan mCameras;
    CCollisionTask* mCollision = nullptr;
    CWorldNode* mTerrain = nullptr;
    std::vector<CActor*> mBoxes;
    CLightningCtrl* mLightning = nullptr;
    CSurfaceCtrl* mSurfaces = nullptr;
    CHaloCtrl* mHalos = nullptr;
    std::vector<CLightning*> mBolts;
    std::vector<CHalo*> mHaloList;
    int32_t mOpacities[kHalos] = {};
    CPlanerSurface* mScrolling = nullptr;
    CPlanerSurface* mTracking = nullptr;
    CCameraView mViews[kPanels];
    std::vector<int> mDeliveries;
    uint64_t mFrame = 0;
};

CViewWorld& World()
{
    static CViewWorld* world = new CViewWorld;
    return *world;
}

void BM_ViewEffectsFrame(benchmark::State& state)
{
    CViewWorld& world = World();
    for (int i = 0; i < 60; ++i) world.Frame();  // fades settle, bolts pooled
    double real = 0.0, baseline = 0.0;
    uint64_t allocations = 0, frames = 0;
    size_t replay = 60;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double t0 = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) world.Frame();
        const double t1 = ThreadSeconds();
        allocations += gAllocations - before;
        for (int i = 0; i < kBatch; ++i) world.BaselineFrame(replay++);
        const double t2 = ThreadSeconds();
        real += t1 - t0;
        baseline += t2 - t1;
        frames += kBatch;
        state.SetIterationTime((t1 - t0) / kBatch);
    }
    const double perFrame = real / double(frames);
    state.counters["us_per_frame"] = 1e6 * perFrame;
    state.counters["baseline_us_per_frame"] = 1e6 * baseline / double(frames);
    state.counters["ratio_to_baseline"] = real / baseline;
    state.counters["share_of_16.7ms"] = perFrame / (kFrameMs / 1000.0);
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_ViewEffectsFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
