#pragma once
// Carries out the visible after-effects of a destruction that the explosion
// manager asks for: explosion models that grow and fade, debris thrown away
// under the simple mover, particle systems at the point of destruction, a
// coloured flash on each player's HUD page that rises and falls. It
// also keeps every live explosion ticking and bounds their number per kind,
// removing the oldest expendable one of a kind at its limit. The game
// subscribes it to the explosions' lifecycle events and to the manager's
// kill announcements; it learns of nothing else. Its records hold Net IDs,
// so an object destroyed behind its back is let go of, never touched.
#include <cstdint>
#include <string>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"
#include "god/GameObjectHandle.h"
#include "god/ObjectStock.h"
#include "geometry/math/Vector3.h"
#include "weapons/ExplosionEvents.h"

class CActor;
class CExplosion;
class CSimpleMoveCtrl;

class CExplosionCtrl : public CController,
                       public CEventSink<CGOBLifecycleEvent>,
                       public CEventSink<CObjectKilledEvent> {
public:
    static constexpr uint32_t kClassID = 16079;
    static constexpr uint32_t kUpdatePriority = 250;
    static constexpr float kDefaultDebrisSpeed = 500.0f;
    static constexpr float kDefaultDebrisRotation = 3.4906585f;  // 200 degrees
    static constexpr float kDefaultDebrisLifetime = 5.0f;
    static constexpr float kDefaultDebrisFadeDelay = 3.0f;
    static constexpr float kDefaultDebrisFadeTime = 2.0f;
    static constexpr uint32_t kDefaultMaxSmokeTrails = 8;

    // One model's growth per axis and its fade, in seconds of its age.
    struct SModelRecord {
        uint32_t netID = 0;
        float fTime = 0.0f;
        float scaleStart[3] = {0.0f, 0.0f, 0.0f};
        float scaleEnd[3] = {0.25f, 0.25f, 0.25f};
        float scaleFrom[3] = {1.0f, 1.0f, 1.0f};
        float scaleTo[3] = {10.0f, 10.0f, 10.0f};
        float fFadeStart = 0.0f;
        float fFadeEnd = 0.25f;
        float fAlphaFrom = 255.0f;
        float fAlphaTo = 0.0f;
    };
    // The live count of one kind since the entry was made, and its limit.
    struct SKindLimit {
        uint8_t kind = 0;
        uint32_t count = 0;
        uint32_t limit = 0;
    };
    // One screen flash: its quad (by handle: a quad that went with its page
    // or craft is let go of), the seconds since it began and its ramp.
    struct SFlashRecord {
        CGameObjectHandle quad;
        int32_t pageID = 0;
        float fElapsed = 0.0f;
        float fRiseStart = 0.0f;
        float fPeak = 0.0f;
        float fEnd = 0.0f;
        uint32_t colour = 0;  // red in the low byte, alpha in the high
    };
    // What a destruction hands to every piece of debris it throws.
    struct SLaunch {
        CVector3 baseVelocity;
        CVector3 acceleration;
        float fSpeed = 0.0f;
        float fRotation = 0.0f;  // radians per second
        float fLifetime = 0.0f;
        float fFadeDelay = 0.0f;
        float fFadeTime = 0.0f;
        std::string smokeClass;       // particle system trailing each part
        uint32_t maxSmokeTrails = 0;  // parts of one destruction that trail smoke
    };

    CExplosionCtrl();
    ~CExplosionCtrl() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }
    uint32_t GetUpdatePriority() override { return kUpdatePriority; }

    // --- What the explosion manager asks for ---
    // A model of the class at the world position, grown and faded by its
    // "explosionfade" and "explosionscalex/y/z" texts.
    void SetExplosionModels(const std::string& className, const CVector3& position);
    // One piece of debris of the class, thrown from the position.
    void SetExplosionDebris(const std::string& className, const CVector3& position);
    // A particle system of the class, left to itself.
    void SetExplosionParticles(const std::string& className, const CVector3& position);

    // A quad of the colour (alpha cleared) on the HUD page of each player
    // craft that has one; its alpha rises to 255 from riseStart to peak
    // seconds and falls to 0 at end, then the quad goes.
    void SetExplosionFlash(uint32_t colour, float riseStart, float peak, float end);

    // Readies, as a mission's load ends, what a big bang takes in play: a
    // stock of models for every class named by the "explosionmodels" of a
    // destructible with "bigbang" (one per such destructible, each dying
    // once, up to kMaxStockedModels), the flash quads of their flashes on
    // the players' HUD pages, and the list their fades and scales are read
    // into. Fills on the calling thread.
    void PrepareForPlay();
    static constexpr size_t kMaxStockedModels = 16;
    // The models still stocked for the class.
    size_t GetStockedModels(const std::string& className) const;

    // --- Explosions kept for reuse ---
    // Readies count explosions of the class (an explosion class whose
    // objects may be made ahead), kept hidden in the database; a finished
    // explosion of the class is kept the same way rather than destroyed,
    // up to kMaxIdleExplosions, so that the hits of a fight reuse them.
    // Fills on the calling thread; nothing for a class that is no
    // explosion or cannot be made ahead.
    void KeepIdleExplosions(const std::string& className, size_t count);
    static constexpr size_t kMaxIdleExplosions = 64;
    static constexpr size_t kKeptNameRoom = 127;
    // A kept explosion of the class, shown again, started anew and counted
    // as of the kind as a new one is as it joins the database; null when
    // none is kept. Its name and place are the taker's to set.
    CExplosion* TakeIdleExplosion(const std::string& className, uint8_t kind);
    // The explosions of the class kept for reuse.
    size_t GetIdleExplosions(const std::string& className) const;

    // --- Limits per kind ---
    void SetKindLimit(uint8_t kind, uint32_t limit);
    // At its limit, the oldest expendable explosion of the kind goes to
    // make room. Always 1: the new explosion is made in any case.
    int32_t ApplyKindLimit(uint8_t kind);
    const SKindLimit* FindKindLimit(uint8_t kind) const;

    // --- Events ---
    bool HandleEvent(CGOBLifecycleEvent& event, CEventSink<CGOBLifecycleEvent>::SourceType* source) override;
    bool HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType* source) override;
    // Explosions are counted and stamped when they join the database and
    // forgotten when they leave it. 1.
    int32_t HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);
    // The killed object's detachable parts fly off as debris; the rest of
    // it goes at the next update. 1.
    int32_t HandleObjectKilledEvent(CObjectKilledEvent& event);

    // Pending removals first (also while the clock stands), then with game
    // time the explosions, the models and the flashes. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Drops the model and flash records; no object is destroyed.
    void Cleanup() override;
    // The same at a mission's end, and the stocks go; the controller stays
    // in the database.
    void ClearMissionState();

    // "debrisspeed", "debrislifetime", "debrisrotation" (degrees),
    // "debrisfadedelay", "debrisfadetime", "maxsmoketrails", then the game
    // object's.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    size_t GetNumExplosions() const { return mExplosions.size(); }
    const std::vector<SModelRecord>& GetModels() const { return mModels; }
    const std::vector<uint32_t>& GetPendingDestroys() const { return mPendingDestroys; }
    const std::vector<SFlashRecord>& GetFlashes() const { return mFlashes; }

private:
    // The property as a float, or the default when it has none.
    static float GetFloatProperty(CPropertySet& properties, const std::string& key, float fallback);
    // Creates an object of the class named by its Net ID at the position,
    // top level; none (and the message) when it is not an actor.
    CActor* CreatePlaced(const std::string& className, const CVector3& position, const char* what);
    // An object of the class from its stock; null when none is stocked.
    CActor* TakeStocked(const std::string& className);
    void ReadLaunch(CGameObject* from, SLaunch& launch);
    // Throws the part; with smoke, an object of the launch's smoke class
    // (when it is a particle system) trails it.
    void LaunchDebris(CActor* actor, const SLaunch& launch, bool smoke);
    void AddSmoke(CActor* actor, const std::string& className);
    static CSimpleMoveCtrl* GetSimpleMover();
    SKindLimit* FindLimit(uint8_t kind);
    void Forget(CExplosion* explosion);
    // Counts and stamps an explosion that joins (or, kept, rejoins) play.
    void Count(CExplosion* explosion);
    // Destroys the explosion with the Net ID, or keeps it for reuse when
    // its class keeps explosions, it hangs on nothing and holds nothing.
    void Finish(CAbsGameObjectDB& database, uint32_t netID);
    void UpdateFlashes(float seconds);

    std::vector<SModelRecord> mModels;
    std::vector<SFlashRecord> mFlashes;
    std::vector<CExplosion*> mExplosions;
    std::vector<uint32_t> mFinished;  // Net IDs, reused every frame
    std::vector<uint32_t> mPendingDestroys;
    std::vector<SKindLimit> mKindLimits;
    // The models made ahead, by class.
    struct SModelStock {
        std::string className;
        CObjectStock objects;
        bool hung = false;  // the class's making hangs its node in the scene
    };
    std::vector<SModelStock> mModelStocks;
    // The explosions kept hidden for reuse, by class.
    struct SIdleExplosions {
        std::string className;
        const CGameObjectClass* pClass = nullptr;
        std::vector<CExplosion*> explosions;
    };
    std::vector<SIdleExplosions> mIdleExplosions;
    float mfDebrisSpeed = kDefaultDebrisSpeed;
    float mfDebrisRotation = kDefaultDebrisRotation;
    float mfDebrisLifetime = kDefaultDebrisLifetime;
    float mfDebrisFadeDelay = kDefaultDebrisFadeDelay;
    float mfDebrisFadeTime = kDefaultDebrisFadeTime;
    uint32_t mMaxSmokeTrails = kDefaultMaxSmokeTrails;
    uint32_t mNameCounter = 0;

    static CStaticNameSet msBuiltinNames;
};
