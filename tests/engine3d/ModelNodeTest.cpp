#include <gtest/gtest.h>

#include <vector>

#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/RootNode.h"

namespace {

struct Range {
    float nearDistance, farDistance;
};

TEST(ModelNode, LODDistanceListsShortAndLong) {
    struct Case {
        const char* name;
        std::vector<float> list;
        std::vector<Range> expected; // three levels
    };
    const Case cases[] = {
        {"short list: the rest take [last, far]", {100}, {{0, 100}, {100, 8000}, {100, 8000}}},
        {"exact list", {100, 200, 300}, {{0, 100}, {100, 200}, {200, 300}}},
        {"long list: extra distances unused", {100, 200, 300, 400}, {{0, 100}, {100, 200}, {200, 300}}},
        {"empty list: every level [0, far]", {}, {{0, 8000}, {0, 8000}, {0, 8000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* model = new CModelNode;
        model->AddRef();
        for (int i = 0; i < 3; ++i) model->AddLODChild(new CMeshNode, 5, 6);
        model->SetLODDistances(c.list, false, 8000);
        ASSERT_EQ(model->GetLODs().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(model->GetLODs()[i].nearDistance, c.expected[i].nearDistance) << i;
            EXPECT_EQ(model->GetLODs()[i].farDistance, c.expected[i].farDistance) << i;
        }
        model->Release();
    }
}

TEST(ModelNode, LODDistancesReachNestedModelsOnlyWhenRecursive) {
    auto* root = new CRootNode;
    root->AddRef();
    auto* outer = new CModelNode;
    auto* inner = new CModelNode;
    root->AddChild(outer);
    outer->AddChild(inner);
    outer->AddLODChild(new CMeshNode, 0, 0);
    inner->AddLODChild(new CMeshNode, 0, 0);
    outer->SetLODDistances({50}, false, 900);
    EXPECT_EQ(outer->GetLODs()[0].farDistance, 50.0f);
    EXPECT_EQ(inner->GetLODs()[0].farDistance, 0.0f);
    root->SetLODDistances({70}, false, 900); // a root passes nothing on without the flag
    EXPECT_EQ(outer->GetLODs()[0].farDistance, 50.0f);
    root->SetLODDistances({70}, true, 900);
    EXPECT_EQ(outer->GetLODs()[0].farDistance, 70.0f);
    EXPECT_EQ(inner->GetLODs()[0].farDistance, 70.0f);
    root->Release();
}

TEST(ModelNode, RemoveLODChildUnlinksAndReleases) {
    auto* model = new CModelNode;
    model->AddRef();
    auto* level = new CMeshNode;
    model->AddLODChild(level, 0, 0);
    model->AddLODChild(level, 1, 2); // already a level: ignored
    EXPECT_EQ(model->GetLODs().size(), 1u);
    EXPECT_EQ(level->GetRefCount(), 1);
    level->AddRef();
    EXPECT_TRUE(model->RemoveLODChild(level));
    EXPECT_EQ(level->GetParent(), nullptr);
    EXPECT_EQ(level->GetRefCount(), 1);
    EXPECT_EQ(model->GetMesh(), nullptr);
    EXPECT_FALSE(model->RemoveLODChild(level));
    level->Release();
    model->Release();
}

} // namespace
