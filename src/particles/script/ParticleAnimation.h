#pragma once
// Particle animations ("Particle Animation", extension "pa"): key frames
// over time for named values, one track per name. "time = t" sets the time
// of the keys that follow; "name[.selector] = vector" adds a key. Tracks are
// known by the hash of their name (h = 5h + c over the characters as
// signed bytes), the same hash the animation player matches properties by.
#include <cstdint>
#include <string>
#include <vector>

#include "particles/script/ParticleParser.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

struct SParticleKey {
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float time = 0.0f;
    uint32_t mask = 0;  // recorded, not applied by the player
};

struct SParticleTrack {
    uint32_t hash = 0;
    std::vector<SParticleKey> keys;  // ascending time
};

// h = h * 5 + c over the characters (signed bytes), 32-bit.
uint32_t ParticleNameHash(const std::string& name);

class CParticleAnimation : public CResource {
public:
    static constexpr uint16_t kResTypeID = 1548;

    CParticleAnimation() = default;
    ~CParticleAnimation() override { Unload(); }

    uint16_t GetResTypeID() const override { return kResTypeID; }
    void Unload() override;
    bool IsPurgeable() const override { return true; }

    std::vector<SParticleTrack*> mTracks;  // owned
};

class CParticleAnimationGenerator : public CStdResGenerator<CParticleAnimation>, public CParticleParser {
public:
    static constexpr uint32_t kClassID = 16175;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Particle Animation"; }
    uint16_t GetResTypeID() const override { return CParticleAnimation::kResTypeID; }
    const char* GetExtension() const override { return "pa"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;

    void OnBegin() override { mTime = 0.0f; }
    void OnLineBegin() override
    {
        mKey = SParticleKey();
        mHash = 0;
    }
    void OnLineEnd() override;
    void OnEnd() override;
    int32_t HandleFirst(const char*& pos) override;
    int32_t HandleSecond(const char*& pos) override;
    int32_t HandleThird(const char*& pos) override;

private:
    CParticleAnimation* mpAnimation = nullptr;
    float mTime = 0.0f;
    uint32_t mHash = 0;
    SParticleKey mKey;
};
