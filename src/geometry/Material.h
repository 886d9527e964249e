#pragma once
// Materials: flags (lighting, culling, blending, fog, depth test) and an
// ordered list of texture layers, from which UpdateRenderSetup builds the
// render passes that a renderer reads (one per layer, or one untextured
// pass). A material is a resource ("Materials", "mtl"): read from a file, or
// made empty with CResourceManager::CreateResource and filled in code. Its
// layers hold one reference on their textures, given back through "ResMgr";
// the textures are the material's dependencies.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CTexture;

// Material flags.
enum : uint32_t {
    kMaterialUnlit = 0x0001,
    kMaterialTwoSided = 0x0002,
    kMaterialNoDepthTest = 0x0020,
    kMaterialAdditive = 0x0100,
    kMaterialAlphaBlended = 0x0200,
    kMaterialAlphaAdditive = 0x0400,
    kMaterialFogged = 0x1000,
    kMaterialBlends = kMaterialAdditive | kMaterialAlphaBlended | kMaterialAlphaAdditive,
};

// Layer kinds: 0 and 2 (and any other) are base layers; 11 is a detail
// layer drawn as a second, modulating pass.
enum : uint8_t { kLayerBase = 0, kLayerBase2 = 2, kLayerDetail = 11 };

struct CTextureLayer {
    CTexture* texture = nullptr; // one reference, held by the material
    std::string name;            // the texture's resource name
    uint8_t kind = 0;
    uint8_t channel = 0;         // texture-coordinate set
    uint8_t wrapS = 1;           // 0 repeat, 1 clamp
    uint8_t wrapT = 1;
};

// Blend modes of a pass.
enum : uint8_t {
    kBlendNone = 0,
    kBlendAdditive = 1,       // one / one
    kBlendAlphaAdditive = 2,  // src-alpha / one
    kBlendAlpha = 3,          // src-alpha / one-minus-src-alpha
    kBlendDetail = 4,         // dst-colour / src-colour (detail layers)
};

struct SRenderPass {
    const CTexture* texture = nullptr; // none: untextured
    uint8_t blend = kBlendNone;
    uint8_t channel = 0;
    uint8_t wrapS = 1;
    uint8_t wrapT = 1;
};

class CMaterial : public CResource {
public:
    static constexpr uint16_t kResType = 0x0D01;

    CMaterial() = default;
    ~CMaterial() override;

    uint16_t GetResTypeID() const override { return kResType; }
    // Flags 0, no layers (textures given back), no passes.
    void Unload() override;
    // Gives back every texture (keeping the layers' names); true.
    bool ReleaseDependencies() override;
    // Acquires again, by name, the texture of every layer that has none.
    void LoadDependencies(CPackage* package) override;

    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    void SetUnlit(bool on) { Set(kMaterialUnlit, on); }
    void SetTwoSided(bool on) { Set(kMaterialTwoSided, on); }
    void SetAdditive(bool on) { Set(kMaterialAdditive, on); }
    void SetAlphaAdditive(bool on) { Set(kMaterialAlphaAdditive, on); }
    void SetAlphaBlended(bool on) { Set(kMaterialAlphaBlended, on); }
    void SetFogged(bool on) { Set(kMaterialFogged, on); }
    void SetDepthTested(bool on) { Set(kMaterialNoDepthTest, !on); }
    static void SetUnlit(CMaterial* m, bool on) { if (m) m->SetUnlit(on); }
    static void SetTwoSided(CMaterial* m, bool on) { if (m) m->SetTwoSided(on); }
    static void SetAdditive(CMaterial* m, bool on) { if (m) m->SetAdditive(on); }
    static void SetAlphaAdditive(CMaterial* m, bool on) { if (m) m->SetAlphaAdditive(on); }
    static void SetAlphaBlended(CMaterial* m, bool on) { if (m) m->SetAlphaBlended(on); }
    static void SetFogged(CMaterial* m, bool on) { if (m) m->SetFogged(on); }
    static void SetDepthTested(CMaterial* m, bool on) { if (m) m->SetDepthTested(on); }
    bool IsAdditive() const { return (mFlags & kMaterialAdditive) != 0; }
    // Additive, alpha-additive or alpha-blended: drawn far to near.
    bool Blends() const { return (mFlags & kMaterialBlends) != 0; }

    uint32_t GetNumLayers() const { return static_cast<uint32_t>(mLayers.size()); }
    // None when out of range.
    const CTextureLayer* GetLayer(uint32_t i) const { return i < mLayers.size() ? &mLayers[i] : nullptr; }
    // Appends a copy; the material takes its own reference on the texture.
    void AddLayer(const CTextureLayer& layer);
    // Gives the old texture back, references the new one (its name too).
    void SetLayerTexture(uint32_t i, CTexture* texture);
    // Gives back every texture and drops the layers.
    void ClearTextureLayers();

    // Rebuilds the render passes from the flags and layers; 0.
    int32_t UpdateRenderSetup();
    const std::vector<SRenderPass>& GetRenderPasses() const { return mPasses; }

private:
    void Set(uint32_t bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }

    uint32_t mFlags = 0;
    std::vector<CTextureLayer> mLayers;
    std::vector<SRenderPass> mPasses;
};

class CVrmlNode;

class CMaterialGenerator : public CStdResGenerator<CMaterial> {
public:
    static constexpr uint32_t kClassID = 15014;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Materials"; }
    uint16_t GetResTypeID() const override { return CMaterial::kResType; }
    const char* GetExtension() const override { return "mtl"; }

    // A refused file logs "<file>: <reason>" at level 6 and answers 1.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
