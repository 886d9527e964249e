#pragma once
// Particle model scripts ("Particle Model Script", extension "pm"): the
// per-particle program of a particle system. The compiler turns each
// statement into a 16-byte operation record, appended to one of four lists
// (init, initonce, update, updateonce); the records name particle
// variables (one vector per particle), singles (one vector per system) and
// constants (the script's vector literals).
#include <cstdint>
#include <string>
#include <vector>

#include "particles/script/ParticleParser.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

// A four-float vector, the unit of every particle value.
struct alignas(16) SParticleVector {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(SParticleVector) == 16, "particle vectors are 16 bytes");

// Operation codes.
enum : uint32_t {
    kOpSet = 1,
    kOpAdd = 2,
    kOpSub = 3,
    kOpMul = 4,
    kOpDiv = 5,
    kOpRotate = 6,
    kOpVariation = 7,
    kOpNormal = 8,
    kOpCone = 9,
    kOpInherit = 10,
    kOpGlobal = 11,
    kOpTime = 12,
    kOpEmitPos = 13,
    kOpEmitNorm = 14,
    kOpMin = 15,
    kOpMax = 16,
    kOpInteger = 17,
    kOpLast = kOpInteger,
};

// Operation flags: bits 0-3 the component mask.
enum : uint32_t {
    kOpMaskAll = 0x0F,
    kOpDestSingle = 0x10,
    kOpOperandSingle = 0x20,
    kOpOperandConstant = 0x80000000u,
};

// One compiled statement.
struct SParticleOp {
    uint32_t code = 0;
    uint32_t destination = 0;
    int32_t operand = -1;  // -1: none, or not bound
    uint32_t flags = 0;
};
static_assert(sizeof(SParticleOp) == 16, "operation records are 16 bytes");

using CParticleOpList = std::vector<SParticleOp>;

class CParticleModelScript : public CResource {
public:
    static constexpr uint16_t kResTypeID = 1546;

    CParticleModelScript() = default;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Empties every list and table.
    void Unload() override;
    bool IsPurgeable() const override { return true; }

    // Appends every record of source to destination.
    virtual void AppendOps(CParticleOpList& destination, const CParticleOpList& source);

    // Index by name without regard to case, -1 when absent.
    int32_t FindParticleVariable(const std::string& name) const;
    int32_t FindSingle(const std::string& name) const;

    uint32_t GetParticleVarCount() const { return static_cast<uint32_t>(mParticleVarNames.size()); }
    uint32_t GetSingleCount() const { return static_cast<uint32_t>(mSingleNames.size()); }
    uint32_t GetOpCount() const
    {
        return static_cast<uint32_t>(mInitOps.size() + mInitOnceOps.size() + mUpdateOps.size() +
                                     mUpdateOnceOps.size());
    }

    CParticleOpList mInitOps;
    CParticleOpList mInitOnceOps;
    CParticleOpList mUpdateOps;
    CParticleOpList mUpdateOnceOps;
    std::vector<std::string> mParticleVarNames;
    std::vector<std::string> mSingleNames;
    std::vector<SParticleVector> mSingleValues;
    std::vector<bool> mSingleIsProperty;
    std::vector<SParticleVector> mConstants;
};

class CParticleModelScriptGenerator : public CStdResGenerator<CParticleModelScript>, public CParticleParser {
public:
    static constexpr uint32_t kClassID = 16162;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Particle Model Script"; }
    uint16_t GetResTypeID() const override { return CParticleModelScript::kResTypeID; }
    const char* GetExtension() const override { return "pm"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;

    // Sections.
    enum : uint8_t { kSectionInit = 0, kSectionInitOnce = 1, kSectionUpdate = 2, kSectionUpdateOnce = 3 };

    void OnBegin() override;
    void OnEnd() override;
    void OnLineBegin() override { mOp = SParticleOp{0, 0, 0, 0}; }
    void OnLineEnd() override;
    int32_t HandleFirst(const char*& pos) override;
    int32_t HandleSecond(const char*& pos) override;
    int32_t HandleThird(const char*& pos) override;

private:
    bool InOnceSection() const { return mSection == kSectionInitOnce || mSection == kSectionUpdateOnce; }
    uint32_t SingleIndex(const std::string& name);
    uint32_t ParticleVarIndex(const std::string& name);

    CParticleModelScript* mpScript = nullptr;
    CParticleOpList mLists[4];
    SParticleOp mOp;
    uint8_t mSection = kSectionInitOnce;
};

// Reads the whole item into a zero-terminated buffer; 0, 1 (read failure)
// or 100 (no memory).
int32_t ReadParticleScriptText(CStorage& item, std::string& text);
