#pragma once
// A collision strategy that hands collisions with objects of chosen classes
// to the console: each property maps a class name to a procedure or
// command, run as "<procedure> <holder>,<other>" for a collision with an
// object of that class. The script may set the global variables
// "stratnotify" and "stratcontinue" to give the two answers; they are read
// and deleted after a successful run. Collisions with the static world
// (terrain, buildings) and with objects of classes not mapped are left to
// the holder.
#include <cstdint>
#include <map>
#include <string>

#include "collision/CollisionStrategy.h"
#include "core/Value.h"

class CScriptCollisionStrategy : public CCollisionStrategy {
public:
    static constexpr uint32_t kClassID = 16173;

    CScriptCollisionStrategy() = default;
    ~CScriptCollisionStrategy() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CCollisionStrategy::IsKindOf(classID);
    }

    // goOn and notify start true; a mapped collision clears goOn before its
    // command runs, so a failed command answers false and true with the
    // script engine's code.
    int32_t HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn, bool& notify) override;
    // The name, lower-cased, maps to a copy of the value (a later value
    // for the same name replaces it). 0.
    int32_t ReadProperties(const std::string& name, const CValue& value) override;

private:
    std::map<std::string, CValue> mCommands;
};
