#pragma once
// CScriptedParticle places a scripted particle effect in the world: it
// names a particle system script ("script"), owns the particle model that
// runs it, keeps the model's emitter at its own node, and offers the effect
// through properties (the script's property singles among them) and the
// script methods "Play", "Stop" and "Reset". With recording on, property
// writes that arrive before the script are kept and applied once it is
// bound.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Value.h"
#include "particles/ParticleSystem.h"

class CParticleModel;
class CParticleSystemScript;

class CScriptedParticle : public CParticleSystem {
public:
    static constexpr uint32_t kClassID = 16164;
    enum : uint32_t {
        kAutoplay = 0x00000001u,
        kRecordUnknown = 0x20000000u,
        kNodesAttached = 0x40000000u,
    };

    CScriptedParticle();
    // Drops the record and the model, gives the scripts back.
    ~CScriptedParticle() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CParticleSystem::IsKindOf(classID);
    }

    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;

    // The actor's, then the model's node takes the same opacity when the
    // effect lives in world space.
    void SetTransparency(uint32_t opacity, uint8_t flag, bool recursive) override;

    bool Update(float frameMs) override;
    void PrepareView(const CPanelDrawEvent& event) override;
    // Hangs the model's nodes (and its children's) in place.
    void Rebuild() override;

    virtual void SetTrackAttributes() { mulFlags |= kRecordUnknown; }
    virtual void ClearTrackAttributes() { mulFlags &= ~kRecordUnknown; }
    // "holdscript", "script", "autoplay", "count", the model script's
    // property singles when there is a model, then the actor's.
    virtual void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The script methods (nothing without a model).
    void Play();
    void Stop();
    void Reset();

    CParticleModel* GetModel() const { return mpModel; }
    CParticleSystemScript* GetScript() const { return mpScript; }
    uint32_t GetFlags() const { return mulFlags; }
    size_t GetRecordedCount() const { return mRecorded.size(); }

private:
    struct SRecorded {
        std::string name;
        CValue value;
    };
    // The system script of that name with a model script, one reference
    // taken; none otherwise.
    CParticleSystemScript* LoadSystem(const std::string& name);
    void Give(CParticleSystemScript*& script);
    void AttachModel(CParticleModel* model);
    // The index of the model script's property single of that name; -1.
    int32_t PropertySingle(const std::string& name) const;

    std::string mstrHoldScript;
    CParticleSystemScript* mpHoldScript = nullptr;
    std::string mstrScript;
    CParticleSystemScript* mpScript = nullptr;
    CParticleModel* mpModel = nullptr;
    uint32_t mulFlags = kAutoplay;
    std::vector<SRecorded> mRecorded;

    static CStaticNameSet msBuiltinNames;
};
