#pragma once
// CEmitter is the point a weapon fires from: a scene-graph object placed as
// a child of a craft or turret. Its node's world position is the muzzle and
// its node's world rotation the firing orientation (forward is local +Y).
// Its destruction silences exactly the weapons that fire from it.
#include <cstdint>

#include "engine3d/SGGameObject.h"

class CWeaponsHost;

class CEmitter : public CSGGameObject {
public:
    static constexpr uint32_t kClassID = 16041;

    CEmitter() = default;
    // The host's weapons forget this emitter.
    ~CEmitter() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGGameObject::IsKindOf(classID); }

    // Set by CWeapon::SetEmitter; a host that goes first clears it.
    void SetWeaponsHost(CWeaponsHost* host) { mpWeaponsHost = host; }
    CWeaponsHost* GetWeaponsHost() const { return mpWeaponsHost; }

private:
    CWeaponsHost* mpWeaponsHost = nullptr;
};
