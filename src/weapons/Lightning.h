#pragma once
// One electric bolt: a ribbon of vertex pairs between a source and a target
// that is redrawn as a new random zigzag now and then, flashes overdriven
// and fades out over the flash duration, and is turned to face each
// viewport's camera just before that viewport is drawn. Ends of the bolt on
// destructible objects follow the objects; a shielded object is struck on a
// shell round its box. The flagged bolt of a volley tells its sinks how
// bright its flash was for each viewer (the HUD's flash). The lightning
// controller pools the bolts, advances them (GenerateBolt) and hands them
// every panel draw (HandlePanelDraw). The ribbon draws with one material
// and glow texture shared by every bolt ("_lightningmaterial",
// "_lightningtexture"), made on the first build through "ResMgr".
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "engine3d/PanelDrawEvent.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/AbsGameObjectDB.h"
#include "god/AbsMeshObject.h"

class CDestructible;
class CLightning;
class CMaterial;
class CRandom;
class CRenderer;
class CResourceManager;

struct CLightningEvent {
    CLightning* pLightning = nullptr;
    // The first word of the panel-draw event: the viewport that saw it.
    uint32_t viewport = 0;
    // 0..1 for the viewport's camera.
    float intensity = 0.0f;
    // 0 from a bolt; receivers ignore events in which it is set.
    uint8_t flag = 0;
};
using CLightningSink = CEventSink<CLightningEvent>;
using CLightningSource = CEventSource<CEventSink<CLightningEvent>, CLightningEvent>;

class CLightning : public CAbsMeshObject, public CGOBLifecycleSink, public CLightningSource {
public:
    static constexpr uint32_t kClassID = 16154;
    static constexpr const char* kMaterialName = "_lightningmaterial";
    static constexpr const char* kTextureName = "_lightningtexture";
    static constexpr uint32_t kGlowWidth = 32;
    static constexpr uint32_t kGlowHeight = 16;
    static constexpr int16_t kMaxResolution = 256;
    // Red 255, green 128, blue 255, alpha 255.
    static constexpr uint32_t kDefaultColour = 0xFFFF80FFu;

    CLightning();
    ~CLightning() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsMeshObject::IsKindOf(classID); }

    // Watches the destructibles (so that a destroyed end ends the bolt),
    // builds the ribbon and steps it once by a hair.
    void RebuildMesh() override;
    // The ribbon at rest: 2 x resolution vertices, the triangle strip as a
    // list, the shared material on sub-mesh 0.
    void BuildMesh();
    // One step of game time: false once the life is over. Ages, fades the
    // flash, and when the flash is over draws a new bolt with the chance of
    // the frequency. A hidden or disabled bolt, or a step of 0, does nothing.
    bool GenerateBolt(float dt);
    // Turns the ribbon to the view's camera and may raise the flash event.
    // Nothing for an after-draw phase, a faded flash, a hidden or disabled
    // bolt or one outside the view's frustum. True.
    bool HandlePanelDraw(CPanelDrawEvent& event, CPanelDrawSource* source);
    // A destroyed source or target is forgotten and ends the bolt at its
    // next step. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // Refusals answer 2: see the property table in Lightning.cpp. Numbers
    // that are not finite are refused too.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The glow image for the present class-wide radii: every row the same
    // profile across the ribbon, all four channels equal.
    static void FillGlowImage(uint32_t (&pixels)[kGlowWidth * kGlowHeight]);
    static float GetRadius(int which) { return msRadii[which - 1]; }

    // --- What the lightning power sets directly ---
    // An end object is kept only while the bolt hears of its destruction.
    void SetSourceObject(CDestructible* object);
    void SetTargetObject(CDestructible* object);
    // An offset from the object when source and target are one object.
    void SetSourcePoint(const CVector3& point) { mSourcePoint = point; }
    void SetTargetPoint(const CVector3& point) { mTargetPoint = point; }
    void SetLifeMs(float ms) { mfLife = ms; }
    // 1..256 (others are ignored); the power rebuilds the mesh after it.
    void SetResolution(int16_t resolution);
    void SetVariance(float variance) { mfVariance = variance; }
    void SetFrequency(float frequency) { mfFrequency = frequency; }
    void SetOverdrive(float overdrive) { mfOverdrive = overdrive; }
    void SetScaleFactor(float factor) { mfScaleFactor = factor; }
    void SetColour(uint32_t colour) { mColour = colour; }
    void SetSourceVariance(float variance) { mfSourceVariance = variance; }
    void SetTargetVariance(float variance) { mfTargetVariance = variance; }
    void SetFlashDuration(float ms) { mfFlashDuration = ms; }
    void SetRaisesFlashEvents(bool on) { mbRaisesFlashEvents = on; }

    CDestructible* GetSourceObject() const { return mpSourceObject; }
    CDestructible* GetTargetObject() const { return mpTargetObject; }
    const CVector3& GetSourcePoint() const { return mSourcePoint; }
    const CVector3& GetTargetPoint() const { return mTargetPoint; }
    const CVector3& GetStartPoint() const { return mStartPoint; }
    const CVector3& GetEndPoint() const { return mEndPoint; }
    int16_t GetResolution() const { return mResolution; }
    float GetLifeMs() const { return mfLife; }
    float GetFlashCountdown() const { return mfFlashCountdown; }
    float GetFlashDuration() const { return mfFlashDuration; }
    float GetHalfWidth() const { return mfHalfWidth; }
    float GetFrequency() const { return mfFrequency; }
    uint32_t GetColour() const { return mColour; }
    bool RaisesFlashEvents() const { return mbRaisesFlashEvents; }
    const CMatrix3& GetLocalMatrix() const { return mLocalMatrix; }
    bool IsWatchingDestructibles() const { return mRedirector.GetDatabase() != nullptr; }

private:
    // True when the lifecycle events of destructibles reach this bolt.
    bool WatchDestructibles();
    void LeaveRegistration();
    // Where a bolt meets the object at `from`, heading for `to`: its shell
    // when it is shielded, else the point itself.
    static CVector3 EndOn(CDestructible* object, const CVector3& from, const CVector3& to);
    void Recolour();
    float Draw();
    float SignedDraw() { return 2.0f * Draw() - 1.0f; }
    // The shared material with one reference for the caller; none without
    // "ResMgr".
    CMaterial* AcquireMaterial();
    void MakeGlowTexture(CResourceManager& manager, CMaterial& material);

    CVector3 mTargetPoint{10.0f, 0.0f, 0.0f};
    CVector3 mSourcePoint{0.0f, 0.0f, 0.0f};
    CDestructible* mpTargetObject = nullptr;
    CDestructible* mpSourceObject = nullptr;
    int16_t mResolution = 64;
    float mfVariance = 0.5f;
    float mfFrequency = 0.5f;
    uint32_t mColour = kDefaultColour;
    float mfHalfWidth = 1.0f;
    float mfScaleFactor = 0.01f;
    float mfOverdrive = 1.25f;
    float mfSourceVariance = 0.0f;
    float mfTargetVariance = 0.0f;
    float mfFlashDuration = 50.0f;
    float mfLife = 1000.0f;
    CVector3 mEndPoint{10.0f, 0.0f, 0.0f};
    CVector3 mStartPoint{0.0f, 0.0f, 0.0f};
    float mfFlashCountdown = 50.0f;
    CMatrix3 mLocalMatrix;
    float mfBendAngle = 0.0f;
    CVector3 mLastVertex{0.0f, 64.0f, 0.0f};
    bool mbRaisesFlashEvents = true;
    // Drawn anew and not stepped since: the frame of a new flash.
    bool mbFresh = false;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;

    static inline float msRadii[3] = {0.1f, 0.5f, 2.0f};
    static CStaticNameSet msBuiltinNames;
    static inline CNamedObjectCache<CRandom> msRandom{"Random"};
    static inline CNamedObjectCache<CResourceManager> msResources{"ResMgr"};
    static inline CNamedObjectCache<CRenderer> msRenderer{"Renderer"};
};
