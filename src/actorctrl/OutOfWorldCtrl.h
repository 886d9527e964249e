#pragma once
// Keeps the two players inside the playing area, the union of the
// constraint volumes (boxes and spheres) in the database. A player found
// outside every volume is put back where it stood at the last update, its
// velocity mirrored off the surface it crossed and slowed, its nose turned
// part of the way with it. Player 0 leaving a known volume, and player 1
// found outside without ever having been inside one, are announced through
// the controller's own event source. Works on game time: nothing is
// bounced while the clock stands.
#include <cstdint>
#include <vector>

#include "actorctrl/OutOfWorldEvents.h"
#include "geometry/math/Vector3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CAbsMeshObject;
class CActor;

class COutOfWorldCtrl : public CController,
                        public CGOBLifecycleSink,
                        public CPlayerChangeSink,
                        public CConstraintsExitedSource {
public:
    static constexpr uint32_t kClassID = 16093;
    static constexpr uint32_t kNumPlayers = 2;
    // Taken when the actor has no such property, or one that is not a number.
    static constexpr float kDefaultReflectionFactor = 0.5f;
    static constexpr float kDefaultVelocityMultiplier = 0.8f;

    // Counts itself active: it runs from the start.
    COutOfWorldCtrl();
    ~COutOfWorldCtrl() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // Joins the database's mesh-object and player-change sources, collects
    // the volumes present and takes the players' positions.
    void OnAddedToDatabase() override;
    // Leaves both sources of the database it joined.
    void OnRemovedFromDatabase() override;

    // 1 without a database, else 0.
    int32_t Update(float realMs, float gameMs) override;

    // Volumes arriving and going. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // The player of that slot starts afresh: no volume, its position now. True.
    bool HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource* source) override;

    // Turns the actor back into the area across the surface whose inward
    // normal is `normal`, putting it at `lastPosition`.
    void BounceActor(const CVector3& normal, CActor* actor, const CVector3& lastPosition);

    const std::vector<CAbsMeshObject*>& GetVolumes() const { return mVolumes; }
    CAbsMeshObject* GetCurrentVolume(uint32_t player) const { return mpCurrent[player]; }
    const CVector3& GetLastPosition(uint32_t player) const { return mLastPos[player]; }

private:
    void Leave();

    std::vector<CAbsMeshObject*> mVolumes;
    CAbsMeshObject* mpCurrent[kNumPlayers] = {nullptr, nullptr};
    CVector3 mLastPos[kNumPlayers];
    // The database whose sources it joined; null when it joined none.
    CAbsGameObjectDB* mpDatabase = nullptr;
};
