#include "geometry/math/BBox.h"

#include <algorithm>
#include <cmath>

#include "geometry/math/Triangle.h"

namespace {

constexpr uint32_t kMaxLeafTriangles = 8;

// The separating-axis test of two boxes: a axis-aligned (centre ca, half
// ha), b with centre cb, half hb and axes the rows of rot.
bool OrientedBoxesOverlap(const CVector3& ca, const CVector3& ha, const CVector3& cb, const CVector3& hb,
                          const CMatrix3& rot) {
    const float a[3] = {ha.x, ha.y, ha.z};
    const float b[3] = {hb.x, hb.y, hb.z};
    const CVector3 d = cb - ca;
    const float t[3] = {d.x, d.y, d.z};
    float R[3][3], AR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = rot.m[j][i]; // a's axis i against b's axis j
            AR[i][j] = std::fabs(R[i][j]) + 1e-6f;
        }
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > a[i] + b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2]) return false;
    for (int j = 0; j < 3; ++j) {
        const float tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(tb) > b[j] + a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
            const float rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

bool FindPair(const CBBox* a, uint32_t depthA, const CBBox* b, uint32_t depthB, const CVector3& offset,
              const CMatrix3& rot, const CBBox*& leafA, const CBBox*& leafB, uint16_t levelA, uint16_t levelB) {
    const CVector3 cb = offset + rot.Transform(b->box.GetCenter());
    if (!OrientedBoxesOverlap(a->box.GetCenter(), a->box.GetHalfExtents(), cb, b->box.GetHalfExtents(), rot))
        return false;
    const bool aLeaf = a->IsLeafAt(depthA, levelA);
    const bool bLeaf = b->IsLeafAt(depthB, levelB);
    if (aLeaf && bLeaf) {
        leafA = a;
        leafB = b;
        return true;
    }
    if (!aLeaf) {
        for (const CBBox* child : a->children)
            if (child && FindPair(child, depthA + 1, b, depthB, offset, rot, leafA, leafB, levelA, levelB))
                return true;
        return false;
    }
    for (const CBBox* child : b->children)
        if (child && FindPair(a, depthA, child, depthB + 1, offset, rot, leafA, leafB, levelA, levelB)) return true;
    return false;
}

// The separating-axis test of an axis-aligned box and a triangle.
bool BoxTouchesTriangle(const CAbsBox& box, const CTriangle& tri) {
    const CVector3 c = box.GetCenter();
    const CVector3 hv = box.GetHalfExtents();
    const float h[3] = {hv.x, hv.y, hv.z};
    const CVector3 v[3] = {tri.GetVertex(0) - c, tri.GetVertex(1) - c, tri.GetVertex(2) - c};
    auto comp = [](const CVector3& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; };
    const float eps = 1e-6f;
    // The box's face normals.
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min({comp(v[0], i), comp(v[1], i), comp(v[2], i)});
        const float hi = std::max({comp(v[0], i), comp(v[1], i), comp(v[2], i)});
        if (lo > h[i] + eps || hi < -h[i] - eps) return false;
    }
    // The triangle's plane.
    const CVector3 n = tri.GetNormal();
    const float r = h[0] * std::fabs(n.x) + h[1] * std::fabs(n.y) + h[2] * std::fabs(n.z);
    if (std::fabs(CVector3::Dot(n, v[0])) > r + eps) return false;
    // Edge cross products.
    const CVector3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const CVector3 axes[3] = {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)};
    for (const CVector3& edge : e)
        for (const CVector3& ax : axes) {
            const CVector3 a = CVector3::Cross(ax, edge);
            if (a.LengthSquared() < 1e-12f) continue;
            const float p0 = CVector3::Dot(a, v[0]), p1 = CVector3::Dot(a, v[1]), p2 = CVector3::Dot(a, v[2]);
            const float rr = h[0] * std::fabs(a.x) + h[1] * std::fabs(a.y) + h[2] * std::fabs(a.z);
            if (std::min({p0, p1, p2}) > rr + eps || std::max({p0, p1, p2}) < -rr - eps) return false;
        }
    return true;
}

bool TreeTouchesTriangle(const CBBox* node, uint32_t depth, const CTriangle& tri, uint16_t level) {
    if (!BoxTouchesTriangle(node->box, tri)) return false;
    if (node->IsLeafAt(depth, level)) return true;
    for (const CBBox* child : node->children)
        if (child && TreeTouchesTriangle(child, depth + 1, tri, level)) return true;
    return false;
}

CAbsBox Union(const CAbsBox& a, const CAbsBox& b) {
    CAbsBox u = a;
    for (int i = 0; i < 3; ++i) {
        u.min[i] = std::min(a.min[i], b.min[i]);
        u.max[i] = std::max(a.max[i], b.max[i]);
    }
    return u;
}

int LongestAxis(const CAbsBox& box) {
    const float e[3] = {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
    return e[0] >= e[1] && e[0] >= e[2] ? 0 : (e[1] >= e[2] ? 1 : 2);
}

float CentreOn(const CAbsBox& box, int axis) { return box.min[axis] + box.max[axis]; }

} // namespace

bool CBBox::FindOverlappingLeaves(const CBBox* a, const CBBox* b, const CVector3& offset, const CMatrix3& rotation,
                                  const CBBox*& leafA, const CBBox*& leafB, uint16_t levelA, uint16_t levelB) {
    if (!a || !b) return false;
    return FindPair(a, 0, b, 0, offset, rotation, leafA, leafB, levelA, levelB);
}

bool BoxTreeIntersectsTriangle(const CBBox* tree, const CTriangle& triangle, uint16_t level) {
    if (!tree || triangle.IsDegenerate()) return false;
    return TreeTouchesTriangle(tree, 0, triangle, level);
}

CBoxTree& CBoxTree::operator=(const CBoxTree& other) {
    if (this == &other) return *this;
    mNodes = other.mNodes;
    const CBBox* oldBase = other.mNodes.data();
    for (CBBox& node : mNodes)
        for (const CBBox*& child : node.children)
            if (child) child = mNodes.data() + (child - oldBase);
    return *this;
}

void CBoxTree::Build(const std::vector<CAbsBox>& itemBoxes, uint32_t subMesh, std::vector<uint32_t>& order) {
    mNodes.clear();
    const uint32_t n = static_cast<uint32_t>(itemBoxes.size());
    order.resize(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    if (n == 0) return;
    const uint32_t leaves = (n + kMaxLeafTriangles - 1) / kMaxLeafTriangles;
    mNodes.reserve(2 * leaves - 1);
    BuildRange(itemBoxes, order, 0, n, leaves, subMesh);
}

uint32_t CBoxTree::BuildRange(const std::vector<CAbsBox>& boxes, std::vector<uint32_t>& order, uint32_t lo,
                              uint32_t hi, uint32_t leaves, uint32_t subMesh) {
    const uint32_t at = static_cast<uint32_t>(mNodes.size());
    mNodes.emplace_back();
    CAbsBox box = boxes[order[lo]];
    CAbsBox centres;
    for (int i = 0; i < 3; ++i) centres.min[i] = centres.max[i] = CentreOn(box, i);
    for (uint32_t k = lo + 1; k < hi; ++k) {
        box = Union(box, boxes[order[k]]);
        for (int i = 0; i < 3; ++i) {
            centres.min[i] = std::min(centres.min[i], CentreOn(boxes[order[k]], i));
            centres.max[i] = std::max(centres.max[i], CentreOn(boxes[order[k]], i));
        }
    }
    mNodes[at].box = box;
    if (leaves <= 1) {
        mNodes[at].subMesh = subMesh;
        mNodes[at].first = lo;
        mNodes[at].count = hi - lo;
        return at;
    }
    // Split at the median, rounded to whole leaves so that the tree has the
    // fewest leaves its size allows.
    const uint32_t leftLeaves = (leaves + 1) / 2;
    const uint32_t mid = lo + leftLeaves * kMaxLeafTriangles;
    const int axis = LongestAxis(centres);
    std::nth_element(order.begin() + lo, order.begin() + mid, order.begin() + hi,
                     [&](uint32_t x, uint32_t y) { return CentreOn(boxes[x], axis) < CentreOn(boxes[y], axis); });
    const uint32_t left = BuildRange(boxes, order, lo, mid, leftLeaves, subMesh);
    const uint32_t right = BuildRange(boxes, order, mid, hi, leaves - leftLeaves, subMesh);
    mNodes[at].children[0] = &mNodes[left];
    mNodes[at].children[1] = &mNodes[right];
    return at;
}

void CBoxTree::BuildLeaf(const CAbsBox& box, uint32_t subMesh, uint32_t count) {
    mNodes.assign(1, CBBox());
    mNodes[0].box = box;
    mNodes[0].subMesh = subMesh;
    mNodes[0].count = count;
}

void CBoxTree::Join(const std::vector<const CBoxTree*>& trees) {
    mNodes.clear();
    std::vector<const CBoxTree*> parts;
    size_t total = 0;
    for (const CBoxTree* tree : trees)
        if (tree && tree->GetRoot()) {
            parts.push_back(tree);
            total += tree->mNodes.size();
        }
    if (parts.empty()) return;
    mNodes.reserve(total + parts.size() - 1);
    JoinRange(parts, 0, static_cast<uint32_t>(parts.size()));
}

uint32_t CBoxTree::JoinRange(std::vector<const CBoxTree*>& trees, uint32_t lo, uint32_t hi) {
    if (hi - lo == 1) return CopyTree(*trees[lo]);
    const uint32_t at = static_cast<uint32_t>(mNodes.size());
    mNodes.emplace_back();
    CAbsBox box = trees[lo]->mNodes[0].box;
    for (uint32_t k = lo + 1; k < hi; ++k) box = Union(box, trees[k]->mNodes[0].box);
    const int axis = LongestAxis(box);
    const uint32_t mid = lo + (hi - lo) / 2;
    std::nth_element(trees.begin() + lo, trees.begin() + mid, trees.begin() + hi,
                     [axis](const CBoxTree* x, const CBoxTree* y) {
                         return CentreOn(x->mNodes[0].box, axis) < CentreOn(y->mNodes[0].box, axis);
                     });
    const uint32_t left = JoinRange(trees, lo, mid);
    const uint32_t right = JoinRange(trees, mid, hi);
    mNodes[at].box = box;
    mNodes[at].children[0] = &mNodes[left];
    mNodes[at].children[1] = &mNodes[right];
    return at;
}

uint32_t CBoxTree::CopyTree(const CBoxTree& tree) {
    const uint32_t at = static_cast<uint32_t>(mNodes.size());
    const CBBox* oldBase = tree.mNodes.data();
    for (const CBBox& node : tree.mNodes) {
        mNodes.push_back(node);
        for (const CBBox*& child : mNodes.back().children)
            if (child) child = mNodes.data() + at + (child - oldBase);
    }
    return at;
}
