#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/PropertySet.h"
#include "engine3d/CameraNode.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/RootNode.h"
#include "engine3d/WorldNode.h"

namespace {

constexpr float kQuarter = 1.5707964f;

std::vector<std::string> g_deleted;

// A world node that records its destruction by name.
class CTrackedNode : public CWorldNode {
public:
    explicit CTrackedNode(const char* name) { SetName(name); }
    ~CTrackedNode() override { g_deleted.push_back(GetName()); }
};

class CTrackedMeshNode : public CMeshNode {
public:
    explicit CTrackedMeshNode(const char* name) { SetName(name); }
    ~CTrackedMeshNode() override { g_deleted.push_back(GetName()); }
};

bool Deleted(const std::string& name) {
    return std::find(g_deleted.begin(), g_deleted.end(), name) != g_deleted.end();
}

CMatrix3 Rotation(const CVector3& axis, float angle) {
    CMatrix3 m;
    CMatrix3::SetAxisAngle(m, axis, angle);
    return m;
}

void ExpectVec(const float* v, const CVector3& e, float tol = 1e-5f) {
    EXPECT_NEAR(v[0], e.x, tol);
    EXPECT_NEAR(v[1], e.y, tol);
    EXPECT_NEAR(v[2], e.z, tol);
}

void ExpectVec(const CVector3& v, const CVector3& e, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

TEST(SGNode, ParentChildTransformCases) {
    struct Case {
        const char* name;
        CVector3 parentPos;
        CVector3 parentAxis;
        float parentAngle;
        float parentScale;
        CVector3 childPos;
        CVector3 childAxis;
        float childAngle;
        // hand-computed world values of the child
        CVector3 worldPos;
        CVector3 right, forward, up;
        float worldScale;
    };
    const CVector3 z(0, 0, 1), x(1, 0, 0);
    const Case cases[] = {
        {"translation only", {10, 0, 0}, z, 0, 1, {1, 2, 3}, z, 0, {11, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},
        {"parent turned left", {0, 0, 0}, z, kQuarter, 1, {1, 0, 0}, z, 0, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1},
        {"parent scaled", {1, 1, 1}, z, 0, 2, {1, 0, 0}, z, 0, {3, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2},
        {"turned, scaled, moved", {5, 0, 0}, z, kQuarter, 2, {0, 1, 0}, z, 0, {3, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 2},
        {"child pitched under turned parent", {0, 0, 0}, z, kQuarter, 1, {0, 0, 0}, x, kQuarter, {0, 0, 0},
         {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = new CWorldNode;
        auto* child = new CWorldNode;
        parent->AddRef();
        parent->AddChild(child);
        parent->SetLocalPosition(c.parentPos);
        parent->SetLocalRotation(Rotation(c.parentAxis, c.parentAngle));
        parent->SetScale(CVector3(c.parentScale, c.parentScale, c.parentScale));
        child->SetLocalPosition(c.childPos);
        child->SetLocalRotation(Rotation(c.childAxis, c.childAngle));

        ExpectVec(GetNodeWorldPosition(child), c.worldPos);
        const CMatrix3* rot = GetNodeWorldOrientation(child);
        ExpectVec(rot->GetRow(0), c.right);
        ExpectVec(rot->GetRow(1), c.forward);
        ExpectVec(rot->GetRow(2), c.up);
        EXPECT_NEAR(child->GetWorldScale()[0], c.worldScale, 1e-6f);
        EXPECT_EQ(child->GetDirtyBits() & kNodeDirtyWorld, 0);

        // World setters through the parent read back what they were given
        // and leave the local values that produce them.
        child->SetWorldPosition(c.worldPos);
        ExpectVec(child->GetLocalPosition(), c.childPos);
        child->SetWorldPosition(CVector3(7, -8, 9));
        ExpectVec(GetNodeWorldPosition(child), CVector3(7, -8, 9), 1e-4f);
        CMatrix3 target = Rotation(CVector3::Normalize(CVector3(1, 1, 0)), 0.7f);
        child->SetWorldRotation(target);
        const CMatrix3* back = GetNodeWorldOrientation(child);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(back->m[r][k], target.m[r][k], 1e-5f);
        parent->Release();
    }
}

TEST(SGNode, WorldPositionThroughParentSolvesForLocal) {
    auto* parent = new CWorldNode;
    auto* child = new CWorldNode;
    parent->AddRef();
    parent->AddChild(child);
    parent->SetLocalPosition(5, 0, 0);
    parent->SetLocalRotation(Rotation(CVector3(0, 0, 1), kQuarter));
    parent->SetScale(CVector3(2, 2, 2));
    child->SetWorldPosition(CVector3(3, 0, 0));
    ExpectVec(child->GetLocalPosition(), CVector3(0, 1, 0));
    // Without a parent the world value is the local value.
    auto* lone = new CWorldNode;
    lone->AddRef();
    lone->SetWorldPosition(CVector3(1, 2, 3));
    ExpectVec(lone->GetLocalPosition(), CVector3(1, 2, 3));
    lone->Release();
    parent->Release();
}

TEST(SGNode, DirtyBitsAfterEachSetter) {
    // root - mid - leaf, and a sibling of mid.
    struct Case {
        const char* name;
        void (*act)(CWorldNode* mid, CWorldNode* leaf);
        uint8_t root, mid, leaf, sibling;
    };
    const Case cases[] = {
        {"local position", [](CWorldNode* m, CWorldNode*) { m->SetLocalPosition(1, 0, 0); }, 0x10, 0x1F, 0x1F, 0},
        {"same local position", [](CWorldNode* m, CWorldNode*) { m->SetLocalPosition(0, 0, 0); }, 0, 0, 0, 0},
        {"local rotation", [](CWorldNode* m, CWorldNode*) { m->SetLocalRotation(Rotation(CVector3(0, 0, 1), 1)); },
         0x10, 0x1F, 0x1F, 0},
        {"scale", [](CWorldNode* m, CWorldNode*) { m->SetScale(CVector3(2, 2, 2)); }, 0x10, 0x1F, 0x1F, 0},
        {"world position", [](CWorldNode* m, CWorldNode*) { m->SetWorldPosition(CVector3(0, 4, 0)); }, 0x10, 0x1F,
         0x1F, 0},
        {"leaf world rotation",
         [](CWorldNode*, CWorldNode* l) { l->SetWorldRotation(Rotation(CVector3(1, 0, 0), 1)); }, 0x10, 0x10, 0x1F, 0},
        {"own bound", [](CWorldNode* m, CWorldNode*) { m->SetBoundingSphere(0, 0, 0, 3); }, 0x10, 0x10, 0, 0},
        {"child removed", [](CWorldNode* m, CWorldNode* l) { m->RemoveChild(l); }, 0x10, 0x10, 0x1F, 0},
        {"refresh 7 keeps the bound bit",
         [](CWorldNode* m, CWorldNode* l) {
             m->SetLocalPosition(1, 0, 0);
             l->Refresh(7);
         },
         0x10, 0x10, 0x10, 0},
        {"refresh of the bound clears everything",
         [](CWorldNode* m, CWorldNode* l) {
             m->SetLocalPosition(1, 0, 0);
             l->Refresh(0x10);
             m->GetBoundingSphere();
         },
         0x10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* root = new CRootNode;
        auto* mid = new CWorldNode;
        auto* leaf = new CWorldNode;
        auto* sibling = new CWorldNode;
        root->AddRef();
        leaf->AddRef();
        root->AddChild(mid);
        root->AddChild(sibling);
        mid->AddChild(leaf);
        EXPECT_EQ(leaf->GetDirtyBits(), 0x1F);
        root->GetBoundingSphere(); // brings every node up to date
        leaf->Refresh(0x1F);
        sibling->Refresh(0x1F);
        ASSERT_EQ(root->GetDirtyBits() | mid->GetDirtyBits() | leaf->GetDirtyBits() | sibling->GetDirtyBits(), 0);
        c.act(mid, leaf);
        EXPECT_EQ(root->GetDirtyBits(), c.root);
        EXPECT_EQ(mid->GetDirtyBits(), c.mid);
        EXPECT_EQ(leaf->GetDirtyBits(), c.leaf);
        EXPECT_EQ(sibling->GetDirtyBits(), c.sibling);
        root->Release();
        leaf->Release();
    }
}

// A tree built afresh from the nodes' local values, its world values
// computed from nothing.
CWorldNode* Mirror(CSGNode* node) {
    auto* copy = new CWorldNode;
    copy->SetLocalRotation(node->GetLocalRotation());
    copy->SetScale(CVector3::FromArray(node->GetLocalScale()));
    copy->SetLocalPosition(CVector3::FromArray(node->GetLocalPosition()));
    const CBoundingSphere& own = node->GetOwnBound();
    copy->SetBoundingSphere(own.centre[0], own.centre[1], own.centre[2], own.radius);
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) copy->AddChild(Mirror(child));
    return copy;
}

// Every node's world transform and bound equal, bit for bit, to those of the
// same node in a tree built afresh.
void ExpectSameWorldAsFresh(CSGNode* node, CSGNode* fresh) {
    node->Refresh(kNodeDirtyAll);
    fresh->Refresh(kNodeDirtyAll);
    EXPECT_EQ(0, std::memcmp(node->GetWorldPosition(), fresh->GetWorldPosition(), 3 * sizeof(float)));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(0, std::memcmp(node->GetWorldRotation().m[r], fresh->GetWorldRotation().m[r], 3 * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(node->GetWorldScale(), fresh->GetWorldScale(), 3 * sizeof(float)));
    const CBoundingSphere& a = node->GetBoundingSphere();
    const CBoundingSphere& b = fresh->GetBoundingSphere();
    EXPECT_EQ(0, std::memcmp(a.centre, b.centre, sizeof a.centre));
    EXPECT_EQ(a.radius, b.radius);
    const std::vector<CSGNode*>* mine = node->GetChildren();
    const std::vector<CSGNode*>* theirs = fresh->GetChildren();
    ASSERT_EQ(mine != nullptr, theirs != nullptr);
    if (!mine) return;
    ASSERT_EQ(mine->size(), theirs->size());
    for (size_t i = 0; i < mine->size(); ++i) ExpectSameWorldAsFresh((*mine)[i], (*theirs)[i]);
}

TEST(SGNode, WorldValuesAfterMovesAndTurnsMatchAFreshTree) {
    // a - b - c, and d beside a; every node refreshed before the steps, and
    // the nodes named refreshed between them, so that moves (which leave
    // world rotations and scales as they were) meet turns, scales and new
    // parents in either order.
    struct SNodes {
        CWorldNode *a, *b, *c, *d;
    };
    struct Case {
        const char* name;
        void (*steps)(SNodes& n);
    };
    const CVector3 z(0, 0, 1), x(1, 0, 0);
    static const CMatrix3 turn = Rotation(CVector3::Normalize(CVector3(1, 2, 3)), 0.7f);
    static const CMatrix3 tilt = Rotation(CVector3(1, 0, 0), 0.3f);
    const Case cases[] = {
        {"move, then turn the parent",
         [](SNodes& n) {
             n.c->SetLocalPosition(1, 2, 3);
             n.c->Refresh(kNodeDirtyAll);
             n.b->SetLocalRotation(turn);
         }},
        {"move, then scale the grandparent",
         [](SNodes& n) {
             n.b->SetLocalPosition(4, 0, 1);
             n.c->Refresh(kNodeDirtyAll);
             n.a->SetScale(CVector3(2, 3, 0.5f));
         }},
        {"turn the parent, then move unrefreshed",
         [](SNodes& n) {
             n.a->SetLocalRotation(turn);
             n.c->SetLocalPosition(0, 5, 0);
         }},
        {"move, then join a turned parent",
         [](SNodes& n) {
             n.c->SetLocalPosition(3, 1, 2);
             n.d->AddChild(n.c);
         }},
        {"move the child, then move and turn the parent",
         [](SNodes& n) {
             n.c->SetLocalPosition(7, 0, 0);
             n.c->Refresh(kNodeDirtyAll);
             n.b->SetLocalPosition(0, 0, 9);
             n.c->Refresh(kNodeDirtyAll);
             n.b->SetLocalRotation(tilt);
             n.c->SetLocalPosition(7, 1, 0);
         }},
        {"move, then leave for the root",
         [](SNodes& n) {
             n.c->SetLocalPosition(2, 2, 2);
             n.b->RemoveChild(n.c);
             n.a->GetParent()->AddChild(n.c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* root = new CRootNode;
        root->AddRef();
        SNodes n{new CWorldNode, new CWorldNode, new CWorldNode, new CWorldNode};
        root->AddChild(n.a);
        root->AddChild(n.d);
        n.a->AddChild(n.b);
        n.b->AddChild(n.c);
        n.a->SetLocalPosition(10, -4, 2);
        n.a->SetLocalRotation(Rotation(z, 0.4f));
        n.b->SetLocalPosition(1, 1, 0);
        n.b->SetScale(CVector3(1.5f, 1.5f, 1.5f));
        n.c->SetBoundingSphere(0.5f, 0, 0, 2);
        n.d->SetLocalPosition(-3, 8, 1);
        n.d->SetLocalRotation(Rotation(x, 1.1f));
        for (CWorldNode* node : {n.a, n.b, n.c, n.d}) node->Refresh(kNodeDirtyAll);
        root->GetBoundingSphere();
        c.steps(n);
        CWorldNode* fresh = Mirror(root);
        fresh->AddRef();
        ExpectSameWorldAsFresh(root, fresh);
        fresh->Release();
        root->Release();
    }
}

// A world node is aligned to a cache line: its dirty bits and world
// position share the first, and neither rotation straddles two lines (an
// AI-flown craft reads both every frame).
TEST(SGNode, AWorldNodesPositionAndRotationsEachLieOnOneCacheLine) {
    auto node = std::make_unique<CWorldNode>();
    const char* base = reinterpret_cast<const char*>(node.get());
    const auto line = [base](const void* at, size_t size) {
        const size_t from = static_cast<size_t>(reinterpret_cast<const char*>(at) - base);
        return std::make_pair(from / 64, (from + size - 1) / 64);
    };
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 64, 0u);
    EXPECT_EQ(line(node->GetWorldPosition(), 3 * sizeof(float)), std::make_pair(size_t(0), size_t(0)));
    for (const CMatrix3* rotation : {&node->GetWorldRotation(), &node->GetLocalRotation()}) {
        const auto [first, last] = line(rotation, sizeof(CMatrix3));
        EXPECT_EQ(first, last) << "a rotation from line " << first;
    }
}

TEST(SGNode, BoundsAreRecomputedWhenStale) {
    auto* root = new CRootNode;
    root->AddRef();
    auto* a = new CWorldNode;
    auto* b = new CWorldNode;
    root->AddChild(a);
    root->AddChild(b);
    a->SetLocalPosition(-10, 0, 0);
    b->SetLocalPosition(10, 0, 0);
    a->SetBoundingSphere(0, 0, 0, 1);
    b->SetBoundingSphere(0, 0, 0, 1);
    const CBoundingSphere& s = root->GetBoundingSphere();
    ExpectVec(s.GetCentre(), CVector3(0, 0, 0));
    EXPECT_NEAR(s.radius, 11.0f, 1e-5f);

    b->SetLocalPosition(30, 0, 0);
    EXPECT_TRUE(root->GetDirtyBits() & kNodeDirtyBound);
    const CBoundingSphere& moved = root->GetBoundingSphere();
    ExpectVec(moved.GetCentre(), CVector3(10, 0, 0));
    EXPECT_NEAR(moved.radius, 21.0f, 1e-5f);

    // An own bound off the origin turns and scales with the node.
    b->SetLocalRotation(Rotation(CVector3(0, 0, 1), kQuarter));
    b->SetScale(CVector3(3, 3, 3));
    b->SetBoundingSphere(1, 0, 0, 2);
    const CBoundingSphere& nb = b->GetBoundingSphere();
    ExpectVec(nb.GetCentre(), CVector3(30, 3, 0));
    EXPECT_NEAR(nb.radius, 6.0f, 1e-5f);
    root->Release();
}

TEST(SGNode, OwnershipCases) {
    struct Case {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        {"dropping an item's only reference deletes and detaches its node",
         [] {
             auto* overlay = new CTrackedNode("overlay");
             overlay->AddRef();
             auto* text = new CTrackedNode("text");
             text->AddRef();
             overlay->AddChild(text);
             EXPECT_EQ(text->Release(), 0);
             EXPECT_TRUE(Deleted("text"));
             EXPECT_EQ(overlay->GetNumChildren(), 0u);
             overlay->Release();
         }},
        {"a level survives while a second holder keeps it",
         [] {
             auto* model = new CModelNode;
             model->AddRef();
             auto* lod = new CTrackedMeshNode("lod");
             model->AddLODChild(lod, 0, 0);
             lod->AddRef(); // the collision task's shape
             EXPECT_EQ(lod->Release(), 1);
             EXPECT_FALSE(Deleted("lod"));
             EXPECT_EQ(lod->GetParent(), model);
             model->Release();
             EXPECT_TRUE(Deleted("lod"));
         }},
        {"the model node goes first: its referenced level is orphaned",
         [] {
             auto* model = new CModelNode;
             model->AddRef();
             auto* lod = new CTrackedMeshNode("lod");
             model->AddLODChild(lod, 0, 0);
             lod->AddRef();
             model->Release();
             EXPECT_FALSE(Deleted("lod"));
             EXPECT_EQ(lod->GetParent(), nullptr);
             EXPECT_EQ(lod->GetRefCount(), 1);
             lod->Release();
             EXPECT_TRUE(Deleted("lod"));
         }},
        {"a dying parent deletes uncounted children and orphans counted ones",
         [] {
             auto* parent = new CTrackedNode("parent");
             parent->AddRef();
             auto* plain = new CTrackedNode("plain");
             auto* held = new CTrackedNode("held");
             auto* grandchild = new CTrackedNode("grandchild");
             parent->AddChild(plain);
             parent->AddChild(held);
             plain->AddChild(grandchild);
             held->AddRef();
             parent->Release();
             EXPECT_TRUE(Deleted("parent"));
             EXPECT_TRUE(Deleted("plain"));
             EXPECT_TRUE(Deleted("grandchild"));
             EXPECT_FALSE(Deleted("held"));
             EXPECT_EQ(held->GetParent(), nullptr);
             held->Release();
         }},
        {"a release at count 0 deletes instead of wrapping",
         [] {
             auto* root = new CTrackedNode("root");
             root->AddRef();
             auto* n = new CTrackedNode("n");
             root->AddChild(n);
             EXPECT_EQ(n->Release(), 0);
             EXPECT_TRUE(Deleted("n"));
             EXPECT_EQ(root->GetNumChildren(), 0u);
             root->Release();
         }},
        {"detach keeps children, release-all releases them",
         [] {
             auto* root = new CTrackedNode("root");
             root->AddRef();
             auto* a = new CTrackedNode("a");
             auto* b = new CTrackedNode("b");
             root->AddChild(a);
             root->AddChild(b);
             root->DetachAllChildren();
             EXPECT_EQ(a->GetParent(), nullptr);
             EXPECT_FALSE(Deleted("a"));
             root->AddChild(a);
             root->AddChild(b);
             b->AddRef();
             b->AddRef();
             root->ReleaseAllChildren();
             EXPECT_TRUE(Deleted("a"));
             EXPECT_FALSE(Deleted("b"));
             EXPECT_EQ(b->GetRefCount(), 1);
             b->Release();
             root->Release();
         }},
        {"re-parenting moves the node",
         [] {
             auto* a = new CTrackedNode("a");
             auto* b = new CTrackedNode("b");
             a->AddRef();
             b->AddRef();
             auto* n = new CTrackedNode("n");
             a->AddChild(n);
             b->AddChild(n);
             EXPECT_EQ(a->GetNumChildren(), 0u);
             EXPECT_EQ(n->GetParent(), b);
             a->Release();
             EXPECT_FALSE(Deleted("n"));
             b->Release();
             EXPECT_TRUE(Deleted("n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_deleted.clear();
        c.run();
    }
}

TEST(SGNode, LookAtTurnsForwardTowardsThePoint) {
    auto* n = new CWorldNode;
    n->AddRef();
    n->SetLocalPosition(1, 1, 0);
    n->LookAt(CVector3(1, 1, 5)); // straight up: the up reference falls back to +y
    const CMatrix3* m = GetNodeWorldOrientation(n);
    ExpectVec(m->GetRow(1), CVector3(0, 0, 1));
    ExpectVec(m->GetRow(0), CVector3(-1, 0, 0));
    ExpectVec(m->GetRow(2), CVector3(0, 1, 0));
    n->LookAt(CVector3(-9, 1, 0));
    m = GetNodeWorldOrientation(n);
    ExpectVec(m->GetRow(1), CVector3(-1, 0, 0));
    ExpectVec(m->GetRow(2), CVector3(0, 0, 1));
    ExpectVec(m->GetRow(0), CVector3(0, 1, 0));
    const CMatrix3 before = *m;
    n->LookAt(CVector3(1, 1, 0)); // its own position: nothing changes
    EXPECT_EQ(*GetNodeWorldOrientation(n), before);
    n->Release();
}

TEST(SGNode, CollectsMeshNodesDirectlyOrRecursively) {
    auto* root = new CRootNode;
    root->AddRef();
    auto* model = new CModelNode;
    auto* mesh = new CMeshNode;
    auto* direct = new CMeshNode;
    auto* hiddenMesh = new CMeshNode;
    root->AddChild(model);
    root->AddChild(direct);
    model->AddLODChild(mesh, 0, 0);
    model->AddChild(hiddenMesh);
    std::vector<CMeshNode*> list;
    root->CollectMeshNodes(list, false);
    EXPECT_EQ(list, std::vector<CMeshNode*>{direct});
    list.clear();
    root->CollectMeshNodes(list, true);
    EXPECT_EQ(list, (std::vector<CMeshNode*>{mesh, hiddenMesh, direct}));
    std::vector<CSGNode*> all;
    root->CollectNodes(all);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(root->FindNode(""), root);
    mesh->SetName("hull");
    EXPECT_EQ(root->FindNode("hull"), mesh);
    root->Release();
}

TEST(SGNode, AlphaReachesMeshesOfTheSubtreeWhenRecursive) {
    auto* model = new CModelNode;
    model->AddRef();
    auto* lod = new CMeshNode;
    model->AddLODChild(lod, 0, 0);
    auto* sub = new CModelNode;
    auto* subLod = new CMeshNode;
    sub->AddLODChild(subLod, 0, 0);
    model->AddChild(sub);
    model->SetAlpha(100);
    EXPECT_EQ(lod->GetMesh()->GetAlpha(), 100);
    EXPECT_EQ(subLod->GetMesh()->GetAlpha(), 255);
    model->SetAlpha(50, 0, true);
    EXPECT_EQ(lod->GetMesh()->GetAlpha(), 50);
    EXPECT_EQ(subLod->GetMesh()->GetAlpha(), 50);
    EXPECT_EQ(model->GetMesh(), lod->GetMesh());
    model->Release();
}

TEST(SGNode, AlphaVisitListsOnceEachMeshAlphaReachesLevelsFirst) {
    auto* model = new CModelNode;
    model->AddRef();
    auto* plain = new CWorldNode;
    auto* under = new CMeshNode;
    plain->AddChild(under);
    model->AddChild(plain);
    auto* child = new CMeshNode; // a level that is also a child
    auto* apart = new CMeshNode; // a level hung nowhere else
    model->AddLODChild(child, 0, 10);
    model->AddLODChild(apart, 10, 20);
    for (const bool recursive : {false, true}) {
        std::vector<CAbsMesh*> seen;
        model->VisitAlphaMeshes([&seen](CAbsMesh& mesh) { seen.push_back(&mesh); }, recursive);
        std::vector<CAbsMesh*> expected{child->GetMesh(), apart->GetMesh()};
        if (recursive) expected.push_back(under->GetMesh());
        EXPECT_EQ(seen, expected) << recursive;
        model->SetAlpha(recursive ? 20 : 10, 0, recursive);
        for (CAbsMesh* mesh : {child->GetMesh(), apart->GetMesh(), under->GetMesh()})
            EXPECT_EQ(mesh->GetAlpha(), std::find(seen.begin(), seen.end(), mesh) != seen.end() ? (recursive ? 20 : 10)
                                        : 255);
    }
    model->Release();
}

TEST(SGNode, SubtreeSerialChangesWhenANodeJoinsOrLeavesBelow) {
    auto* root = new CRootNode;
    root->AddRef();
    auto* mid = new CModelNode;
    auto* other = new CWorldNode;
    auto* leaf = new CMeshNode;
    leaf->AddRef();
    root->AddChild(mid);
    root->AddChild(other);
    struct SStep {
        const char* name;
        std::function<void()> act;
        std::vector<CSGNode*> changed; // the others keep their serials
    };
    const SStep steps[] = {
        {"child joins", [&] { mid->AddChild(leaf); }, {mid, root}},
        {"moved", [&] { mid->SetLocalPosition(1, 2, 3); }, {}},
        {"hidden", [&] { leaf->SetHiddenFlag(true); }, {}},
        {"child becomes a level", [&] { mid->AddLODChild(leaf, 0, 0); }, {mid, root}},
        {"level dropped", [&] { mid->RemoveLODChild(leaf); }, {mid, root}},
        {"child joins again", [&] { mid->AddChild(leaf); }, {mid, root}},
        {"child moves across", [&] { other->AddChild(leaf); }, {mid, other, root}},
        {"child deleted", [&] { leaf->Release(); }, {other, root}},
    };
    for (const SStep& step : steps) {
        std::map<CSGNode*, uint32_t> before;
        for (CSGNode* node : {static_cast<CSGNode*>(root), static_cast<CSGNode*>(mid), static_cast<CSGNode*>(other)})
            before[node] = node->GetSubtreeSerial();
        step.act();
        for (const auto& [node, serial] : before) {
            const bool changed = std::find(step.changed.begin(), step.changed.end(), node) != step.changed.end();
            EXPECT_EQ(node->GetSubtreeSerial() != serial, changed) << step.name << " " << node->GetClassID();
        }
    }
    root->Release();
}

TEST(SGNode, MeshRadiusBecomesTheNodeBound) {
    auto* model = new CModelNode;
    model->AddRef();
    auto* mesh = new CMeshNode;
    model->AddLODChild(mesh, 0, 0);
    model->SetLocalPosition(0, 0, 5);
    model->SetScale(CVector3(2, 2, 2));
    CAbsSubMesh* s = mesh->GetMesh()->AddSubMesh();
    s->AddVertex(4, 0, 0);
    mesh->UpdateRadiusFromMesh();
    EXPECT_EQ(mesh->GetOwnBound().radius, 4.0f);
    model->RecalcBound();
    const CBoundingSphere& b = model->GetBoundingSphere();
    ExpectVec(b.GetCentre(), CVector3(0, 0, 5));
    EXPECT_NEAR(b.radius, 8.0f, 1e-5f);
    model->Release();
}

TEST(SGNode, CountStopsLoudlyInsteadOfWrapping) {
    auto* n = new CWorldNode;
    for (int i = 0; i < 0xFFFF; ++i) n->AddRef();
    EXPECT_EQ(n->GetRefCount(), 0xFFFF);
    EXPECT_DEATH(n->AddRef(), "mRefCount < 0xFFFF");
    while (n->Release() > 0) {
    }
}

TEST(SGNode, ChildListIsNullOnceTheLastChildLeaves) {
    auto* parent = new CRootNode;
    parent->AddRef();
    EXPECT_EQ(parent->GetChildren(), nullptr);
    parent->ReserveChildren(4);
    EXPECT_EQ(parent->GetChildren(), nullptr);
    auto* child = new CWorldNode;
    child->AddRef();
    parent->AddChild(child);
    ASSERT_NE(parent->GetChildren(), nullptr);
    EXPECT_EQ(parent->GetChildren()->front(), child);
    parent->RemoveChild(child);
    EXPECT_EQ(parent->GetChildren(), nullptr);
    parent->AddChild(child);
    parent->DetachAllChildren();
    EXPECT_EQ(parent->GetChildren(), nullptr);
    child->Release();
    parent->Release();
}

TEST(SGNode, RecursiveScaleReachesWorldNodesUnderGroupingNodes) {
    auto* top = new CWorldNode;
    top->AddRef();
    auto* group = new CRootNode;
    auto* inner = new CWorldNode;
    top->AddChild(group);
    group->AddChild(inner);
    inner->SetLocalPosition(1, 0, 0);
    top->SetScale(CVector3(2, 2, 2), true);
    EXPECT_EQ(CVector3::FromArray(inner->GetLocalScale()), CVector3(2, 2, 2));
    EXPECT_EQ(CVector3::FromArray(group->GetLocalScale()), CVector3(1, 1, 1));
    // Both scales apply: the top's to the position, both to the world scale.
    EXPECT_EQ(CVector3::FromArray(GetNodeWorldPosition(inner)), CVector3(2, 0, 0));
    EXPECT_EQ(CVector3::FromArray(inner->GetWorldScale()), CVector3(4, 4, 4));
    top->SetScale(CVector3(3, 3, 3), false);
    EXPECT_EQ(CVector3::FromArray(inner->GetLocalScale()), CVector3(2, 2, 2));
    top->Release();
}

TEST(SGNode, UserDataIsCreatedOnDemand) {
    auto* n = new CWorldNode;
    n->AddRef();
    EXPECT_EQ(n->GetUserData(), nullptr);
    n->EnsureUserData().SetProperty("terrainhititem", CValue(std::string("sparks")));
    EXPECT_NE(n->GetUserData(), nullptr);
    n->SetHiddenFlag(true);
    EXPECT_TRUE(n->IsHidden());
    EXPECT_EQ(n->GetDrawFlags(), kNodeHidden);
    n->Release();
}

} // namespace

namespace {

TEST(SGNode, DroppedReferenceLeavesALinkedNodeToItsParent) {
    g_deleted.clear();
    auto* parent = new CTrackedNode("parent");
    auto* child = new CTrackedNode("child");
    parent->AddChild(child);
    child->AddRef();
    child->AddRef();
    EXPECT_EQ(child->DropReference(), 1);
    EXPECT_EQ(child->DropReference(), 0);
    EXPECT_FALSE(Deleted("child")) << "the parent keeps its plain child";
    EXPECT_EQ(child->GetParent(), parent);

    parent->AddRef();
    EXPECT_EQ(parent->DropReference(), 0);
    EXPECT_TRUE(Deleted("parent")) << "a parentless node at 0 goes";
    EXPECT_TRUE(Deleted("child"));
}

// The world-node tag answers as the class chain does, for every node class
// and for a class derived from a world node elsewhere.
TEST(SGNode, WorldNodeTagAgreesWithTheClassChain) {
    const struct {
        const char* name;
        std::function<CSGNode*()> make;
        bool world;
    } cases[] = {
        {"mesh", [] { return new CMeshNode; }, false},
        {"root", [] { return new CRootNode; }, false},
        {"world", [] { return new CWorldNode; }, true},
        {"model", [] { return new CModelNode; }, true},
        {"camera", [] { return new CCameraNode; }, true},
        {"light", [] { return new CLightNode; }, true},
        {"derived", [] { return new CTrackedNode("derived"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSGNode* node = c.make();
        node->AddRef();
        EXPECT_EQ(node->IsKindOf(CWorldNode::kClassID), c.world);
        EXPECT_EQ(node->IsWorldNode(), c.world);
        node->Release();
    }
}

}  // namespace
