#pragma once
// A short-lived actor at an impact or a destroyed object: it lives for a set
// time, fades out after a delay and may grow along each axis while it
// lives. Instances are script objects of classes bound to it; the explosion
// controller counts them by kind, stamps their start time, updates them
// every frame and removes them when Update answers false.
#include <cstdint>
#include <string>

#include "god/Actor.h"
#include "weapons/ExplosionEvents.h"

class CExplosion : public CActor {
public:
    static constexpr uint32_t kClassID = 16075;
    static constexpr float kDefaultDuration = 5.0f;

    CExplosion();
    ~CExplosion() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // Advances the explosion by the game milliseconds of the frame: ages,
    // fades and grows it. False once it has outlived its duration. A hidden
    // explosion does not age.
    virtual bool Update(float ms);

    // Back to the start of its life, as made: no age, opaque, at its
    // first size (for an explosion kept to be used again).
    void Restart();

    void SetExplosionKind(uint8_t kind) { mKind = kind; }
    uint8_t GetExplosionKind() const { return mKind; }
    // Game time at which the explosion controller counted it; the oldest
    // goes first when a kind is over its limit.
    void SetStartTime(float time) { mfStartTime = time; }
    float GetStartTime() const { return mfStartTime; }
    bool IsExpendable() const { return mbExpendable; }
    float GetAge() const { return mfAge; }

    // "duration", "fadedelay", "fadetime", "xexpansion", "yexpansion",
    // "zexpansion" (stored as logarithms; an expansion that has none reads
    // as no value), "recursivescale", "expendable"; then the actor's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

private:
    float mfDuration = kDefaultDuration;  // 0: no limit
    float mfAge = 0.0f;
    float mfFadeDelay = 0.0f;
    float mfFadeTime = 0.0f;  // 0: no fade
    // Natural logarithms of the growth factors per second along x, y, z.
    float mafLogExpansion[3] = {0.0f, 0.0f, 0.0f};
    bool mbRecursiveScale = false;
    float mfStartTime = 0.0f;
    bool mbExpendable = true;
    uint8_t mKind = EXPLOSION_DEFAULT;

    static CStaticNameSet msBuiltinNames;
};
