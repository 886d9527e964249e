#pragma once
// Particle system scripts ("Particle System Script", extension "ps"): one
// keyword and its value per line. A system names its model script and says
// how many particles it has, how they are emitted and how they are drawn,
// optionally with an animation, a child system emitted from each particle
// and a globals system whose singles "global" operations read.
#include <cstdint>
#include <string>
#include <vector>

#include "particles/script/ParticleParser.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CParticleAnimation;
class CParticleModel;
class CParticleModelScript;
class CTexture;

// Primitives of a system.
enum : uint8_t { kParticleQuads = 0, kParticleLines = 1, kParticleSprites = 3 };

// System flags.
enum : uint32_t {
    kSystemVisible = 1,
    kSystemAdditive = 2,
    kSystemLoop = 4,
    kSystemTop = 8,
};

class CParticleSystemScript : public CResource {
public:
    static constexpr uint16_t kResTypeID = 1547;

    CParticleSystemScript() = default;
    // Gives back what the script names and deletes its globals model.
    ~CParticleSystemScript() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Releases the named resources (through "ResMgr"), deletes the globals
    // model, and sets count, flags, min, max and frequency to 0 and life to
    // 1; primitive, radius and timeout stay.
    void Unload() override;
    bool IsPurgeable() const override { return true; }

    CParticleModelScript* mpModel = nullptr;
    CParticleSystemScript* mpChild = nullptr;
    CParticleSystemScript* mpGlobals = nullptr;
    CParticleModel* mpGlobalsModel = nullptr;  // owned
    CParticleAnimation* mpAnimation = nullptr;
    CTexture* mpTexture = nullptr;
    uint32_t mulCount = 0;
    float mfMin = 0.0f;
    float mfMax = 0.0f;
    float mfFrequency = 0.0f;
    float mfLife = 0.0f;
    uint8_t mbyPrimitive = kParticleSprites;
    float mfRadius = 10.0f;
    float mfTimeout = 10.0f;
    uint32_t mulFlags = kSystemVisible;
};

class CParticleSystemScriptGenerator : public CStdResGenerator<CParticleSystemScript>, public CParticleParser {
public:
    static constexpr uint32_t kClassID = 16163;
    // Limits of a system: 16-bit vertex indices, and particle storage.
    static constexpr uint64_t kMaxVertices = 65536;
    static constexpr uint64_t kMaxStorageBytes = 16u * 1024u * 1024u;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Particle System Script"; }
    uint16_t GetResTypeID() const override { return CParticleSystemScript::kResTypeID; }
    const char* GetExtension() const override { return "ps"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;

    int32_t HandleFirst(const char*& pos) override;

    // Whether a system of the script may have that many particles: its
    // vertices within 16-bit indices, its storage within the limit.
    static bool CountFits(const CParticleSystemScript& system, uint64_t count);

    // Bytes of a system and its chain of children, for the statistics.
    static uint32_t TotalSystemSize(const CParticleSystemScript* system);

private:
    // Loads the named resource through "ResMgr" as T; none when it cannot.
    template <class T>
    T* Load(const std::string& name);
    // True (after the message) when the name leads back to a system being
    // read by this generator or one it runs inside.
    bool ComesBack(const std::string& name);

    CParticleSystemScript* mpSystem = nullptr;
    // The names of the systems being read, outermost first.
    std::vector<std::string> mReading;
};
