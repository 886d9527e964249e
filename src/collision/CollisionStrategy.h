#pragma once
// A collision strategy decides, for the object that carries it (the
// holder), what follows a collision: the holder asks it from its own
// collision handling and gets two answers back, whether the holder's own
// handling goes on and whether the collision is to be reported as handled.
// Strategies are made by class name through the class manager and set up
// from name/value properties.
#include <cstdint>
#include <string>

#include "core/ZOVObject.h"

class CActor;
class CGameObject;
class CValue;
struct CCollisionEvent;

// The special power that installed a deflecting strategy: it hears of each
// projectile the strategy deflects off its craft and of each missile the
// strategy makes from one. Declared here so that the strategies need
// nothing of the powers.
class CDeflectionSource {
public:
    virtual ~CDeflectionSource() = default;
    // A projectile was deflected: `friendly` when it and the holder are on
    // the same side, `damage` its damage against the holder.
    virtual void PlayShieldHitSound(uint8_t friendly, float damage) = 0;
    // A missile made from a deflected projectile, before it flies.
    virtual void CopyPropertiesTo(CGameObject* object) = 0;
};

class CCollisionStrategy : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 16165;

    CCollisionStrategy() = default;
    ~CCollisionStrategy() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // Decides for the holder reacting to the event; the result is 0 or the
    // code of what the strategy ran. goOn and notify are always written.
    virtual int32_t HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn, bool& notify) = 0;
    // Takes one setting; the base knows none and ignores it. 0.
    virtual int32_t ReadProperties(const std::string& name, const CValue& value);
};
