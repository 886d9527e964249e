#pragma once
// The animation controller ("_Animator"): plays the clips of the animation
// resources attached to actors' nodes. Each frame it advances every running
// clip by game time (real time for real-time clips and in cinematic mode),
// applies the tracks to the actor's node and the named descendants, wraps
// looping clips and ends the others with their end pose. Listeners hear of
// starts, ends, pauses and unpauses. As a lifecycle sink (subscribed by the
// application for actors) it starts a resource's auto-start clips when an
// actor enters the database and drops an actor's clips, without events,
// when it goes.
//
// A running clip holds its actor by handle (found through the database each
// frame, so a destroyed actor's clip simply ends, and found again after a
// change of the machine ID) and its resource and nodes by counted reference; listeners may start and stop clips from inside
// their handlers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "geometry/math/Quaternion.h"
#include "geometry/math/Vector3.h"
#include "god/Controller.h"
#include "god/GameObjectHandle.h"
#include "god/GameObjectClass.h"

class CActor;
class CAnimationRes;
class CWorldNode;
struct CAnimation;
struct CAnimationTrack;

struct CAnimationEvent {
    enum : uint8_t { kStarted = 0, kEnded = 1, kPaused = 2, kUnpaused = 3 };
    uint8_t kind = 0;
    const CAnimation* animation = nullptr;
    CGameObject* actor = nullptr;
};
using CAnimationSink = CEventSink<CAnimationEvent>;
using CAnimationSource = CEventSource<CEventSink<CAnimationEvent>, CAnimationEvent>;

class CAnimationCtrl : public CController, public CGOBLifecycleSink, public CAnimationSource {
public:
    static constexpr uint32_t kClassID = 16030;

    CAnimationCtrl();
    ~CAnimationCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    // The listeners of animation events (the game object's own sources are
    // bases as well).
    using CAnimationSource::AddSink;
    using CAnimationSource::RemoveSink;
    int32_t Update(float realMs, float gameMs) override;

    // Starts (or restarts) the clip from its start (its end when backwards)
    // and sends kind 0. recursive: the same on every descendant actor that
    // has the clip, depth first, in game time. relative: keys move the node
    // from its transform at the start; otherwise they replace it. 0; 1 when
    // the actor has no animation resource or no clip of that name.
    int32_t AnimateActor(CActor* actor, const std::string& name, bool backwards = false, bool recursive = false,
                         bool relative = true, bool realTime = false);
    // Stops the actor's clips (and its descendants' with recursive); option
    // 1 sends kind 1 for each clip stopped.
    void RemoveAnimation(CActor* actor, bool recursive, uint8_t option = 0);
    void PauseAnimation(CActor* actor, bool recursive);
    void UnpauseAnimation(CActor* actor, bool recursive);
    // Logs the running clips of the actor, or of every actor when none.
    void ShowAnimations(CActor* actor);
    // The root track at the clip's start; false when the actor's resource
    // has no clip of that name.
    bool GetAnimationStartPose(CActor* actor, const std::string& name, CVector3& position, CQuaternion& rotation);
    void SetCinematicMode(bool on) { mCinematic = on; }
    // At a mission's end: every clip dropped, without notices (the actors
    // that ran them are going).
    void ClearMissionState() { mClips.clear(); }
    bool IsCinematicMode() const { return mCinematic; }
    // The number of running clips (paused ones included).
    size_t GetClipCount() const { return mClips.size(); }

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

private:
    struct STarget {
        const CAnimationTrack* track = nullptr;
        CWorldNode* node = nullptr; // counted
        CVector3 basePosition;
        CQuaternion baseRotation;
        CVector3 startPosition;
        CQuaternion startRotation;
    };
    struct SClip {
        uint32_t serial = 0;
        CGameObjectHandle actor;
        CAnimationRes* resource = nullptr; // counted
        const CAnimation* animation = nullptr;
        std::vector<STarget> targets;
        float time = 0.0f;
        bool backwards = false;
        bool relative = false;
        bool realTime = false;
        bool paused = false;
        ~SClip();
    };
    using ClipList = std::vector<std::unique_ptr<SClip>>;

    int32_t StartClip(CActor* actor, const std::string& name, bool backwards, bool relative, bool realTime,
                      bool required);
    void Apply(SClip& clip);
    // Pauses or unpauses, sending kind 2 or 3 for each clip that changes.
    void SetPaused(CActor* actor, bool recursive, bool paused);
    // Takes the clip out of the list; the caller owns it.
    std::unique_ptr<SClip> Take(uint32_t serial);
    void Send(uint8_t kind, const CAnimation* animation, CGameObject* actor);
    // The actor and, with recursive, its descendant actors, depth first.
    static void CollectActors(CActor* actor, bool recursive, std::vector<CActor*>& out);

    ClipList mClips;
    uint32_t mNextSerial = 1;
    bool mCinematic = false;
};
