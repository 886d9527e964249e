#pragma once
// CTractorBeam seizes crafts. It is a simple AI actor: while it holds no
// craft it sweeps about one of its own axes; every frame it catches the
// crafts of the craft manager that lie within its range and inside the cone
// of its emitter (up to a maximum), then holds each where it was caught or
// draws it in towards the emitter. Every catch and every release is sent to
// the beam's sinks as a CTractorBeamEvent.
//
// The emitter is the first CEmitter among the beam's descendants (children
// before their parent, other beams' subtrees skipped); the cone's axis is
// the forward direction of the emitter's parent. A craft leaves the beam
// only by being destroyed (silently), by ResetState or by the beam's
// destruction (both with a released event). Held-craft records are kept
// for the beam's life and reused.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventSource.h"
#include "craft/SimpleAI.h"
#include "geometry/math/Vector3.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CCraft;
class CCraftManager;
class CEmitter;
class CTractorBeam;

struct CTractorBeamEvent {
    enum : uint8_t { kCaught = 0, kReleased = 1 };
    CTractorBeam* pTractorBeam = nullptr;
    CCraft* pCraft = nullptr;
    uint8_t ucKind = kCaught;
};

using CTractorBeamSink = CEventSink<CTractorBeamEvent>;
using CTractorBeamSource = CEventSource<CTractorBeamSink, CTractorBeamEvent>;

class CTractorBeam : public CSimpleAI, public CGOBLifecycleSink, public CTractorBeamSource {
public:
    static constexpr uint32_t kClassID = 16181;
    enum : uint8_t { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

    // Collider and collidee without terrain; follows the crafts' lifecycle
    // at the database.
    CTractorBeam();
    // Releases every craft (the sinks hear it), then leaves the database's
    // lifecycle events.
    ~CTractorBeam() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSimpleAI::IsKindOf(classID); }

    using CActor::AddSink;
    using CTractorBeamSource::AddSink;
    using CActor::RemoveSink;
    using CTractorBeamSource::RemoveSink;
    using CActor::SendEvent;
    using CTractorBeamSource::SendEvent;
    CTractorBeamSource& GetTractorBeamSource() { return *this; }

    // The simple AI's listing, then the emitter is found.
    void OnAddedToDatabase() override;
    // Every craft released, then the simple AI disabled.
    void ResetState() override;
    // One frame: sweep (nothing held), catch, hold or pull. 0. A beam
    // without an emitter sweeps only, and says so once, on its first frame:
    // its model (its class's, or "geometry") holds none.
    int32_t Update(float seconds) override;

    // A destroyed craft frees its record without an event. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);

    void CatchCraft(CCraft* craft);
    // Nothing for an index without a held craft.
    void ReleaseCraftAt(uint32_t index);
    void ReleaseAllCrafts();
    bool IsCaught(const CCraft* craft) const;
    // The first emitter in the object's subtree, children first, other
    // beams' subtrees skipped; null when there is none.
    static CEmitter* FindEmitter(CGameObject* object);

    CEmitter* GetEmitter() const { return mpEmitter; }
    uint32_t GetCaughtCount() const { return mCaughtCount; }
    // The craft of record i; null for a free record or none.
    CCraft* GetCaughtCraft(uint32_t index) const;
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(mHeld.size()); }
    float GetSweepAngle() const { return mfSweepAngle; }

    // --- Properties ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The beam's twelve names, then the actor's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The craft manager ("CraftMgr"); null without one.
    static CCraftManager* GetCraftManager();

private:
    struct SHeldCraft {
        CCraft* pCraft = nullptr;
        CVector3 position;
    };
    void Sweep(float seconds);
    void HoldOrPull(float seconds);
    // Whether the craft passes the flag, side, player and record tests.
    bool IsCandidate(CCraft* craft, CAbsGameObjectDB* database) const;

    float mfRange = 30.0f;
    float mfConeAngle = 45.0f;
    float mfConeCosine = 0.0f;
    float mfRotationSpeed = 0.0f;
    uint32_t mCaughtCount = 0;
    uint32_t mMaxCaught = 7;
    bool mbTractorCraftIn = true;
    float mfTractorInRate = 10.0f;
    float mfMinTractorInDistance = 30.0f;
    bool mbCatchAllies = false;
    bool mbCatchPlayerOnly = false;
    bool mbCatchLargeCraft = false;
    float mfMaxRotation = -0.0174533f;
    float mfSweepAngle = 0.0f;
    std::vector<std::unique_ptr<SHeldCraft>> mHeld;
    uint8_t mRotationAxis = kAxisZ;
    CEmitter* mpEmitter = nullptr;
    bool mbToldNoEmitter = false;
    // The database whose crafts' lifecycle events this beam hears.
    CAbsGameObjectDB* mpSinkDatabase = nullptr;

    static CStaticNameSet msBuiltinNames;
};
