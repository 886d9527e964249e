#pragma once
// The base of every special power (lightning, shield, reflex, shockwave).
// A power lives in a bundle under a key (its power entry), is fired by the
// craft's power host, updated every frame while it runs, and reports
// through its host's craft. Parameters reach it twice: each class
// variable through ReadParameters (the power keeps what it knows), and
// each power-record value through SetParameter into a parameter set the
// power owns, made on first use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ZOVObject.h"

class CPropertySet;
class CValue;
class CZenthHost;
class CZenthPower;

// One power of a bundle, handed by address to the power's operations.
struct ZenthPowerEntry {
    std::string key;                // lower case, as it came from the bundle's record
    CZenthPower* mpPower = nullptr;  // owned by the bundle
    uint8_t mbActive = 0;           // set while the host runs the power
};

// The activation level a key stands for: "standard" 2, "perfect" 3,
// "failed" 4, any other key 0 (exact compare).
uint8_t GetActivationLevel(const std::string& key);

class CZenthPower : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 16400;

    CZenthPower();
    ~CZenthPower() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // May the power be used now? True.
    virtual bool CanActivate(CZenthHost* host);
    // 0 when fired; anything else is a refusal.
    virtual int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) = 0;
    // Switches the power off; callers ignore the result. 0, nothing done.
    virtual int32_t Deactivate(CZenthHost* host, ZenthPowerEntry* entry);
    // Writes 1 while work is in progress, else 0. 0 (nothing running).
    virtual int32_t QueryActive(uint8_t* active);
    // One frame; false once the power has finished.
    virtual bool Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds) = 0;
    // One class variable (lower-case name); an unknown name is ignored. 0.
    virtual int32_t ReadParameters(const std::string& name, const CValue& value);
    // As the mission's load ends, the host's craft known: what the power's
    // activations would make in play is made now, where it can be. Adds to
    // `room` the entries its activations may put in the glue controller's
    // and the hidden-object manager's lists and the particle systems they
    // may start. Nothing by default.
    struct SRoom {
        size_t glued = 0;
        size_t hidden = 0;
        size_t particleSystems = 0;
    };
    virtual void PrepareForPlay(CZenthHost* host, SRoom& room);
    // Destroys what PrepareForPlay made that is still waiting (a mission's
    // shut-down, while the classes it was made of stand). Nothing by
    // default.
    virtual void ReleaseStocks();

    // Stores the value in the parameter set, made on first use. 0; 100
    // when the set cannot be made (nothing stored).
    int32_t SetParameter(const std::string& name, const CValue& value);
    // Null until the first SetParameter.
    CPropertySet* GetParameters() const { return mpParameters.get(); }

private:
    std::unique_ptr<CPropertySet> mpParameters;
};
