#pragma once
// Moves any number of actors with plain kinematics, one frame of game time
// at a time: acceleration, per-axis braking towards rest, constant spin,
// an optional turn to face the direction of travel, a fade and a lifetime
// after which the actor is destroyed. It also flies the hyperspace jumps:
// an exit speeds the actor up along its nose until it is far enough from
// where it started to be destroyed; an entry flies it at hyperspace speed
// to a fixed point, where it is set down and released. The game makes one,
// "_SimpleMover", and subscribes it to the actors' lifecycle events so a
// destroyed actor loses its records; each record also keeps the actor's
// network ID, so an actor destroyed unheard is dropped at the next update
// instead of being touched.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ValueList.h"
#include "geometry/math/Vector3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CActor;

class CSimpleMoveCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16080;
    static constexpr size_t kMoveSlots = 500;
    static constexpr size_t kHyperSlots = 80;
    static constexpr float kDefaultHyperAccel = 1000.0f;
    static constexpr float kDefaultHyperMaxVel = 5000.0f;
    static constexpr float kDefaultHyperMaxDist = 20000.0f;

    struct MoveRecord {
        CVector3 rotationRates;  // degrees per second: pitch, yaw, roll
        CVector3 acceleration;   // world units per second squared
        CVector3 braking;        // per world axis, towards rest
        float elapsed = 0.0f;    // seconds; the lifetime itself when unlimited
        uint8_t faceMotion = 0;
        float lifetime = -1.0f;  // seconds; negative: unlimited
        float fadeStart = 0.0f;
        float fadeTime = 0.0f;   // 0: no fade
        uint32_t netID = 0;
    };
    struct HyperRecord {
        uint8_t outbound = 0;    // 1: an exit, 0: an entry
        CVector3 point;          // exit: where it started; entry: the destination
        uint32_t netID = 0;
    };

    CSimpleMoveCtrl();
    // Frees the records; no actor is destroyed.
    ~CSimpleMoveCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // Puts the actor under simple motion, replacing a record it has; its
    // velocity stays as it is and is integrated from now on. The actor is
    // to be in the database already: its network ID is taken now, and one
    // the database does not hold under that ID is dropped at the next
    // update. The same holds for the two jumps.
    void AddMovingActor(CActor* actor, const CVector3& rotationRates, const CVector3& acceleration,
                        const CVector3& braking, uint8_t faceMotion, float lifetime, float fadeStart,
                        float fadeTime);
    // Drops both records of the actor; one that was in a jump also leaves
    // the collision task.
    void RemoveMovingActor(CActor* actor);
    // Starts an exit from the actor's present position.
    void HyperspaceOut(CActor* actor);
    // Turns the actor to the target and sends it there at hyperspace speed.
    void HyperspaceIn(CActor* actor, CActor* target);

    // Moves, ages and fades with game time, then destroys the expired and
    // releases the arrived. A standing clock changes nothing. 0.
    int32_t Update(float realMs, float gameMs) override;

    // A destroyed actor loses its records. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // Destroys the timed movers and the actors in a jump, then frees every
    // record.
    void Cleanup() override;
    // The same at a mission's end; the controller stays in the database.
    void ClearMissionState();

    // "AddActor", "AddActorWithDest", "RemoveActor", "HyperspaceOut",
    // "HyperspaceIn", then the game object's.
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // "hyperaccel", "hypermaxvel", "hypermaxdist", then the game object's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // --- Script methods ---
    // 1 for an argument count they do not take, else 0; a name that finds
    // no actor is logged and changes nothing.
    int32_t AddActor(const CValueList& args);
    int32_t AddActorWithDest(const CValueList& args);
    int32_t RemoveActor(const CValueList& args);
    // A wrong count is logged as a warning; 0 in every case.
    int32_t HyperspaceOutMethod(const CValueList& args);
    int32_t HyperspaceInMethod(const CValueList& args);

    const MoveRecord* FindMoveRecord(const CActor* actor) const;
    const HyperRecord* FindHyperRecord(const CActor* actor) const;
    size_t GetNumMoving() const { return mMoves.size(); }
    size_t GetNumHyper() const { return mHypers.size(); }
    size_t GetDestroyCapacity() const { return mDestroy.capacity(); }
    size_t GetArrivalCapacity() const { return mArrivals.capacity(); }

private:
    // Frees both records; true when there was a jump.
    bool Forget(CActor* actor);
    void LeaveCollisionTask(CActor* actor);
    // Records whose actor the database no longer holds under its network ID.
    void DropVanished(CAbsGameObjectDB* database);

    std::unordered_map<CActor*, MoveRecord> mMoves;
    std::vector<uint32_t> mDestroy;
    std::unordered_map<CActor*, HyperRecord> mHypers;
    std::vector<CActor*> mArrivals;
    float mfHyperAccel = kDefaultHyperAccel;
    float mfHyperMaxVelSq = kDefaultHyperMaxVel * kDefaultHyperMaxVel;
    float mfHyperMaxDistSq = kDefaultHyperMaxDist * kDefaultHyperMaxDist;

    static CStaticNameSet msBuiltinNames;
};
