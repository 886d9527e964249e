#pragma once
// Shared set-up of the per-view effects' tests (bolts, surfaces, halos and
// their controllers): the actor tests' database and 3D engine with all the
// program's classes, a resource manager that makes materials and
// textures, the "Random" numbers and a "Renderer" that keeps the image of
// each device texture it is asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collision/ProceduralShapeFixture.h"
#include "core/Random.h"
#include "engine3d/CameraView.h"
#include "engine3d/Texture.h"
#include "support/CollisionFixture.h"
#include "support/RecordingRenderer.h"
#include "weapons/Destructible.h"
#include "weapons/Lightning.h"

class CTextureImageRenderer : public CRecordingRenderer {
public:
    int32_t CreateDeviceTexture(CTexture* texture, uint32_t& bytes) override
    {
        const auto* image = static_cast<const uint32_t*>(texture->pixels);
        const uint32_t count = texture->width * texture->height;
        pixels.assign(image, image + count);
        bytes = count * 4;
        return 0;
    }
    std::vector<uint32_t> pixels;
};

class ViewEffectsFixture : public ProceduralShapeFixture {
protected:
    void SetUp() override
    {
        ProceduralShapeFixture::SetUp();
        ASSERT_EQ(manager->LoadGenerator(CTexTextureGenerator::kClassID, nullptr), 0);
        random = new CRandom(7);
        GetClassManager()->RegisterObject("Random", random);
        GetClassManager()->RegisterObject("Renderer", &renderer);
    }
    void TearDown() override
    {
        ProceduralShapeFixture::TearDown();
        GetClassManager()->UnregisterObject("Renderer");
        GetClassManager()->UnregisterObject("Random");
        delete random;
    }

    CLightning* MakeBolt(const std::string& name = "bolt") { return Create<CLightning>("CLightning", name); }
    // A destructible box of the half extents at the position, with the
    // shield hit points.
    CDestructible* MakeTarget(const std::string& name, const CVector3& position, float shield,
                              float half = 2.0f)
    {
        auto* target = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        auto* node = new CWorldNode;
        node->AddChild(collisionfixture::MakeBoxMeshNode(half, 0));
        target->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        target->SetPosition(position);
        target->SetName(name);
        EXPECT_EQ(db->AddObject(target, nullptr), 0);
        target->SetShieldMaxHitPoints(shield);
        target->SetShieldHitPoints(shield);
        return target;
    }
    // A 90-degree view from the eye looking along +y (rows: x, forward y, up z).
    static CCameraView ViewFrom(const CVector3& eye)
    {
        CCameraView view;
        view.Set(eye, CMatrix3(), 1.5707964f, 1.0f, 100000.0f, 640, 448);
        return view;
    }

    CRandom* random = nullptr;
    CTextureImageRenderer renderer;
};
