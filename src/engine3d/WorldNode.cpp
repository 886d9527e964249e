#include "engine3d/WorldNode.h"

#include "core/Factory.h"
#include "geometry/Animation.h"
#include "geometry/ResourceRefs.h"

CWorldNode::~CWorldNode() { GiveBack(mpAnimation); }

void CWorldNode::SetAnimation(CAnimationRes* animation) {
    HoldResource(animation);
    GiveBack(mpAnimation);
    mpAnimation = animation;
}

void CWorldNode::SetLocalPosition(const CVector3& p) {
    if (mLocalPos[0] == p.x && mLocalPos[1] == p.y && mLocalPos[2] == p.z) return;
    p.ToArray(mLocalPos);
    MarkPositionChanged();
}

void CWorldNode::SetLocalRotation(const CMatrix3& m) {
    CMatrix3::Copy(mLocalRot, m);
    for (int r = 0; r < 3; ++r) mLocalRot.m[r][3] = 0.0f;
    MarkTransformChanged();
}

void CWorldNode::SetWorldPosition(const CVector3& p) {
    CSGNode* parent = GetParent();
    if (!parent) {
        SetLocalPosition(p);
        return;
    }
    const CVector3 pp = CVector3::FromArray(GetNodeWorldPosition(parent));
    const float* ps = parent->GetWorldScale();
    const CVector3 local = parent->GetWorldRotation().TransformTransposed(p - pp);
    // A zero parent scale leaves no position to solve for on that axis.
    SetLocalPosition(ps[0] != 0.0f ? local.x / ps[0] : 0.0f, ps[1] != 0.0f ? local.y / ps[1] : 0.0f,
                     ps[2] != 0.0f ? local.z / ps[2] : 0.0f);
}

void CWorldNode::SetWorldRotation(const CMatrix3& m) {
    CSGNode* parent = GetParent();
    if (!parent) {
        SetLocalRotation(m);
        return;
    }
    CMatrix3 parentT;
    CMatrix3::Transpose(parentT, *GetNodeWorldOrientation(parent));
    CMatrix3 local;
    CMatrix3::Multiply(local, m, parentT);
    SetLocalRotation(local);
}

namespace {
// Every world node below node, also those under grouping nodes that have no
// scale of their own, takes the scale.
void ScaleDescendants(CSGNode* node, const CVector3& s) {
    const std::vector<CSGNode*>* children = node->GetChildren();
    if (!children) return;
    for (CSGNode* child : *children) {
        if (child->IsKindOf(CWorldNode::kClassID))
            static_cast<CWorldNode*>(child)->SetScale(s, true);
        else
            ScaleDescendants(child, s);
    }
}
} // namespace

void CWorldNode::SetScale(const CVector3& s, bool recursive) {
    if (mLocalScale[0] != s.x || mLocalScale[1] != s.y || mLocalScale[2] != s.z) {
        s.ToArray(mLocalScale);
        MarkTransformChanged();
    }
    if (recursive) ScaleDescendants(this, s);
}

void CWorldNode::LookAt(const CVector3& point, const CVector3* up) {
    const CVector3 eye = CVector3::FromArray(GetNodeWorldPosition(this));
    CVector3 forward = point - eye;
    if (forward.Normalize() <= 0.0f) return;
    CVector3 upRef = up ? *up : CVector3(0.0f, 0.0f, 1.0f);
    CVector3 right = CVector3::Cross(forward, upRef);
    if (right.LengthSquared() < 1e-6f) right = CVector3::Cross(forward, CVector3(0.0f, 1.0f, 0.0f));
    right.Normalize();
    const CVector3 top = CVector3::Cross(right, forward);
    CMatrix3 m;
    m.SetRow(0, right);
    m.SetRow(1, forward);
    m.SetRow(2, top);
    SetWorldRotation(m);
}

void CWorldNode::CopyNodeData(const CSGNode& prototype) {
    CSGNode::CopyNodeData(prototype);
    if (prototype.IsKindOf(CWorldNode::kClassID)) {
        const auto& proto = static_cast<const CWorldNode&>(prototype);
        SetAnimation(proto.mpAnimation);
    }
}
