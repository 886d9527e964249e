// The adapted 3D sound manager over a recording 2D manager, with a player
// camera at the origin looking along +Y (right is +X).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/TaskManager.h"
#include "god/Camera.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "motion/CameraMan.h"
#include "motion/ViewManager.h"
#include "support/CameraFixture.h"
#include "support/RecordingSoundManager.h"

namespace {

struct AttachedEventLog : CEventSink<CSoundEvent> {
    std::vector<std::pair<int32_t, uint8_t>> events;
    bool HandleEvent(CSoundEvent& event, SourceType*) override
    {
        events.emplace_back(event.mlPlayID, event.mucKind);
        return true;
    }
};

using AttachedEvents = std::vector<std::pair<int32_t, uint8_t>>;

TEST(Adapted3DSoundManagerClass, IsMadeByItsFactoryAsATask)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    std::unique_ptr<CZOVObject> object(GetClassManager()->CreateObjectByName("CAdapted3DSoundManager", nullptr));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), CAdapted3DSoundManager::kClassID);
    EXPECT_TRUE(object->IsKindOf(CTask::kClassID));
    auto* sounds = dynamic_cast<C3DSoundManager*>(object.get());
    ASSERT_NE(sounds, nullptr);
    std::string description;
    sounds->GetDescription(description);
    EXPECT_EQ(description, "Adapted 3D Sound Manager");
    EXPECT_EQ(sounds->Initialize(0), 1);  // nothing to wrap
}

class AttachedSamples : public CameraFixture {
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        ASSERT_EQ(db->AddLifecycleSink(CCamera::kClassID, &cameras), 0);
        GetClassManager()->RegisterObject("CameraMan", &cameras);
        CCamera* camera = Create<CCamera>("CCamera", "player");
        ASSERT_NE(camera, nullptr);
        camera->SetPosition(CVector3(0, 0, 0));
        wrapped.resident = true;
        manager.SetSoundManager(&wrapped);
        ASSERT_EQ(manager.Initialize(0), 0);
        ASSERT_EQ(manager.Init(nullptr), 0);
        manager.AddSink(&log);
    }
    void TearDown() override
    {
        manager.Shutdown();
        GetClassManager()->UnregisterObject("CameraMan");
        db->RemoveLifecycleSink(&cameras);
        CameraFixture::TearDown();
    }
    int32_t Play(CGameObject* object, float range = 1000.0f, float volume = 1.0f)
    {
        int32_t id = 0;
        EXPECT_EQ(manager.PlaySample3DByName("boom", id, object, 1, 5, volume, range, 0, 0, 0), 0);
        return id;
    }
    // The wrapped manager's calls of one kind since the last Clear.
    std::vector<SoundCall> Calls(const std::string& op) const
    {
        std::vector<SoundCall> found;
        for (const SoundCall& call : wrapped.calls)
            if (call.op == op) found.push_back(call);
        return found;
    }
    void Frame()
    {
        wrapped.calls.clear();
        manager.Execute(16, 16);
    }
    void Send2D(int32_t playId, uint8_t kind)
    {
        CSoundEvent event;
        event.mlPlayID = playId;
        event.mucKind = kind;
        wrapped.SendEvent(event);
    }

    CCameraMan cameras;
    CRecordingSoundManager wrapped;
    CAdapted3DSoundManager manager;
    AttachedEventLog log;
};

TEST_F(AttachedSamples, PlayIdsCountDownFromMinusSixteenAndNoVoiceStartsBeforeTheFrame)
{
    CActor* ship = MakeActor("ship", CVector3(100, 0, 0));
    EXPECT_EQ(Play(ship), -16);
    EXPECT_EQ(Play(MakeActor("other")), -17);
    int32_t loaded = 0;
    ASSERT_EQ(manager.LoadSample3DByName("boom", loaded, ship, 1, 5, 1, 1000, 0, 0, 0), 0);
    EXPECT_EQ(loaded, -18);
    EXPECT_EQ(log.events, (AttachedEvents{{-16, kSoundEventPlaying}, {-17, kSoundEventPlaying}}));
    EXPECT_TRUE(Calls("PlaySampleByName").empty());
    uint8_t status = 0;
    EXPECT_EQ(manager.GetSampleStatus(-18, status), 0);
    EXPECT_EQ(status, 2);
    // A sound that is not resident is refused.
    wrapped.resident = false;
    int32_t id = 0;
    EXPECT_EQ(manager.PlaySample3DByName("boom", id, ship, 1, 5, 1, 1000, 0, 0, 0), 1);
}

TEST_F(AttachedSamples, AnAudibleSampleHoldsAVoiceOnlyWithinHearing)
{
    CActor* ship = MakeActor("ship", CVector3(100, 0, 0));
    const int32_t id = Play(ship, 1000.0f, 0.8f);
    const float near = 0.8f * (1.0f - 100.0f * 100.0f / (1000.0f * 1000.0f));
    Frame();
    auto starts = Calls("PlaySampleByName");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].name, "boom");
    EXPECT_FLOAT_EQ(starts[0].volume, near);
    EXPECT_EQ(starts[0].pan, 0.0f);
    const int32_t voice = starts[0].playId;
    Frame();
    ASSERT_EQ(Calls("SetSampleVolume").size(), 1u);
    EXPECT_FLOAT_EQ(Calls("SetSampleVolume")[0].volume, near);
    ASSERT_EQ(Calls("SetSamplePan").size(), 1u);
    EXPECT_FLOAT_EQ(Calls("SetSamplePan")[0].pan, 1.0f);
    // Out of hearing: the voice goes, the sample stays, still playing.
    ship->SetPosition(CVector3(600, 0, 0));
    Frame();
    ASSERT_EQ(Calls("StopSample").size(), 1u);
    EXPECT_EQ(Calls("StopSample")[0].playId, voice);
    uint8_t status = 0;
    EXPECT_EQ(manager.GetSampleStatus(id, status), 0);
    EXPECT_EQ(status, 1);
    // The released voice's stop event passes on as the wrapped manager's.
    Send2D(voice, kSoundEventStopped);
    EXPECT_EQ(log.events.back(), std::make_pair(voice, uint8_t(kSoundEventStopped)));
    // Back within hearing on the left: a new voice, then a pan to the left.
    ship->SetPosition(CVector3(-100, 0, 0));
    Frame();
    starts = Calls("PlaySampleByName");
    ASSERT_EQ(starts.size(), 1u);
    const int32_t second = starts[0].playId;
    Frame();
    ASSERT_EQ(Calls("SetSamplePan").size(), 1u);
    EXPECT_FLOAT_EQ(Calls("SetSamplePan")[0].pan, -1.0f);
    // The voice's events come out under the sample's own play ID.
    Send2D(second, kSoundEventStopped);
    EXPECT_EQ(log.events.back(), std::make_pair(id, uint8_t(kSoundEventStopped)));
    wrapped.calls.clear();
    manager.GetSampleStatus(id, status);
    ASSERT_EQ(Calls("GetSampleStatus").size(), 1u);
    EXPECT_EQ(Calls("GetSampleStatus")[0].playId, id);  // gone: forwarded as it is
}

// A second player camera at (800, 0, 0) turned a quarter to the left: its
// right is +Y and it looks along -X. Both views are active. Samples are
// heard up to 500 units away.
class TwoPlayerCameras : public AttachedSamples {
protected:
    void SetUp() override
    {
        AttachedSamples::SetUp();
        views.GetViewItem(0, true)->SetActiveFlag(true);
        views.GetViewItem(1, true)->SetActiveFlag(true);
        GetClassManager()->RegisterObject("ViewMgr", &views);
        second = Create<CCamera>("CCamera", "second");
        ASSERT_NE(second, nullptr);
        second->SetPosition(CVector3(800, 0, 0));
        CMatrix3 turned;
        turned.SetRow(0, CVector3(0, 1, 0));
        turned.SetRow(1, CVector3(-1, 0, 0));
        turned.SetRow(2, CVector3(0, 0, 1));
        second->SetRotation(turned);
        ASSERT_EQ(cameras.SetPlayerCamera("second", 1), 0);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("ViewMgr");
        AttachedSamples::TearDown();
    }
    // The volume and pan sent for a voice held at the position.
    std::pair<float, float> Heard(CActor* ship)
    {
        Play(ship);
        Frame();
        const auto starts = Calls("PlaySampleByName");
        Frame();
        const auto volumes = Calls("SetSampleVolume");
        const auto pans = Calls("SetSamplePan");
        // The voice ends, and the sample with it.
        if (!starts.empty()) Send2D(starts[0].playId, kSoundEventStopped);
        if (starts.size() != 1 || volumes.size() != 1 || pans.size() != 1) {
            ADD_FAILURE() << "no voice held";
            return {};
        }
        return {volumes[0].volume, pans[0].pan};
    }

    CViewManager views;
    CCamera* second = nullptr;
};

TEST_F(TwoPlayerCameras, ASampleTakesVolumeAndPanFromItsNearestCamera)
{
    const struct {
        const char* name;
        CVector3 at;
        float volume;  // range 1000
        float pan;
    } cases[] = {
        {"left of the first", CVector3(-300, 0, 0), 0.91f, -1.0f},
        {"ahead of the first", CVector3(0, 300, 0), 0.91f, 0.0f},
        {"right of the second", CVector3(800, 300, 0), 0.91f, 1.0f},
        {"ahead of the second", CVector3(500, 0, 0), 0.91f, 0.0f},
        // As far from both: the first camera in the player order.
        {"halfway", CVector3(400, 100, 0), 0.83f, 400.0f / std::sqrt(170000.0f)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [volume, pan] = Heard(MakeActor("ship" + std::to_string(n++), c.at));
        EXPECT_FLOAT_EQ(volume, c.volume);
        EXPECT_FLOAT_EQ(pan, c.pan);
    }
}

TEST_F(TwoPlayerCameras, ACameraMovedBetweenFramesIsHeardFromItsNewPlace)
{
    Play(MakeActor("ship", CVector3(500, 0, 0)));
    Frame();
    ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
    EXPECT_FLOAT_EQ(Calls("PlaySampleByName")[0].volume, 0.91f);
    // The second camera leaves: the first is now the nearer.
    second->SetPosition(CVector3(5000, 0, 0));
    Frame();
    ASSERT_EQ(Calls("SetSampleVolume").size(), 1u);
    EXPECT_FLOAT_EQ(Calls("SetSampleVolume")[0].volume, 0.75f);
    EXPECT_FLOAT_EQ(Calls("SetSamplePan")[0].pan, 1.0f);
    // It comes back nearer than before, the sample straight ahead of it.
    second->SetPosition(CVector3(600, 0, 0));
    Frame();
    ASSERT_EQ(Calls("SetSampleVolume").size(), 1u);
    EXPECT_FLOAT_EQ(Calls("SetSampleVolume")[0].volume, 0.99f);
    EXPECT_FLOAT_EQ(Calls("SetSamplePan")[0].pan, 0.0f);
}

TEST_F(AttachedSamples, ACameraMovedDuringAFrameIsHeardFromItsNewPlaceByTheRestOfTheFrame)
{
    // Four voices 100 units from the camera, then a fifth sample whose
    // start ends another voice of the wrapped manager; a sink of that end
    // moves the camera 300 units up.
    int n = 0;
    for (const CVector3& at : {CVector3(100, 0, 0), CVector3(0, 100, 0), CVector3(-100, 0, 0), CVector3(0, -100, 0)})
        Play(MakeActor("held" + std::to_string(n++), at));
    Frame();
    ASSERT_EQ(Calls("PlaySampleByName").size(), 4u);
    Play(MakeActor("late", CVector3(200, 0, 0)));
    CCamera* camera = cameras.GetPlayerCamera(0);
    ASSERT_NE(camera, nullptr);
    bool moved = false;
    wrapped.onStart = [&](const SoundCall&) {
        if (moved) return;
        moved = true;
        camera->SetPosition(CVector3(0, 0, 300));
        Send2D(777, kSoundEventStopped);
    };
    Frame();
    // The voices placed before the start hear the camera where it was, the
    // rest where it went.
    bool started = false;
    int after = 0;
    for (const SoundCall& call : wrapped.calls) {
        if (call.op == "PlaySampleByName") started = true;
        if (call.op != "SetSampleVolume") continue;
        EXPECT_FLOAT_EQ(call.volume, started ? 0.9f : 0.99f) << (started ? "after" : "before") << " the start";
        after += started;
    }
    EXPECT_GT(after, 0) << "no voice placed after the start";
}

TEST_F(AttachedSamples, ASampleWithoutAPositiveFiniteRangeStaysSilent)
{
    const struct {
        const char* name;
        float range;
    } cases[] = {
        {"zero", 0.0f},
        {"negative", -1000.0f},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"not a number", std::numeric_limits<float>::quiet_NaN()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At the camera and a little away from it.
        for (const CVector3& at : {CVector3(0, 0, 0), CVector3(100, 0, 0)}) {
            Play(MakeActor("ship" + std::to_string(n++), at), c.range);
            Frame();
            EXPECT_TRUE(Calls("PlaySampleByName").empty());
        }
    }
}

TEST_F(AttachedSamples, AnOlderSampleStoppedWhileVirtualLeavesTheNewerOneOnItsObject)
{
    CActor* ship = MakeActor("ship", CVector3(600, 0, 0));
    const int32_t older = Play(ship);
    const int32_t newer = Play(ship);
    Frame();
    ASSERT_EQ(manager.StopSample(older), 0);
    EXPECT_EQ(log.events.back(), std::make_pair(older, uint8_t(kSoundEventStopped)));
    ship->SetPosition(CVector3(100, 0, 0));
    Frame();
    ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
    const int32_t voice = Calls("PlaySampleByName")[0].playId;
    Send2D(voice, kSoundEventPaused);
    EXPECT_EQ(log.events.back(), std::make_pair(newer, uint8_t(kSoundEventPaused)));
}

TEST_F(AttachedSamples, TheEndOfAnOlderVoiceLeavesTheNewerSampleOnItsObject)
{
    CActor* ship = MakeActor("ship", CVector3(100, 0, 0));
    Play(ship);
    Frame();
    ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
    const int32_t olderVoice = Calls("PlaySampleByName")[0].playId;
    const int32_t newer = Play(ship);
    Frame();
    ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
    const int32_t newerVoice = Calls("PlaySampleByName")[0].playId;
    Send2D(olderVoice, kSoundEventStopped);
    Frame();
    const auto volumes = Calls("SetSampleVolume");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].playId, newerVoice);
    // Destroying the object now stops the newer sample's voice.
    wrapped.calls.clear();
    CGOBLifecycleEvent destroyed{ship, CGOBLifecycleEvent::kDestroyed};
    manager.HandleEvent(destroyed, nullptr);
    ASSERT_EQ(Calls("StopSample").size(), 1u);
    EXPECT_EQ(Calls("StopSample")[0].playId, newerVoice);
    Send2D(newerVoice, kSoundEventStopped);
    EXPECT_EQ(log.events.back(), std::make_pair(newer, uint8_t(kSoundEventStopped)));
}

TEST_F(AttachedSamples, ASampleStoppedDuringAnotherOnesStartInTheSameFrameGetsNoVoice)
{
    // Both come within hearing in one frame; whichever starts first stops
    // the other from inside its start. The frame must not place the
    // stopped one, whatever order it walks them in.
    const int32_t near = Play(MakeActor("near", CVector3(100, 0, 0)));
    const int32_t far = Play(MakeActor("far", CVector3(200, 0, 0)));
    int32_t stopped = 0;
    wrapped.onStart = [&](const SoundCall& call) {
        if (stopped != 0) return;
        stopped = call.volume > 0.98f ? far : near;
        EXPECT_EQ(manager.StopSample(stopped), 0);
    };
    log.events.clear();
    Frame();
    EXPECT_EQ(Calls("PlaySampleByName").size(), 1u);
    EXPECT_EQ(log.events, (AttachedEvents{{stopped, kSoundEventStopped}}));
    wrapped.onStart = nullptr;
    Frame();
    EXPECT_TRUE(Calls("PlaySampleByName").empty());
    EXPECT_EQ(Calls("SetSampleVolume").size(), 1u);
}

TEST_F(AttachedSamples, ASampleStoppedFromInsideItsOwnStartLeavesNoVoice)
{
    const int32_t id = Play(MakeActor("ship", CVector3(100, 0, 0)));
    wrapped.onStart = [&](const SoundCall&) { EXPECT_EQ(manager.StopSample(id), 0); };
    log.events.clear();
    Frame();
    wrapped.onStart = nullptr;
    ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
    EXPECT_EQ(log.events, (AttachedEvents{{id, kSoundEventStopped}}));
    // The voice it had just been given is stopped, and nothing is left to place.
    EXPECT_EQ(Calls("StopSample").size(), 1u);
    Frame();
    EXPECT_TRUE(Calls("PlaySampleByName").empty());
    EXPECT_TRUE(Calls("SetSampleVolume").empty());
}

TEST_F(AttachedSamples, DestroyingAnObjectStopsItsVirtualSampleOnce)
{
    CActor* ship = MakeActor("ship", CVector3(600, 0, 0));
    const int32_t id = Play(ship);
    log.events.clear();
    CGOBLifecycleEvent destroyed{ship, CGOBLifecycleEvent::kDestroyed};
    EXPECT_TRUE(manager.HandleEvent(destroyed, nullptr));
    EXPECT_TRUE(manager.HandleEvent(destroyed, nullptr));
    EXPECT_EQ(log.events, (AttachedEvents{{id, kSoundEventStopped}}));
}

TEST_F(AttachedSamples, APausedOrHiddenSampleKeepsItsVoice)
{
    const std::function<void(CActor*, int32_t)> holds[] = {
        [&](CActor*, int32_t voice) { Send2D(voice, kSoundEventPaused); },
        [&](CActor* ship, int32_t) { ship->SetHidden(true); },
    };
    int n = 0;
    for (const auto& hold : holds) {
        SCOPED_TRACE(n);
        CActor* ship = MakeActor("ship" + std::to_string(n++), CVector3(100, 0, 0));
        Play(ship);
        Frame();
        ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
        hold(ship, Calls("PlaySampleByName")[0].playId);
        ship->SetPosition(CVector3(600, 0, 0));
        Frame();
        EXPECT_TRUE(wrapped.calls.empty());
        manager.StopAllSamples();
    }
}

TEST_F(AttachedSamples, VolumeAndPanOfAttachedSamplesCannotBeSetFromOutside)
{
    const int32_t id = Play(MakeActor("ship"));
    wrapped.calls.clear();
    EXPECT_EQ(manager.SetSampleVolume(id, 0.5f), 1);
    EXPECT_EQ(manager.SetSamplePan(id, 0.5f), 1);
    EXPECT_TRUE(wrapped.calls.empty());
    EXPECT_EQ(manager.SetSampleVolume(7, 0.5f), 0);
    EXPECT_EQ(manager.SetSamplePan(7, 0.5f), 0);
    EXPECT_EQ(wrapped.calls.size(), 2u);
}

TEST_F(AttachedSamples, AfterUninitializeEveryAttachedOperationAnswersOne)
{
    CActor* ship = MakeActor("ship");
    const int32_t id = Play(ship);
    manager.Uninitialize();
    int32_t out = 0;
    EXPECT_EQ(manager.PlaySample3DByName("boom", out, ship, 1, 5, 1, 1000, 0, 0, 0), 1);
    EXPECT_EQ(manager.LoadSample3DByName("boom", out, ship, 1, 5, 1, 1000, 0, 0, 0), 1);
    EXPECT_EQ(manager.PlaySample3D(nullptr, out, ship, 1, 5, 1, 1000, 0, 0, 0), 1);
    EXPECT_EQ(manager.PauseSample(id), 1);
    EXPECT_EQ(manager.ResumeSample(id), 1);
    EXPECT_EQ(manager.PlayLoadedSample(id, 1, 5), 1);
    EXPECT_EQ(manager.PlaySampleByName("boom", out, 1, 5, 1, 0), 1);
    // Stopping still works.
    log.events.clear();
    EXPECT_EQ(manager.StopSample(id), 0);
    EXPECT_EQ(log.events, (AttachedEvents{{id, kSoundEventStopped}}));
}

TEST_F(AttachedSamples, OverAManagerThatIsNoTaskTheTaskRestsWhileNothingIsAttached)
{
    manager.Shutdown();
    CTaskManager tasks;
    ASSERT_EQ(tasks.AddTask("Sound", &manager, 0, CTaskManager::kTaskAtEnd), 0);
    ASSERT_EQ(tasks.Start(), 0);
    manager.Execute(16, 16);
    EXPECT_EQ(manager.GetState(), CTask::kTaskSuspended);
    const int32_t first = Play(MakeActor("ship", CVector3(100, 0, 0)));
    EXPECT_EQ(manager.GetState(), CTask::kTaskRunning);
    Frame();
    ASSERT_EQ(Calls("PlaySampleByName").size(), 1u);
    // The last attached sample's voice ends: the task rests at once.
    Send2D(Calls("PlaySampleByName")[0].playId, kSoundEventStopped);
    EXPECT_EQ(manager.GetState(), CTask::kTaskSuspended);
    EXPECT_EQ(manager.ResumeSample(first), 0);  // forwarded: the sample is gone
    EXPECT_EQ(manager.GetState(), CTask::kTaskSuspended);
    int32_t loaded = 0;
    ASSERT_EQ(manager.LoadSample3DByName("boom", loaded, MakeActor("other"), 1, 5, 1, 1000, 0, 0, 0), 0);
    EXPECT_EQ(manager.GetState(), CTask::kTaskSuspended);
    ASSERT_EQ(manager.PlayLoadedSample(loaded, 2, 5), 0);
    EXPECT_EQ(manager.GetState(), CTask::kTaskRunning);
    tasks.RemoveTask(&manager);
}

}  // namespace
