#pragma once
// CWeaponsHost is the base of everything that carries weapons (crafts and
// turrets). It owns an ordered vector of weapon groups with a current group
// and an index by name, offers the fire, selection, enable and recharge
// operations that script methods, the AI and the console call, and receives
// its weapons' lock and ammunition events; the deriving class handles both
// and passes them on. Its groups go back to the group pool when it goes.
//
// Index arguments at or past the number of groups do nothing and answer 0;
// a name no group has answers 1.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "weapons/WeaponEvents.h"

class CGameClock;
class CGameObject;
class CWeaponsGroup;

class CWeaponsHost : public CEventSink<CWeaponLockChangeEvent>, public CEventSink<CWeaponAmmoChangeEvent> {
public:
    CWeaponsHost() = default;
    // Each group back to the group pool; emitters forget this host.
    virtual ~CWeaponsHost();
    CWeaponsHost(const CWeaponsHost&) = delete;
    CWeaponsHost& operator=(const CWeaponsHost&) = delete;

    // The ammunition change reaches the deriving class here.
    bool HandleEvent(CWeaponAmmoChangeEvent& event, CEventSink<CWeaponAmmoChangeEvent>::SourceType*) override
    {
        return HandleWeaponAmmoChangeEvent(event);
    }
    using CEventSink<CWeaponLockChangeEvent>::HandleEvent;
    virtual bool HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event) = 0;

    // --- Fire ---
    int32_t FireWeaponGroup(uint32_t index, uint8_t mode);
    int32_t FireWeaponGroupByName(const std::string& name, uint8_t mode);
    int32_t BeginFireWeaponGroup(uint32_t index, uint8_t mode);
    int32_t BeginFireWeaponGroupByName(const std::string& name, uint8_t mode);
    int32_t EndFireWeaponGroup(uint32_t index, uint8_t mode);
    int32_t EndFireWeaponGroupByName(const std::string& name, uint8_t mode);
    // Host mode 1 the current group, 2 every group, 3 the current group and
    // then the next one; each fired with the group mode. 0.
    int32_t FireGroupsInTurn(uint8_t hostMode, uint8_t groupMode);

    // --- Selection ---
    CWeaponsGroup* SelectGroupByName(const std::string& name);
    CWeaponsGroup* SelectNextGroup();
    CWeaponsGroup* SelectPrevGroup();
    CWeaponsGroup* GetCurrentGroup() const
    {
        return mCurrentGroup < mGroups.size() ? mGroups[mCurrentGroup] : nullptr;
    }

    // --- Groups ---
    // Appends; the first group becomes current; the weapons of the first two
    // groups are selected, later ones unselected.
    void AddWeaponGroup(CWeaponsGroup* group);
    const std::vector<CWeaponsGroup*>& GetWeaponGroups() const { return mGroups; }
    CWeaponsGroup* GetWeaponGroup(uint32_t index) const { return index < mGroups.size() ? mGroups[index] : nullptr; }
    // The index of the first group holding the weapon; the group count when
    // none does.
    uint32_t FindGroupIndexOf(const CWeapon* weapon) const;
    void DisableWeaponGroup(uint32_t index);
    void EnableWeaponGroup(uint32_t index, bool reset);
    void DisableAllWeaponGroups();
    void EnableAllWeaponGroups(bool reset);
    bool IsWeaponGroupReady(uint32_t index, uint8_t mode);
    // Every weapon with limited ammunition refilled, with its change.
    void RechargeWeapons();
    // Every weapon firing from the emitter loses it.
    void DetachEmitter(CGameObject* emitter);

private:
    CWeaponsGroup* FindNamed(const std::string& name) const;

    // The AI's triggers ask every frame whether a group is ready: the game
    // clock is kept, not looked up by name each time.
    CNamedObjectCache<CGameClock> mGameClock{"GameClock"};

    size_t mCurrentGroup = 0;
    std::vector<CWeaponsGroup*> mGroups;
    std::map<std::string, CWeaponsGroup*> mNameIndex;
};
