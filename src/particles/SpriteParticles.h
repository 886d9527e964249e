#pragma once
// Sprite particles draw every particle as one textured point sprite: the
// whole emitter is one sub-mesh of sprite primitives, vertex i for particle
// i, whose position, colour and size (texture-coordinate set 0) are written
// every frame. The particles' state is kept as separate arrays so the frame
// pass runs over plain floats. The material is the emitter's own; the
// dynamic property "texture" loads its texture.
#include <cstdint>
#include <string>
#include <vector>

#include "particles/FastParticles.h"

class CSpriteParticles : public CAbsFastParticles {
public:
    static constexpr uint32_t kClassID = 16151;
    // Sprites a pool may have: indices are 16-bit.
    static constexpr uint32_t kMaxPoolParticles = 65536;

    CSpriteParticles();

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CAbsFastParticles::IsKindOf(classID);
    }

    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // "texture" loads the texture; no attribute-change notice is sent.
    void OnPropertyChanged(const std::string& name, const CValue& value) override;

    // The nodes and the first rebuild, then a material of the emitter's own.
    int32_t LoadDefaultModel() override;
    void Rebuild() override;
    bool UpdateParticles(float seconds) override;
    void EmitParticle(float secondsBack) override;
    void ResetParticle(uint32_t index) override;
    void BuildGeometry() override;

    // The texture of the material's first layer, by resource name.
    void SetTexture(const std::string& name);
    void SetParticleColor(uint32_t index, uint32_t colour);
    void SetParticleAlpha(uint32_t index, uint32_t alpha);
    // Fully transparent black: the sprite is not seen.
    void KillParticle(uint32_t index);

    uint32_t GetPoolSize() const { return static_cast<uint32_t>(mAge.size()); }
    bool IsAlive(uint32_t index) const { return index < mAlive.size() && mAlive[index] != 0; }
    float GetAge(uint32_t index) const { return mAge[index]; }
    float GetParticleSize() const { return mfParticleSize; }
    bool IsAdditive() const { return mbAdditive; }

private:
    static CStaticNameSet msBuiltinNames;

    // Per particle, one array per quantity.
    SParticleAxes mPos, mVel;
    std::vector<float> mAge;
    std::vector<uint8_t> mAlive;
    float mfParticleSize = 1.0f;
    bool mbAdditive = false;
    bool mbHasPool = false;
};
