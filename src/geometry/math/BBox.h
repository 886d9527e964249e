#pragma once
// Box trees: binary trees of axis-aligned boxes over a mesh's collision
// triangles, built by splitting at the median along the longest axis with
// at most eight triangles per leaf. A leaf names its triangles as a range of
// one sub-mesh's collision triangles. A tree of N triangles has exactly
// ceil(N/8) leaves and 2*ceil(N/8) - 1 nodes. A box-tree level L >= 1 makes
// the nodes at depth L - 1 count as leaves (0: the real leaves).
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
#include <cstdint>
#include <vector>

#include "geometry/math/AbsBox.h"
#include "geometry/math/Matrix3.h"

struct CTriangle;

struct CBBox {
    CAbsBox box;
    const CBBox* children[2] = {nullptr, nullptr};
    // Leaf triangle range.
    uint32_t subMesh = 0;
    uint32_t first = 0;
    uint32_t count = 0;

    bool IsLeaf() const { return children[0] == nullptr; }
    // Counts as a leaf at this depth for the level (see the file comment).
    bool IsLeafAt(uint32_t depth, uint16_t level) const {
        return IsLeaf() || (level >= 1 && depth + 1 >= level);
    }

    // The first pair of leaves (depth first) whose boxes overlap, tree b
    // being placed in tree a's frame by rotation (a point p of b's frame is
    // at offset + p * rotation) and offset. Each tree counts its leaves at
    // its own level.
    static bool FindOverlappingLeaves(const CBBox* a, const CBBox* b, const CVector3& offset,
                                      const CMatrix3& rotation, const CBBox*& leafA, const CBBox*& leafB,
                                      uint16_t levelA = 0, uint16_t levelB = 0);
};

// Some leaf box of the tree (at its level) touches the triangle.
bool BoxTreeIntersectsTriangle(const CBBox* tree, const CTriangle& triangle, uint16_t level = 0);

// The node store of one tree; copies keep their own nodes.
class CBoxTree {
public:
    CBoxTree() = default;
    CBoxTree(const CBoxTree& other) { *this = other; }
    CBoxTree& operator=(const CBoxTree& other);

    // Builds over n items given by their boxes (their centres decide the
    // splits). order receives the item indices in leaf order; each leaf
    // covers order[first .. first + count) and is tagged with subMesh.
    void Build(const std::vector<CAbsBox>& itemBoxes, uint32_t subMesh, std::vector<uint32_t>& order);
    // A tree whose leaves are those of the given trees, joined by median
    // splits over their root boxes (empty trees are skipped).
    void Join(const std::vector<const CBoxTree*>& trees);
    // A single leaf: the box over count items of one sub-mesh.
    void BuildLeaf(const CAbsBox& box, uint32_t subMesh, uint32_t count);
    void Clear() { mNodes.clear(); }

    const CBBox* GetRoot() const { return mNodes.empty() ? nullptr : &mNodes[0]; }
    uint32_t GetNumNodes() const { return static_cast<uint32_t>(mNodes.size()); }

private:
    uint32_t BuildRange(const std::vector<CAbsBox>& boxes, std::vector<uint32_t>& order, uint32_t lo, uint32_t hi,
                        uint32_t leaves, uint32_t subMesh);
    uint32_t JoinRange(std::vector<const CBoxTree*>& trees, uint32_t lo, uint32_t hi);
    uint32_t CopyTree(const CBoxTree& tree);

    std::vector<CBBox> mNodes; // root first; never reallocated once built
};
