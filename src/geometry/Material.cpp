#include "geometry/Material.h"

#include "core/Factory.h"
#include "engine3d/Texture.h"
#include "geometry/GeometryReader.h"
#include "geometry/ResourceRefs.h"

CMaterial::~CMaterial() { ClearTextureLayers(); }

void CMaterial::Unload() {
    ClearTextureLayers();
    mFlags = 0;
    mPasses.clear();
}

bool CMaterial::ReleaseDependencies() {
    for (CTextureLayer& layer : mLayers) GiveBack(layer.texture);
    UpdateRenderSetup();
    return true;
}

void CMaterial::LoadDependencies(CPackage* package) {
    for (CTextureLayer& layer : mLayers) {
        if (layer.texture || layer.name.empty()) continue;
        CResource* found = nullptr;
        if (AcquireNamedResource(layer.name, CTexture::kResType, package, found) == 0)
            layer.texture = static_cast<CTexture*>(found);
    }
    UpdateRenderSetup();
}

void CMaterial::AddLayer(const CTextureLayer& layer) {
    mLayers.push_back(layer);
    HoldResource(layer.texture);
}

void CMaterial::SetLayerTexture(uint32_t i, CTexture* texture) {
    if (i >= mLayers.size()) return;
    CTextureLayer& layer = mLayers[i];
    if (layer.texture == texture) return;
    HoldResource(texture);
    GiveBack(layer.texture);
    layer.texture = texture;
    if (texture) layer.name = texture->GetNameText();
}

void CMaterial::ClearTextureLayers() {
    for (CTextureLayer& layer : mLayers) GiveBack(layer.texture);
    mLayers.clear();
}

int32_t CMaterial::UpdateRenderSetup() {
    mPasses.clear();
    uint8_t blend = kBlendNone;
    if (mFlags & kMaterialAdditive) blend = kBlendAdditive;
    else if (mFlags & kMaterialAlphaAdditive) blend = kBlendAlphaAdditive;
    else if (mFlags & kMaterialAlphaBlended) blend = kBlendAlpha;
    for (const CTextureLayer& layer : mLayers) {
        SRenderPass pass;
        pass.texture = layer.texture;
        pass.blend = layer.kind == kLayerDetail ? uint8_t(kBlendDetail) : blend;
        pass.channel = layer.channel;
        pass.wrapS = layer.wrapS;
        pass.wrapT = layer.wrapT;
        mPasses.push_back(pass);
    }
    if (mPasses.empty()) {
        SRenderPass pass;
        pass.blend = blend;
        mPasses.push_back(pass);
    }
    return 0;
}

int32_t CMaterialGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                         uint8_t) {
    auto* material = dynamic_cast<CMaterial*>(resource);
    if (!material) return kResourceFailed;
    return GeometryReader::ReadMaterialFile(item, *material, package);
}
