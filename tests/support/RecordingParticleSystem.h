#pragma once
// A particle system for the controller's tests: Update answers what the
// test set (false from a given frame on) and counts its calls; PrepareView
// records each notice's panel and view. EnlistRecordingParticleSystem
// registers its class under CParticleSystem (call it before
// RegisterStaticClasses), so the database takes its objects.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/Factory.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "particles/ParticleSystem.h"

class CRecordingParticleSystem : public CParticleSystem {
public:
    static constexpr uint32_t kClassID = 99145;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CParticleSystem::IsKindOf(classID); }

    bool Update(float frameMs) override
    {
        ++updates;
        lastMs = frameMs;
        return updates < endAtUpdate;
    }
    void PrepareView(const CPanelDrawEvent& event) override { views.emplace_back(event.panel, event.view); }
    void Rebuild() override { ++rebuilds; }

    uint32_t endAtUpdate = UINT32_MAX;  // Update answers false from this call on
    uint32_t updates = 0;
    uint32_t rebuilds = 0;
    float lastMs = 0.0f;
    std::vector<std::pair<uint32_t, const CCameraView*>> views;
};

inline void EnlistRecordingParticleSystem()
{
    static CStdGameObjectClass<CRecordingParticleSystem, CRecordingParticleSystem::kClassID, CParticleSystem>
        recordingClass("CRecordingParticleSystem", "CParticleSystem");
    static CGameObjectClassLink recordingLink(CParticleSystem::kClassID, CRecordingParticleSystem::kClassID);
    static CFactoryCategoryTag recordingTag(recordingClass, "GOBClass");
}
