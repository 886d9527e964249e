#pragma once
// The page fixture with materials and two solid textures, "default.tga"
// (what a new gauge asks for) and "other.tga", and helpers that make gauges
// by class and read their sub-meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "hud/AbsGauge.h"
#include "hud/HudFixture.h"

class GaugeFixture : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        ASSERT_EQ(resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
        defaultTexture = AddTexture(CAbsGauge::kDefaultTexture, 0xFFFFFFFFu);
        otherTexture = AddTexture("other.tga", 0xFF00FF00u);
    }

    // A resource texture of one colour, 2 x 2 pixels.
    CTexture* AddTexture(const std::string& name, uint32_t colour) {
        auto* texture = new CTexture;
        texture->Allocate(2, 2, 32);
        texture->SetName(name);
        auto* pixels = static_cast<uint32_t*>(texture->pixels);
        std::fill(pixels, pixels + 4, colour);
        EXPECT_EQ(resources->AddResource(texture), 0);
        return texture;
    }

    // A gauge of the class, named and owned by the database.
    template <class T>
    T* Make() {
        auto* gauge = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        EXPECT_NE(gauge, nullptr);
        if (!gauge) return nullptr;
        gauge->SetName("gauge" + std::to_string(++made));
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(gauge, nullptr), 0);
        return gauge;
    }

    static const float* Position(const CAbsGauge& gauge, uint32_t vertex) {
        return gauge.GetSubMesh()->GetVertexPosition(vertex);
    }
    static const float* TexCoord(const CAbsGauge& gauge, uint32_t vertex) {
        return gauge.GetSubMesh()->GetTexCoords(0) + 2 * vertex;
    }
    static const CMaterial* Material(const CAbsGauge& gauge) { return gauge.GetSubMesh()->GetMaterial(); }
    static const CTexture* LayerTexture(const CAbsGauge& gauge) {
        const CMaterial* material = Material(gauge);
        return material && material->GetNumLayers() ? material->GetLayer(0)->texture : nullptr;
    }

    CTexture* defaultTexture = nullptr;
    CTexture* otherTexture = nullptr;
    int made = 0;
};
