// One frame of the adapted 3D sound manager in a busy mission: 80 samples
// attached to moving actors (the looping engine sounds of 50 crafts and 30
// one-shots on other actors), two player cameras with both views active,
// and about half of the samples near enough to their nearer camera to hold
// a voice. Each actor circles one of the cameras at its own distance (100
// to 900 units), breathing in and out by 60 units, so a few samples cross
// the edge of hearing now and then and start or give back a voice. The
// moves are made outside the timing; a frame is the adapter's Execute.
//
// BM_AdaptedFrame runs it over the recording 2D manager of the tests, which
// only notes the calls (arg 0), and over the platform's sample manager and
// the real audio client over ZOVAUDIO and the sound-processor stand-in
// (arg 1), whose serve (the platform manager's task, run from the adapter's
// frame) is timed apart as "serve us". BM_PlainArrays is the baseline: the
// distance, volume and pan of the same 80 positions against the nearer of
// the two cameras, in plain arrays. Allocations are counted per frame by a
// counting global operator new, those of the frame's own thread only (the
// modules' threads run meanwhile). Goal: over the recording manager within 3
// times the baseline and under 17 us (0.1% of a 16.7 ms frame) on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "BenchTerrain.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/MemoryHooks.h"
#include "core/ProgramClasses.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "god/GameObjectClass.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/PS2SoundManager.h"
#include "media/sound/Sound.h"
#include "motion/CameraMan.h"
#include "motion/ViewManager.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/FrameClock.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SoundPacer.h"
#include "soundtool/SoundFiles.h"
#include "support/RecordingSoundManager.h"

namespace {

constexpr int kCrafts = 50;
constexpr int kOneShots = 30;
constexpr int kSamples = kCrafts + kOneShots;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kRange = 500.0f;  // where a sample's volume falls to 0
constexpr float kBreath = 60.0f;
const CVector3 kCameraAt[2] = {CVector3(0.0f, 0.0f, 100.0f), CVector3(3000.0f, 0.0f, 100.0f)};

enum EOver { kRecording = 0, kPlatform = 1 };

// The flight of every sample's actor: a circle about its camera whose
// radius breathes. The same for the managers and the baseline.
struct SFlight {
    std::vector<CVector3> positions = std::vector<CVector3>(kSamples);
    std::vector<float> radius, angle, speed, phase;
    int frame = 0;
    SFlight()
    {
        std::mt19937 random(58);
        std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
        std::uniform_real_distribution<float> rate(0.2f, 1.0f);  // radians per second
        for (int i = 0; i < kSamples; ++i) {
            // Spread evenly from 100 to 900 over the samples in a shuffled order.
            radius.push_back(100.0f + 800.0f * (float((i * 37) % kSamples) + 0.5f) / float(kSamples));
            angle.push_back(turn(random));
            speed.push_back(rate(random));
            phase.push_back(turn(random));
        }
        Move();
    }
    void Move()
    {
        ++frame;
        const float seconds = kFrameMs / 1000.0f;
        for (int i = 0; i < kSamples; ++i) {
            angle[i] += speed[i] * seconds;
            const float r = radius[i] + kBreath * std::sin(float(frame) * 0.05f + phase[i]);
            positions[i] = kCameraAt[i % 2] + CVector3(r * std::cos(angle[i]), r * std::sin(angle[i]), 10.0f);
        }
    }
    int Audible() const
    {
        int near = 0;
        for (int i = 0; i < kSamples; ++i) {
            const float d0 = (positions[i] - kCameraAt[0]).LengthSquared();
            const float d1 = (positions[i] - kCameraAt[1]).LengthSquared();
            near += 1.0f - std::min(d0, d1) / (kRange * kRange) > 0.01f;
        }
        return near;
    }
};

// A looping tone of 40 blocks (the engines) or a one-shot of 400 (467 ms at
// 24 kHz, some 28 frames).
std::vector<uint8_t> Vag(bool loop)
{
    std::vector<int16_t> pcm(28 * (loop ? 40 : 400));
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * std::sin(2 * M_PI * double(i) / 40.0));
    soundtool::VagOptions options;
    options.loop = loop;
    return soundtool::MakeVag(pcm, 24000, options);
}

// Each one-shot actor plays a sound of its own, as a mission's weapons and
// explosions do: the audio client ends a second start of one sample within
// 100 ms of the first, so thirty actors sharing one would cut each other
// off and be played again every frame.
std::string ShotName(int i)
{
    return "shot" + std::to_string(i);
}

// The platform's sample manager with its serve timed.
class CTimedPS2SoundManager : public CPS2SoundManager {
public:
    double serveSeconds = 0.0;
    int32_t Execute(float realMs, float gameMs) override
    {
        const double start = ThreadSeconds();
        const int32_t result = CPS2SoundManager::Execute(realMs, gameMs);
        serveSeconds += ThreadSeconds() - start;
        return result;
    }
};

void StopSoundTime()
{
    StopSoundPacer();
    iop::EndIopThreads();
}

// The modules of the sample disc booted as the program boots them, sound
// time following the frames as in a fixed-step run of the program
// (ZOV_FRAME_STEP_MS, no WAV file): each frame hands the sound
// processor a frame's step of sound time and waits until it has stepped it,
// so a frame's sound is the same as in real time but the run does not wait
// 16 ms of real time for it.
constexpr uint32_t kStepMs = 16;
void BootModules()
{
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    SetDiscRoot(ZOV_SOURCE_DIR "/data/disc");
    host::StartFrameStepClock(kStepMs);
    if (!StartSoundPacerWithOutput("")) std::abort();
    if (sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr) <= 0 || ZOVAL_init() != 0)
        std::abort();
    std::atexit(StopSoundTime);
}

// Actors, cameras and views, and one adapter over each 2D manager.
class CSoundWorld {
public:
    CSoundWorld()
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        GetClassManager()->RegisterObject("CameraMan", &mCameras);
        db->AddLifecycleSink(CCamera::kClassID, &mCameras);
        for (int i = 0; i < 2; ++i) {
            CGOBCreateArgs args("camera" + std::to_string(i));
            auto* camera = dynamic_cast<CCamera*>(GetClassManager()->CreateObjectByName("CCamera", &args));
            if (!camera) std::abort();
            camera->SetPosition(kCameraAt[i]);
            mCameras.SetPlayerCamera(camera->GetName(), uint32_t(i));
            mViews.GetViewItem(uint32_t(i), true)->SetActiveFlag(true);
        }
        GetClassManager()->RegisterObject("ViewMgr", &mViews);
        if (mViews.GetNumActiveViews() != 2) std::abort();

        for (int i = 0; i < kSamples; ++i) {
            CGameObject* object = nullptr;
            if (i < kCrafts) {
                auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
                craft->SetNode(benchterrain::MakeBox(5.0f));
                craft->SetName("craft" + std::to_string(i));
                db->AddObject(craft, nullptr);
                object = craft;
            } else {
                CGOBCreateArgs args("shot" + std::to_string(i));
                auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
                actor->SetNode(new CWorldNode);
                object = actor;
            }
            mActors.push_back(dynamic_cast<CActor*>(object));
        }
        Place();

        mRecording.resident = true;
        mRecording.calls.reserve(4 * kSamples);
        mOverRecording.SetSoundManager(&mRecording);
        if (mOverRecording.Initialize(0) != 0 || mOverRecording.Init(nullptr) != 0) std::abort();
        mOverRecording.AddSink(&mEnded[kRecording]);
        for (int i = 0; i < kSamples; ++i) Attach(kRecording, i);

        BootModules();
        mPlatform = std::make_unique<CTimedPS2SoundManager>();
        mOverPlatform.SetSoundManager(mPlatform.get());
        if (mOverPlatform.Initialize(0) != 0 || mOverPlatform.Init(nullptr) != 0) std::abort();
        mEngine = MakeSound("engine", true);
        for (int i = kCrafts; i < kSamples; ++i) mShots.push_back(MakeSound(ShotName(i).c_str(), false));
        mOverPlatform.AddSink(&mEnded[kPlatform]);
        for (int i = 0; i < kSamples; ++i) Attach(kPlatform, i);
    }

    C3DSoundManager& Over(EOver over) { return over == kRecording ? static_cast<C3DSoundManager&>(mOverRecording) : mOverPlatform; }
    CTask& Task(EOver over) { return over == kRecording ? static_cast<CTask&>(mOverRecording) : mOverPlatform; }
    CRecordingSoundManager& Recording() { return mRecording; }
    CTimedPS2SoundManager& Platform() { return *mPlatform; }

    void Move()
    {
        mFlight.Move();
        Place();
    }
    const SFlight& Flight() const { return mFlight; }
    // Samples that ended (one-shots over the module, voices cut off by a
    // louder sample) start again on their actors, as the game plays them
    // again: the frame keeps its 80 samples. Answers how many.
    int Replay(EOver over)
    {
        const std::vector<int32_t> ended = std::move(mEnded[over].ids);
        mEnded[over].ids.clear();
        int replayed = 0;
        for (int32_t id : ended) {
            const auto found = mSamples[over].find(id);
            if (found == mSamples[over].end()) continue;
            const int i = found->second;
            mSamples[over].erase(found);
            Attach(over, i);
            ++replayed;
        }
        return replayed;
    }

private:
    void Place()
    {
        for (int i = 0; i < kSamples; ++i) mActors[i]->SetPosition(mFlight.positions[i]);
    }
    // A resident sound of the platform manager, held by this world.
    std::unique_ptr<CSound> MakeSound(const char* name, bool loop)
    {
        const std::vector<uint8_t> image = Vag(loop);
        auto sound = std::make_unique<CSound>();
        sound->SetName(name);
        auto* data = static_cast<uint8_t*>(HookedAllocateAligned(64, image.size()));
        std::memcpy(data, image.data(), image.size());
        sound->AdoptData(data, uint32_t(image.size()));
        sound->AddRef();
        if (mPlatform->DownloadSound(sound.get()) != 0) std::abort();
        return sound;
    }
    // The crafts' engines loop for ever; the one-shots play once. By name
    // over the recording manager, by resource over the platform's.
    void Attach(EOver over, int i)
    {
        const bool isEngine = i < kCrafts;
        CSound* sound = over == kRecording ? nullptr : isEngine ? mEngine.get() : mShots[i - kCrafts].get();
        const uint32_t loops = isEngine ? 0 : 1;
        const uint32_t priority = isEngine ? 5 : 10;
        int32_t id = 0;
        const int32_t result =
            sound ? Over(over).PlaySample3D(sound, id, mActors[i], loops, priority, 1.0f, kRange, 0, 0, 0)
                  : Over(over).PlaySample3DByName(isEngine ? "engine" : ShotName(i).c_str(), id, mActors[i], loops,
                                                  priority, 1.0f, kRange, 0, 0, 0);
        if (result != 0) std::abort();
        mSamples[over][id] = i;
    }

    // Ended samples, by the adapter's play ID.
    struct SEnded : CEventSink<CSoundEvent> {
        std::vector<int32_t> ids;
        bool HandleEvent(CSoundEvent& event, SourceType*) override
        {
            if (event.mucKind == kSoundEventStopped) ids.push_back(event.mlPlayID);
            return true;
        }
    };
    SEnded mEnded[2];
    std::unordered_map<int32_t, int> mSamples[2];  // play ID -> actor

    SFlight mFlight;
    CCameraMan mCameras;
    CViewManager mViews;
    std::vector<CActor*> mActors;
    CRecordingSoundManager mRecording;
    CAdapted3DSoundManager mOverRecording;
    std::unique_ptr<CTimedPS2SoundManager> mPlatform;
    CAdapted3DSoundManager mOverPlatform;
    std::unique_ptr<CSound> mEngine;
    std::vector<std::unique_ptr<CSound>> mShots;
};

CSoundWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process, and the modules boot once.
    static CSoundWorld& world = *new CSoundWorld();
    return world;
}

void BM_AdaptedFrame(benchmark::State& state)
{
    const auto over = static_cast<EOver>(state.range(0));
    CSoundWorld& world = World();
    CTask& task = world.Task(over);
    // Voices settle in the first frames.
    for (int frame = 0; frame < 30; ++frame) {
        world.Move();
        task.Execute(kFrameMs, kFrameMs);
        world.Recording().calls.clear();
        world.Replay(over);
        if (over == kPlatform) host::NotifyFrameShown();
    }
    world.Platform().serveSeconds = 0.0;
    double voices = 0.0, starts = 0.0, replayed = 0.0, frames = 0.0;
    world.Move();
    TimeFrameBatches(
        state, kFramesPerBatch, &gThreadAllocations,
        [&] {
            task.Execute(kFrameMs, kFrameMs);
            ++frames;
        },
        [&] {
            for (const SoundCall& call : world.Recording().calls) {
                voices += call.op == "SetSampleVolume";
                starts += call.op == "PlaySampleByName";
            }
            world.Recording().calls.clear();
            replayed += world.Replay(over);
            // Over the module a frame's step of sound time passes between
            // frames, as in the game.
            if (over == kPlatform) host::NotifyFrameShown();
            world.Move();
        });
    frames = std::max(frames, 1.0);
    state.counters["audible"] = world.Flight().Audible();
    if (over == kRecording) {
        state.counters["voices held"] = voices / frames;
        state.counters["voice starts"] = starts / frames;
    } else {
        state.counters["serve us"] = world.Platform().serveSeconds * 1e6 / frames;
        state.counters["replayed"] = replayed / frames;
    }
}
BENCHMARK(BM_AdaptedFrame)
    ->Arg(kRecording)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);
// A frame of sound time passes between its frames: a fixed count (two
// batches, 200 frames) keeps the run to seconds.
BENCHMARK(BM_AdaptedFrame)
    ->Arg(kPlatform)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The baseline: for each of the same 80 positions, the nearer camera, the
// volume falling off to the range and the pan along the camera's right axis
// (both cameras look along +Y, right is +X), into plain arrays.
void BM_PlainArrays(benchmark::State& state)
{
    SFlight flight;
    static float volumes[kSamples], pans[kSamples];
    const CVector3 right(1.0f, 0.0f, 0.0f);
    const auto frame = [&] {
        for (int i = 0; i < kSamples; ++i) {
            const CVector3& p = flight.positions[i];
            const CVector3 v0 = p - kCameraAt[0], v1 = p - kCameraAt[1];
            const float d0 = v0.LengthSquared(), d1 = v1.LengthSquared();
            const CVector3& v = d0 <= d1 ? v0 : v1;
            const float d2 = std::min(d0, d1);
            const float volume = d2 <= kRange * kRange ? 1.0f - d2 / (kRange * kRange) : 0.0f;
            volumes[i] = volume;
            pans[i] = volume >= 0.01f && d2 > 0.0f ? CVector3::Dot(right, v) / std::sqrt(d2) : 0.0f;
        }
        benchmark::DoNotOptimize(volumes);
        benchmark::DoNotOptimize(pans);
    };
    flight.Move();
    TimeFrameBatches(state, kFramesPerBatch, nullptr, frame, [&] { flight.Move(); });
}
// A fixed count of batches (100,000 frames): its frame is a third of a
// microsecond against microseconds of moves outside the timing, so a least
// time of frames would run seconds of moves for it.
BENCHMARK(BM_PlainArrays)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
