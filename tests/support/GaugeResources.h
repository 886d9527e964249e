#pragma once
// What a resource manager needs before gauges can be made: the material
// generator (each gauge makes its own material) and the texture a new
// gauge asks for, a solid white 2 x 2.
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "hud/AbsGauge.h"
#include "storage/ResourceManager.h"

// 0, or the first failing step's result.
inline int32_t AddGaugeResources(CResourceManager& resources)
{
    if (const int32_t result = resources.LoadGenerator(CMaterialGenerator::kClassID, nullptr)) return result;
    auto* texture = new CTexture;
    texture->Allocate(2, 2, 32);
    auto* pixels = static_cast<uint32_t*>(texture->pixels);
    for (int i = 0; i < 4; ++i) pixels[i] = 0xFFFFFFFFu;
    texture->SetName(CAbsGauge::kDefaultTexture);
    return resources.AddResource(texture);
}
