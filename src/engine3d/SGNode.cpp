#include "engine3d/SGNode.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/PropertySet.h"
#include "engine3d/MeshNode.h"
#include "geometry/AbsMesh.h"

CSGNode::CSGNode() { mOwnBound = CBoundingSphere(); }

CSGNode::~CSGNode() {
    if (mpParent) mpParent->RemoveChild(this);
    if (mpChildren) {
        // Work on a copy: deleting a child makes it unlink itself.
        std::vector<CSGNode*> children;
        children.swap(*mpChildren);
        for (CSGNode* child : children) {
            child->mpParent = nullptr;
            child->MarkSubtreeStale();
            if (child->mRefCount == 0) delete child;
        }
        delete mpChildren;
        mpChildren = nullptr;
    }
    delete mpUserData;
}

uint16_t CSGNode::AddRef() {
    // A count held at its limit would let the next releases delete the node
    // under a holder; a count that wraps would delete it at once.
    ZOV_ASSERT(mRefCount < 0xFFFF, "SGNode");
    return ++mRefCount;
}

uint16_t CSGNode::Release() {
    if (mRefCount > 1) return --mRefCount;
    // The last reference, or a release with none left: never wraps.
    mRefCount = 0;
    delete this;
    return 0;
}

uint16_t CSGNode::DropReference() {
    if (mRefCount > 1) return --mRefCount;
    if (mpParent) {
        mRefCount = 0;
        return 0;
    }
    return Release();
}

void CSGNode::AddChild(CSGNode* child) {
    if (!child || child == this) return;
    if (child->mpParent) child->mpParent->RemoveChild(child);
    if (!mpChildren) mpChildren = new std::vector<CSGNode*>;
    mpChildren->push_back(child);
    child->mpParent = this;
    child->MarkSubtreeStale();
    MarkBoundChanged();
    MarkSubtreeChanged();
}

bool CSGNode::RemoveChild(CSGNode* child) {
    if (!child || child->mpParent != this || !mpChildren) return false;
    auto it = std::find(mpChildren->begin(), mpChildren->end(), child);
    if (it != mpChildren->end()) mpChildren->erase(it);
    child->mpParent = nullptr;
    child->MarkSubtreeStale();
    MarkBoundChanged();
    MarkSubtreeChanged();
    return true;
}

void CSGNode::MarkSubtreeChanged() {
    // A value no node has had: a node made where another was never shows
    // that one's serial.
    static uint32_t serial = 0;
    const uint32_t value = ++serial;
    for (CSGNode* n = this; n; n = n->mpParent) n->mSubtreeSerial = value;
}

void CSGNode::ReserveChildren(uint32_t n) {
    if (!mpChildren) mpChildren = new std::vector<CSGNode*>;
    mpChildren->reserve(n);
}

void CSGNode::ReleaseAllChildren() {
    if (!mpChildren) return;
    std::vector<CSGNode*> children(*mpChildren);
    for (CSGNode* child : children) {
        RemoveChild(child);
        child->Release();
    }
}

void CSGNode::DetachAllChildren() {
    if (!mpChildren) return;
    std::vector<CSGNode*> children(*mpChildren);
    for (CSGNode* child : children) RemoveChild(child);
}

CSGNode* CSGNode::FindNode(const std::string& name) {
    if (mName == name) return this;
    if (mpChildren)
        for (CSGNode* child : *mpChildren)
            if (CSGNode* found = child->FindNode(name)) return found;
    return nullptr;
}

void CSGNode::MarkSubtreeStale(bool frame) {
    // A node whose world transform is stale has a stale subtree already.
    if ((mDirty & kNodeDirtyWorld) == kNodeDirtyWorld && (mDirty & kNodeDirtyBound) && (mFrameStale || !frame))
        return;
    mDirty |= kNodeDirtyAll;
    if (frame) mFrameStale = 1;
    if (mpChildren)
        for (CSGNode* child : *mpChildren) child->MarkSubtreeStale(frame);
}

void CSGNode::MarkBoundChanged() {
    for (CSGNode* n = this; n && !(n->mDirty & kNodeDirtyBound); n = n->mpParent) n->mDirty |= kNodeDirtyBound;
}

void CSGNode::MarkTransformChanged() { MarkWorldChanged(true); }

void CSGNode::MarkPositionChanged() { MarkWorldChanged(false); }

void CSGNode::MarkWorldChanged(bool frame) {
    // Force the walk even when this node is already stale: descendants
    // added since may be clean.
    mDirty |= kNodeDirtyAll;
    if (frame) mFrameStale = 1;
    if (mpChildren)
        for (CSGNode* child : *mpChildren) child->MarkSubtreeStale(frame);
    if (mpParent) mpParent->MarkBoundChanged();
}

void CSGNode::ComputeWorld() {
    // The rotation and scale are what they were when nothing but positions
    // changed since they were computed: the same inputs give the same values.
    const bool frame = mFrameStale != 0;
    mFrameStale = 0;
    if (!mpParent) {
        for (int i = 0; i < 3; ++i) mWorldPos[i] = mLocalPos[i];
        if (!frame) return;
        CMatrix3::Copy(mWorldRot, mLocalRot);
        std::copy(mLocalScale, mLocalScale + 3, mWorldScale);
        return;
    }
    if (mpParent->mDirty & kNodeDirtyWorld) mpParent->Refresh(kNodeDirtyWorld);
    const float* pp = mpParent->mWorldPos;
    const float* ps = mpParent->mWorldScale;
    const CVector3 scaled(mLocalPos[0] * ps[0], mLocalPos[1] * ps[1], mLocalPos[2] * ps[2]);
    const CVector3 offset = mpParent->mWorldRot.Transform(scaled);
    mWorldPos[0] = pp[0] + offset.x;
    mWorldPos[1] = pp[1] + offset.y;
    mWorldPos[2] = pp[2] + offset.z;
    if (!frame) return;
    CMatrix3::Multiply(mWorldRot, mLocalRot, mpParent->mWorldRot);
    for (int i = 0; i < 3; ++i) mWorldScale[i] = ps[i] * mLocalScale[i];
}

void CSGNode::Refresh(uint8_t bits) {
    if ((bits & kNodeDirtyWorld) && (mDirty & kNodeDirtyWorld)) {
        ComputeWorld();
        mDirty &= static_cast<uint8_t>(~kNodeDirtyWorld);
    }
    if ((bits & kNodeDirtyBound) && (mDirty & kNodeDirtyBound)) RecalcBound();
}

void CSGNode::SetBoundingSphere(float cx, float cy, float cz, float r) {
    if (mOwnBound.centre[0] == cx && mOwnBound.centre[1] == cy && mOwnBound.centre[2] == cz &&
        mOwnBound.radius == r)
        return;
    mOwnBound = CBoundingSphere(cx, cy, cz, r);
    MarkBoundChanged();
}

void CSGNode::RecalcBound() {
    if (mDirty & kNodeDirtyWorld) Refresh(kNodeDirtyWorld);
    const float scale = std::max({std::fabs(mWorldScale[0]), std::fabs(mWorldScale[1]), std::fabs(mWorldScale[2])});
    CBoundingSphere bound;
    bound.SetCentre(LocalToWorld(mOwnBound.GetCentre()));
    bound.radius = mOwnBound.radius * scale;
    if (mpChildren)
        for (CSGNode* child : *mpChildren) CBoundingSphere::Merge(bound, child->GetBoundingSphere());
    mWorldBound = bound;
    mDirty &= static_cast<uint8_t>(~kNodeDirtyBound);
}

void CSGNode::SetAlpha(uint8_t opacity, uint8_t flag, bool recursive) {
    VisitAlphaMeshes([opacity, flag](CAbsMesh& mesh) { mesh.SetAlpha(opacity, flag); }, recursive);
}

void CSGNode::VisitAlphaMeshes(const std::function<void(CAbsMesh&)>& visit, bool recursive) {
    if (CAbsMesh* mesh = GetMesh()) visit(*mesh);
    if (recursive && mpChildren)
        for (CSGNode* child : *mpChildren) child->VisitAlphaMeshes(visit, true);
}

void CSGNode::SetLODDistances(const std::vector<float>& distances, bool recursive, float farDistance) {
    if (recursive && mpChildren)
        for (CSGNode* child : *mpChildren) child->SetLODDistances(distances, true, farDistance);
}

void CSGNode::CollectMeshNodes(std::vector<CMeshNode*>& list, bool recursive) {
    if (!mpChildren) return;
    for (CSGNode* child : *mpChildren) {
        if (child->IsKindOf(CMeshNode::kClassID))
            child->CollectMeshNodes(list, recursive);
        else if (recursive)
            child->CollectMeshNodes(list, true);
    }
}

void CSGNode::CollectNodes(std::vector<CSGNode*>& list) {
    list.push_back(this);
    if (mpChildren)
        for (CSGNode* child : *mpChildren) child->CollectNodes(list);
}

CPropertySet& CSGNode::EnsureUserData() {
    if (!mpUserData) mpUserData = new CPropertySet;
    return *mpUserData;
}

void CSGNode::SetHiddenFlag(bool on) {
    if (on)
        mDrawFlags |= kNodeHidden;
    else
        mDrawFlags &= static_cast<uint8_t>(~kNodeHidden);
}

void CSGNode::CopyNodeData(const CSGNode& prototype) {
    mName = prototype.mName;
    mDrawFlags = prototype.mDrawFlags;
    std::copy(prototype.mLocalPos, prototype.mLocalPos + 3, mLocalPos);
    CMatrix3::Copy(mLocalRot, prototype.mLocalRot);
    std::copy(prototype.mLocalScale, prototype.mLocalScale + 3, mLocalScale);
    mOwnBound = prototype.mOwnBound;
    if (prototype.mpUserData) EnsureUserData().CopyProperties(*prototype.mpUserData, 1);
    MarkTransformChanged();
}
