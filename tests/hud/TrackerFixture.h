#pragma once
// The craft fixture's world (database, engine, collision task, crafts and
// targets) with the engine published as "3DEngine", a resource manager
// ("ResMgr") with what gauges need, models made
// in code, and helpers that place widgets and put world points where the
// camera of panel 0 (at the origin, looking along +y) shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "engine3d/CameraView.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "storage/ResourceManager.h"
#include "support/CraftFixture.h"
#include "support/EngineName.h"
#include "support/GaugeResources.h"

class TrackerFixture : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        RegisterEngineName(engine.get());
        resources = new CResourceManager(0);
        resources->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", resources);
        ASSERT_EQ(AddGaugeResources(*resources), 0);
    }
    void TearDown() override
    {
        CraftFixture::TearDown();
        UnregisterEngineName();
        GetClassManager()->UnregisterObject("ResMgr");
        delete resources;
    }

    // A model resource of one world node whose bound has the radius.
    void AddModel(const std::string& name, float radius)
    {
        auto* root = new CWorldNode;
        root->SetBoundingSphere(0, 0, 0, radius);
        auto* model = new CModel(CModel::kResTypePackedModel);
        model->SetName(name);
        model->SetRoot(root);
        ASSERT_EQ(resources->AddResource(model), 0);
    }

    // A widget of the class with the properties, added to the database and
    // laid out as a page does when it takes it.
    template <class T>
    T* Place(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties = {},
             CGameObject* parent = nullptr)
    {
        auto* widget = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        EXPECT_NE(widget, nullptr);
        widget->SetName(name);
        for (const auto& [key, value] : properties) widget->SetProperty(key, CValue(value));
        EXPECT_EQ(db->AddObject(widget, parent), 0) << name;
        widget->ApplyProperties();
        return widget;
    }

    CCameraView& View() { return engine->GetViewport(0)->view; }

    // The world point at view depth `depth` that panel 0 shows at the
    // screen point (sx, sy).
    CVector3 PointAt(float sx, float sy, float depth)
    {
        const CCameraView& view = View();
        const float t = view.tanHalfFov;
        const float x = (2.0f * sx / static_cast<float>(view.width) - 1.0f) * t * depth;
        const float z = (1.0f - 2.0f * sy / static_cast<float>(view.height)) * t / view.aspect * depth;
        return CVector3(x, depth, z);
    }
    // The view depth at which a radius covers that many pixels.
    float DepthForPixels(float radius, float pixels)
    {
        const CCameraView& view = View();
        return 0.5f * radius * static_cast<float>(view.width) / (view.tanHalfFov * pixels);
    }

    static void ExpectAt(const CSGNode* node, float x, float y)
    {
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->GetLocalPosition()[0], x, 0.05f);
        EXPECT_NEAR(node->GetLocalPosition()[1], y, 0.05f);
    }

    CResourceManager* resources = nullptr;
};
