#pragma once
// The handling constants of one kind of vehicle, read from a ".flt" text
// file: the flight-model class to create for it and the speeds, turn rates,
// frictions, multipliers, angles and switches of every vehicle controller.
// Flight models hold a counted reference and copy what they use when the
// resource is set. Angles are held in radians (the file gives degrees).
// A resource may hold one reference each to a boost and a brake model,
// further resources of this kind whose values replace a model's own while
// its craft boosts or brakes; unloading gives them back through "ResMgr".
#include <cstdint>
#include <string>

#include "geometry/math/Vector3.h"
#include "motion/MotionUnits.h"
#include "storage/ResourceGenerator.h"

// The settings of a ".flt" file, each named after the key that sets it, at
// the values of a freshly made resource ("deg": held in radians, given in
// degrees by the file). Triples are x, y, z.
struct SFlightSettings {
    std::string className = "CFlightModelPYAICtrl";
    float maxVelocity = 150.0f;
    float minVelocity = 0.0f;
    CVector3 turnRateMaxVelocity{70.0f * kDegreesToRadians, 60.0f * kDegreesToRadians,
                                 60.0f * kDegreesToRadians};  // deg per second
    CVector3 turnRateMinVelocity{70.0f * kDegreesToRadians, 60.0f * kDegreesToRadians,
                                 60.0f * kDegreesToRadians};  // deg per second
    CVector3 turnRateCornerVelocity{84.0f * kDegreesToRadians, 72.0f * kDegreesToRadians,
                                    72.0f * kDegreesToRadians};  // deg per second
    CVector3 turnRateZeroVelocity{70.0f * kDegreesToRadians, 60.0f * kDegreesToRadians,
                                  60.0f * kDegreesToRadians};  // deg per second
    float turnRateMaxVelocitySpeed = 0.0f;  // the fourth value of turnratemaxvelocity
    float turnRateMinVelocitySpeed = 0.0f;  // the fourth value of turnrateminvelocity
    float pushMult = 0.75f;
    float inducedRoll = 0.2f;
    CVector3 cornerSpeedFractions{0.7f, 0.7f, 0.7f};  // no key sets them
    float bankAngle = 7.0f * kDegreesToRadians;
    float bankRate = 10.0f * kDegreesToRadians;
    float bankForce = 27.0f;
    float bankCounterForce = 20.0f;
    float allowedAoaNormalized = 1.0f;  // 0 to 1
    float angularFriction = 4.0f;
    float angularFrictionDown = 10.0f;
    float friction = 1.0f;
    float throttleDownFriction = 1.0f;
    float boostMultiplier = 4.0f / 3.0f;
    float brakeMultiplier = 0.75f;
    float autoLevelRollRate = 360.0f * kDegreesToRadians;   // never negative
    float autoLevelPitchRate = 360.0f * kDegreesToRadians;  // never negative
    bool overTerrain = false;
    bool autoLevel = true;
    float counterRollMultiplier = 1.0f;
    float counterRollSpeed = 90.0f * kDegreesToRadians;  // per second
    float maximumTerrainRoll = 90.0f * kDegreesToRadians;
    float yawRate = 45.0f * kDegreesToRadians;
    float raiseRate = 50.0f;
    float maxInducedRoll = 15.0f * kDegreesToRadians;
    float maxInducedPitch = 15.0f * kDegreesToRadians;
    float inducedRollRate = 15.0f * kDegreesToRadians;
    float inducedPitchRate = 15.0f * kDegreesToRadians;
    float heightTolerance = 0.0f;
    float offsetHeight = 0.0f;
    float offsetVariance = 0.0f;
    float offsetVelocity = 5.0f;
    float allowedUpAngle = 0.0f;    // deg
    float allowedDownAngle = 0.0f;  // deg
    bool useTerrainNormals = true;
    bool expertMode = false;
    float twoJoystickWeight = 0.6f;  // half the file's value
    CVector3 turretData{-180.0f * kDegreesToRadians, 180.0f * kDegreesToRadians, 45.0f * kDegreesToRadians};
    std::string rotationAxis = "z";
    std::string joystickAxis = "x";
    float boatMinPitch = 0.5f * kDegreesToRadians;
    float boatMaxPitch = 20.0f * kDegreesToRadians;
    float boatPitchRate = 12.0f * kDegreesToRadians;
    CVector3 processionAxis{0.1f, 0.0f, 0.9f};
    float processionRate = 45.0f * kDegreesToRadians;
    float rotationRate = 90.0f * kDegreesToRadians;
};

class CFlightModelInfo : public CResource, public SFlightSettings {
public:
    static constexpr uint16_t kResTypeID = 0x0B01;

    // Every setting at its default, no boost or brake model.
    CFlightModelInfo() = default;
    // Unloads (giving the boost and brake models back) first.
    ~CFlightModelInfo() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Puts the maximum velocity, the maximum, corner and zero-speed turn
    // rates, the push multiplier, the induced roll, the corner-speed
    // fractions, the angular and the linear friction back to their defaults
    // and gives the boost and brake models back. Every other setting keeps
    // its value, so a reloaded file that leaves a key out keeps the earlier one.
    void Unload() override;

    // Copies every setting of the source except the allowed angle of attack;
    // the boost and brake models stay.
    void CopySettings(const CFlightModelInfo& source);

    CFlightModelInfo* pBoostModel = nullptr;  // one reference
    CFlightModelInfo* pBrakeModel = nullptr;  // one reference
};

// The resource manager's generator of ".flt" resources ("Flight Model
// Info"). The reader follows "extends" (copying another file's settings) and
// loads the boost and brake models a file names as resources of their own.
class CFlightInfoGenerator : public CStdResGenerator<CFlightModelInfo> {
public:
    static constexpr uint32_t kClassID = 21008;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Flight Model Info"; }
    uint16_t GetResTypeID() const override { return CFlightModelInfo::kResTypeID; }
    const char* GetExtension() const override { return "flt"; }

    // Reads key = value lines, lines ending in CR, CR LF or LF. Lines of the
    // wrong shape, unknown keys and known keys with the wrong number of
    // values (or a value that is no finite number) are skipped without a
    // word. 0; 1 when the file is reached again through a chain of
    // "extends" that started from it (an error line says so).
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
