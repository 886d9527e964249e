#pragma once
// The particle game objects. CParticleSystem is an actor driven by the
// particle controller: once a frame its Update (false ends it), before each
// panel is drawn its PrepareView, and Rebuild whenever its storage must be
// made again. CAbsParticles is the property-driven emitter under the fast
// particles: a fixed pool filled by an emission clock, with the rules for
// ageing, moving, scaling, spinning and fading a particle shared by every
// kind.
#include <cstdint>
#include <string>

#include "engine3d/PanelDrawEvent.h"
#include "geometry/math/Vector3.h"
#include "core/FastMathInline.h"
#include "core/Utilities.h"
#include "god/Actor.h"

class CAbs3DEngine;
class CMatrix3;
class CResourceManager;
class CSGNode;

// The named services the particle classes keep for all their objects:
// looked up once, again while missing, and forgotten when their name is
// withdrawn from the class manager.
CAbs3DEngine* ParticleEngine();
CResourceManager* ParticleResourceManager();
// The engine's world root, or none without an engine.
CSGNode* ParticleWorldRoot();
// One draw of "Random" turned into [0, 1) (the particle scripts' draw).
float ParticleDrawUnit();

// Colours and axes the particle classes share.
inline constexpr uint32_t kParticleOpaqueWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kParticleOpaqueBlack = 0xFF000000u;
inline constexpr float kParticleUpAxis[3] = {0.0f, 0.0f, 1.0f};
inline constexpr uint16_t kParticleMaterialType = 0x0D01;

class CParticleSystem : public CActor {
public:
    static constexpr uint32_t kClassID = 16045;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // One frame of game milliseconds; false asks the controller to destroy
    // the system.
    virtual bool Update(float frameMs) = 0;
    // Before (and after) each panel is drawn; nothing here.
    virtual void PrepareView(const CPanelDrawEvent& event);
    // Makes the particle storage and geometry again from the properties.
    virtual void Rebuild() = 0;

    // A model node of its own under the engine's world root (in no graph
    // without an engine), then Rebuild. 0.
    int32_t LoadDefaultModel() override;
};

class CAbsParticles : public CParticleSystem {
public:
    static constexpr uint32_t kClassID = 16056;

    CAbsParticles();

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CParticleSystem::IsKindOf(classID);
    }

    // Emission and ageing; see the rules in the source.
    bool Update(float frameMs) override;

    virtual void Pause() { mbPaused = true; }
    // Carries out a rebuild asked for while paused.
    virtual void Resume();
    virtual void SetEmitterVolume(bool ellipsoid, float width, float height, float depth);
    // Ages, moves, scales, spins and fades the live particles; false ends
    // the system.
    virtual bool UpdateParticles(float seconds) = 0;
    // Brings one dead particle to life, back-dated by the seconds given.
    virtual void EmitParticle(float secondsBack) = 0;
    virtual void ApplySelfIllumination() {}
    // Nothing: each kind makes its own nodes.
    int32_t LoadDefaultModel() override { return 0; }

    uint32_t GetNumParticles() const { return mulNumParticles; }
    // Stores the count, then Rebuild.
    void SetNumParticles(uint32_t count);
    void SetGenerateTime(float seconds) { mfGenerateTime = seconds; }
    float GetParticleLifetime() const { return mfParticleLifetime; }
    uint32_t GetLiveCount() const { return mulLiveCount; }
    bool IsPaused() const { return mbPaused; }
    bool IsWorldSpace() const { return mbWorldSpace; }
    const CVector3& GetGravity() const { return mvGravity; }
    float GetElapsed() const { return mfElapsed; }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // --- The rules every kind applies ---
    // A direction in the cone around local +Z at the initial speed (turned
    // into world axes by the node's rotation in world space).
    CVector3 DrawVelocity();
    // A start point in the emitter volume, in local axes.
    CVector3 DrawStartPoint();
    // A new particle's velocity and its start back-dated by the seconds
    // given, both turned and the start moved into world axes in world space.
    void DrawStart(float secondsBack, CVector3& position, CVector3& velocity);
    // Gravity over the seconds, in the axes particles live in.
    CVector3 GravityStep(float seconds);
    // The scale of a particle of that age (0 once scaling starts when the
    // factor is 0 or less).
    float ScaleAt(float age, float scale) const
    {
        if (mfScaleFactor == 1.0f || mfParticleLifetime == 0.0f || !(age > mfScaleDelay)) return scale;
        if (!(mfScaleFactor > 0.0f)) return 0.0f;
        return mfInitialScale * fastmath::Exp(mfLogScaleFactor * (age - mfScaleDelay));
    }
    // The fade of a particle of that age: false when no colour applies;
    // else the alpha 0..255 (below 0, or no number at all, is 0).
    bool FadeAt(float age, uint32_t& alpha) const
    {
        if (mfFadeTime == 0.0f) return false;
        float a = 255.0f;
        if (mbGenerateFade && mfDuration != 0.0f) a = 255.0f * (1.0f - mfElapsed / mfDuration);
        if (age > mfFadeDelay) a *= 1.0f - (age - mfFadeDelay) / mfFadeTime;
        alpha = a > 0.0f ? (a < 255.0f ? static_cast<uint32_t>(a) : 255u) : 0u;
        return true;
    }
    // The colour a particle of that age takes with the alpha: its own, or
    // colour 1 before the fade delay and colour 2 from it on.
    uint32_t ColourAt(float age, uint32_t alpha, uint32_t own) const
    {
        const uint32_t colour = mbUseColors ? (age >= mfFadeDelay ? mColor2 : mColor1) : own;
        return (colour & 0x00FFFFFFu) | (alpha << 24);
    }
    // The orientation about local Y by the angle (identity at 0).
    static void SpinAbout(CMatrix3& rotation, float angle);

protected:
    std::string mstrModel;
    CVector3 mvGravity{0.0f, 0.0f, 0.0f};
    uint32_t mulNumParticles = 1;
    float mfDuration = 0.0f;
    bool mbSelfIlluminating = true;
    uint32_t mulLiveCount = 0;
    float mfGenerateAccum = 0.0f;
    float mfGenerateTime = 0.1f;
    float mfParticleLifetime = 2.0f;
    float mfConeAngle = 0.5235988f;
    bool mbDoubleCone = false;
    float mfInitialSpeed = 100.0f;
    float mfSpinRate = 0.0f;
    float mfWidth = 0.0f;
    float mfHeight = 0.0f;
    float mfDepth = 0.0f;
    bool mbEllipsoid = false;
    float mfScaleDelay = 0.0f;
    float mfScaleFactor = 1.0f;
    float mfLogScaleFactor = 0.0f;
    float mfInitialScale = 1.0f;
    float mfFadeDelay = 0.0f;
    float mfFadeTime = 0.0f;
    bool mbWorldSpace = true;
    bool mbGenerateFade = false;
    float mfElapsed = 0.0f;
    bool mbUseColors = false;
    uint32_t mColor1 = kParticleOpaqueWhite;
    uint32_t mColor2 = kParticleOpaqueBlack;
    bool mbPaused = false;
    bool mbRebuildPending = false;

private:
    static CStaticNameSet msBuiltinNames;
};
