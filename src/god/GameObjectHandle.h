#pragma once
// A game object held across frames: kept by its Net ID and found again
// through the installed database on each use, so an object destroyed
// meanwhile is simply found gone. A change of the machine ID re-stamps the
// machine byte (the Net ID's top byte) of every object this machine made
// and keeps the serial below it: an object of this machine is found by its
// serial under the machine ID the database has now; another machine's
// object by its whole Net ID.
#include <cstdint>

class CGameObject;

class CGameObjectHandle {
public:
    CGameObjectHandle() = default;
    explicit CGameObjectHandle(const CGameObject* object);

    // The object, or null when it is gone (or there is no database).
    CGameObject* Get() const;
    // The object's Net ID as it stands now; 0 for an empty handle.
    uint32_t GetNetID() const;
    // Whether the handle holds that object.
    bool Refers(const CGameObject* object) const;
    bool IsSet() const { return mNetID != 0; }

private:
    uint32_t mNetID = 0;
    bool mbLocal = false;
};
