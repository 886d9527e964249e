#include "collision/CollisionRecord.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "collision/CollisionSector.h"
#include "collision/CollisionTask.h"
#include "collision/MeshCollisionShape.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/SGGameObject.h"
#include "geometry/AbsMesh.h"
#include "geometry/math/BBox.h"
#include "geometry/math/Triangle.h"
#include "god/Actor.h"
#include "weapons/Projectile.h"

namespace {

float gSmallThreshold = 60.0f;
float gDetailDistance = 4000.0f;
std::vector<CMeshNode*>* gScratchLists[2] = {nullptr, nullptr};

bool IsChildObjectNode(const CSGNode* node, const CGameObject::ChildSet* children)
{
    if (!children) return false;
    for (CGameObject* child : *children)
        if (child->IsKindOf(CSGGameObject::kClassID) && static_cast<CSGGameObject*>(child)->GetNode() == node)
            return true;
    return false;
}

// Calls visit for each mesh node of the model, in node order, leaving out
// the subtrees of the object's child game objects.
template <class TVisit>
void VisitModelMeshNodes(CSGNode* node, const CGameObject::ChildSet* children, TVisit& visit)
{
    const std::vector<CSGNode*>* nodes = node->GetChildren();
    if (!nodes) return;
    for (CSGNode* child : *nodes) {
        if (child->IsKindOf(CMeshNode::kClassID))
            visit(static_cast<CMeshNode*>(child));
        else if (!IsChildObjectNode(child, children))
            VisitModelMeshNodes(child, children, visit);
    }
}


// The centre of the object's world bound (refreshed); zero without a node.
CVector3 BoundCentre(CActor* object)
{
    CSGNode* node = object ? object->GetNode() : nullptr;
    return node ? node->GetBoundingSphere().GetCentre() : CVector3();
}

// The positions of C and K at the closest approach of their motions over
// the pass. Each pair of their meshes that CollideWith tests is as far apart
// then as the two positions, less both objects' reaches: false when they
// are farther apart than the reaches (and a pad well over the sums'
// rounding), so that no pair can meet. The same answer with C and K
// swapped.
bool ApproachWithinReach(CCollisionRecord* c, const CVector3& cNow, CCollisionRecord* k, const CVector3& kNow,
                         CVector3& cAt, CVector3& kAt)
{
    ClosestApproach(c->GetStoredPosition(), cNow, k->GetStoredPosition(), kNow, cAt, kAt);
    const float reach = c->GetMeshReach() + k->GetMeshReach();
    const float span = (std::fabs(kAt.x) + std::fabs(kAt.y) + std::fabs(kAt.z)) +
                       (std::fabs(cAt.x) + std::fabs(cAt.y) + std::fabs(cAt.z));
    const float limit = reach + 1e-5f * (span + reach);
    return !((kAt - cAt).LengthSquared() > limit * limit);
}

// The mesh's box tree, built on first need; none for a mesh without
// collision triangles.
const CBBox* BoxTreeOf(CAbsMesh* mesh)
{
    mesh->Prepare();
    return mesh->GetBoxTree();
}

// Empties the scratch list when the test that filled it returns.
struct SScratchScope {
    std::vector<CMeshNode*>& list;
    explicit SScratchScope(int which) : list(GetCollisionScratchList(which)) { list.clear(); }
    ~SScratchScope() { list.clear(); }
};

}  // namespace

void CollectOwnMeshNodes(CActor* object, std::vector<CMeshNode*>& list)
{
    auto add = [&list](CMeshNode* mesh) { list.push_back(mesh); };
    if (CSGNode* node = object ? object->GetNode() : nullptr) VisitModelMeshNodes(node, object->GetChildren(), add);
}

void ApplyBoxTreeLevel(CActor* object)
{
    if (!object) return;
    CValue& level = object->GetProperty("bboxlevel");
    const uint16_t boxLevel =
        (level.GetType() == kValueEmpty || level.GetType() == kValueInvalid) ? 0 : static_cast<uint16_t>(level.AsULong());
    SScratchScope scratch(0);
    CollectOwnMeshNodes(object, scratch.list);
    for (CMeshNode* node : scratch.list)
        if (node->GetFlags() & kMeshNodeBoxTreeLevel) node->GetMesh()->SetBoxTreeLevel(boxLevel);
}

// --- Record ---

CCollisionRecord::CCollisionRecord() { mMeshNodes.reserve(4); }

CCollisionRecord::~CCollisionRecord() { delete mpClearanceBox; }

void CCollisionRecord::Init(CActor* object)
{
    mpObject = object;
    mWatched = 0;
    StorePosition();
    // The mesh nodes are found here, once, and the meshes' collision data
    // built rather than on the first precise test, so that a pass takes
    // nothing from the heap for an object meeting another for the first
    // time. A mesh reset later is prepared again when next needed.
    CollectMeshNodes();
    ApplyBoxTreeLevel(object);
    for (CMeshNode* node : mMeshNodes) node->GetMesh()->Prepare();
    mLarge = object->GetBoundingRadius() > gSmallThreshold ? 1 : 0;
    StorePosition();
    mSphereStale = 1;
    mpClearanceBase = nullptr;
    delete mpClearanceBox;
    mpClearanceBox = nullptr;
    mPredicting = 0;
    mPredictedHit = 0;
    mpPredictedShape = nullptr;
    if (object->IsTerrainCollide() && object->IsTerrainPathChecked()) PredictProjectilePath();
}

void CCollisionRecord::PredictProjectilePath()
{
    if (!mpObject || !mpObject->IsKindOf(CProjectile::kClassID)) return;
    CProjectile* projectile = static_cast<CProjectile*>(mpObject);
    CCollisionTask* task = CCollisionTask::GetInstance();
    if (!task) return;
    ++task->GetCounters().laserVsTerrainChecks;
    const CVector3 from = CollisionRecordWorldPosition(this);
    const CVector3 to = from + projectile->GetVelocity() * projectile->GetLifespan();
    CVector3 point;
    CVector3 normal;
    CMeshCollisionShape* shape = nullptr;
    const bool hit = task->FindSegmentHit(from, to, point, normal, shape, false, true, this) == 0;
    SetPrediction(true, hit, point, normal, hit ? shape : nullptr);
}

void CCollisionRecord::ResetHit()
{
    mHitDistance = kNoHitDistance;
    mpHitRecord = nullptr;
    mpHitShape = nullptr;
    mpTerrainHit = nullptr;
    MarkSphereStale();
}

void CCollisionRecord::StorePosition()
{
    mStoredPosition = CollisionRecordWorldPosition(this);
    mPreviousCentre = BoundCentre(mpObject);
}

void CCollisionRecord::RefreshSweptSphere()
{
    CSGNode* node = mpObject ? mpObject->GetNode() : nullptr;
    mSweptSphere = node ? node->GetBoundingSphere() : CBoundingSphere();
    if (mSweptSphere.GetCentre() != mPreviousCentre) {
        const CBoundingSphere previous(mPreviousCentre.x, mPreviousCentre.y, mPreviousCentre.z, mSweptSphere.radius);
        CBoundingSphere::Merge(mSweptSphere, previous);
    }
    mSphereStale = 0;
}

const CBoundingSphere& CCollisionRecord::GetSweptSphere()
{
    if (mSphereStale) RefreshSweptSphere();
    return mSweptSphere;
}

float CCollisionRecord::GetMeshReach()
{
    if (!mReachStale) return mMeshReach;
    CSGNode* node = mpObject ? mpObject->GetNode() : nullptr;
    mMeshReach = 0.0f;
    if (node) {
        const CVector3 at = CVector3::FromArray(GetNodeWorldPosition(node));
        for (CMeshNode* mesh : GetOwnMeshNodes()) {
            const CVector3 centre = CVector3::FromArray(GetNodeWorldPosition(mesh));
            mMeshReach = std::max(mMeshReach, (centre - at).Length() + mesh->GetBoundingSphere().radius);
        }
    }
    mReachStale = 0;
    return mMeshReach;
}

void CCollisionRecord::CollectMeshNodes()
{
    mMeshNodes.clear();
    CSGNode* node = mpObject ? mpObject->GetNode() : nullptr;
    mpMeshRoot = node;
    mMeshSerial = node ? node->GetSubtreeSerial() : 0;
    mChildEdits = mpObject ? mpObject->GetChildEdits() : 0;
    CollectOwnMeshNodes(mpObject, mMeshNodes);
}

const std::vector<CMeshNode*>& CCollisionRecord::GetOwnMeshNodes()
{
    // The walk's answer depends on the object's node, the nodes under it
    // and which of them are child objects': the list holds while none of
    // these changed. The children's edits are counted by the object, so
    // that children coming and going in play (effects) need no list of
    // their nodes kept here.
    const CSGNode* node = mpObject ? mpObject->GetNode() : nullptr;
    const bool holds = node == mpMeshRoot && (!node || node->GetSubtreeSerial() == mMeshSerial) &&
                       (!mpObject || mpObject->GetChildEdits() == mChildEdits);
    if (!holds) CollectMeshNodes();
    return mMeshNodes;
}

void CCollisionRecord::RemoveFromSector()
{
    if (mpSector) mpSector->RemoveRecord(this);
}

void CCollisionRecord::SetPrediction(bool predicting, bool hit, const CVector3& point, const CVector3& normal,
                                     CMeshCollisionShape* shape)
{
    mPredicting = predicting ? 1 : 0;
    mPredictedHit = hit ? 1 : 0;
    mPredictedPoint = point;
    mPredictedNormal = normal;
    mpPredictedShape = shape;
    if (shape) shape->MarkPredicted();
}

bool CCollisionRecord::CheckPredictedHit()
{
    if (!mPredicting || !mPredictedHit || !mpObject) return false;
    float reach = (CollisionRecordWorldPosition(this) - mStoredPosition).Length();
    if (!mpObject->IsKindOf(kStretchedBoltClassID)) reach += mpObject->GetBoundingRadius();
    const float d = (mPredictedPoint - mStoredPosition).Length();
    if (!(d <= reach && d < mHitDistance)) return false;
    mHitDistance = d;
    mpHitShape = mpPredictedShape;
    mpHitRecord = nullptr;
    mpTerrainHit = nullptr;
    mHitPoint = mPredictedPoint;
    mHitNormal = mPredictedNormal;
    return true;
}

void CCollisionRecord::ForgetPredictedShape(const CMeshCollisionShape* shape)
{
    if (mpPredictedShape != shape) return;
    mPredictedHit = 0;
    mpPredictedShape = nullptr;
}

void CCollisionRecord::BuildCameraClearanceBox()
{
    if (!mpObject) return;
    std::vector<CMeshNode*> meshNodes;
    CollectOwnMeshNodes(mpObject, meshNodes);
    std::vector<CGameObject*> objects;
    CollectGameObjectTree(mpObject, objects);
    for (CGameObject* object : objects) {
        if (!object->IsKindOf(CSGGameObject::kClassID)) continue;
        CSGNode* node = static_cast<CSGGameObject*>(object)->GetNode();
        if (!node || !node->IsKindOf(CCameraNode::kClassID)) continue;
        const float n = static_cast<CCameraNode*>(node)->GetNearZ();
        const CVector3 eye = CVector3::FromArray(GetNodeWorldPosition(node));
        const CVector3 top = eye + CVector3(0, 0, n);
        const CVector3 bottom = eye - CVector3(0, 0, n);
        for (CMeshNode* meshNode : meshNodes) {
            const CBBox* tree = BoxTreeOf(meshNode->GetMesh());
            if (!tree) continue;
            const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(meshNode));
            const CMatrix3& r = *GetNodeWorldOrientation(meshNode);
            const CVector3 a = r.TransformTransposed(top - p);
            const CVector3 b = r.TransformTransposed(bottom - p);
            CVector3 entry;
            if (!AABoxIntersectsSegment(tree->box.GetCenter(), tree->box.GetHalfExtents(), a, b, entry)) continue;
            delete mpClearanceBox;
            mpClearanceBase = tree;
            mpClearanceBox = new CAbsBox(tree->box);
            mpClearanceBox->Extend(a);
            mpClearanceBox->Extend(b);
            break;
        }
    }
}

bool CCollisionRecord::IntersectsTriangle(const CTriangle& triangle)
{
    for (CMeshNode* node : GetOwnMeshNodes()) {
        CAbsMesh* mesh = node->GetMesh();
        const CBBox* tree = BoxTreeOf(mesh);
        if (!tree) continue;
        if (tree == mpClearanceBase && mpClearanceBox) {
            CBBox replacement;
            replacement.box = *mpClearanceBox;
            if (BoxTreeIntersectsTriangle(&replacement, triangle)) return true;
            continue;
        }
        if (BoxTreeIntersectsTriangle(tree, triangle, mesh->GetBoxTreeLevel())) return true;
    }
    return false;
}

bool CCollisionRecord::CollideWith(CCollisionRecord* collider, float& otherMoved, float& hitDistance,
                                   CVector3& point, CVector3& otherNormal, CVector3& ownNormal)
{
    const CVector3 cNow = CollisionRecordWorldPosition(this);
    const CVector3 kNow = CollisionRecordWorldPosition(collider);
    CVector3 cAt, kAt;
    if (!ApproachWithinReach(this, cNow, collider, kNow, cAt, kAt)) return false;
    const CVector3 dC = cAt - cNow;
    const CVector3 dK = kAt - kNow;

    const std::vector<CMeshNode*>& ownNodes = GetOwnMeshNodes();
    const std::vector<CMeshNode*>& colliderNodes = collider->GetOwnMeshNodes();
    const CBBox* leafC = nullptr;
    const CBBox* leafK = nullptr;
    CMeshNode* nodeC = nullptr;
    CMeshNode* nodeK = nullptr;
    CVector3 pcFound, pkFound;
    for (CMeshNode* k : colliderNodes) {
        const CVector3 pk = CVector3::FromArray(GetNodeWorldPosition(k)) + dK;
        for (CMeshNode* c : ownNodes) {
            const CVector3 pc = CVector3::FromArray(GetNodeWorldPosition(c)) + dC;
            const float reach = k->GetBoundingSphere().radius + c->GetBoundingSphere().radius;
            if (!((pk - pc).Length() < reach)) continue;
            const CBBox* treeK = BoxTreeOf(k->GetMesh());
            const CBBox* treeC = BoxTreeOf(c->GetMesh());
            if (!treeK || !treeC) continue;
            const CMatrix3& rc = *GetNodeWorldOrientation(c);
            const CMatrix3& rk = *GetNodeWorldOrientation(k);
            CMatrix3 rcT, relative;
            CMatrix3::Transpose(rcT, rc);
            CMatrix3::Multiply(relative, rk, rcT);
            const CVector3 offset = rc.TransformTransposed(pk - pc);
            if (CBBox::FindOverlappingLeaves(treeC, treeK, offset, relative, leafC, leafK,
                                             c->GetMesh()->GetBoxTreeLevel(), k->GetMesh()->GetBoxTreeLevel())) {
                nodeC = c;
                nodeK = k;
                pcFound = pc;
                pkFound = pk;
                break;
            }
        }
        if (nodeC) break;
    }
    if (!nodeC) return false;

    point = cNow;
    const CMatrix3& rc = *GetNodeWorldOrientation(nodeC);
    const CMatrix3& rk = *GetNodeWorldOrientation(nodeK);
    otherNormal = rc.Transform(BoxContactNormal(leafC->box, rc.TransformTransposed(pkFound - pcFound)));
    ownNormal = rk.Transform(BoxContactNormal(leafK->box, rk.TransformTransposed(pcFound - pkFound)));
    otherMoved = (mStoredPosition - cNow).Length();
    hitDistance = (collider->mStoredPosition - cNow).Length();
    return true;
}

// --- Pool ---

namespace {

struct SPoolHolder {
    CCollisionRecordPool pool;
    SPoolHolder() { pool.records.reserve(pool.capacity); }
};

void AddToPool(CCollisionRecordPool& pool, CCollisionRecord* record)
{
    pool.records.push_back(record);
    if (pool.records.size() > pool.highWaterCount) pool.highWaterCount = static_cast<uint32_t>(pool.records.size());
}

}  // namespace

CCollisionRecordPool& GetCollisionRecordPool()
{
    // Never destroyed: objects that go while the process exits (those of a
    // class whose static registration unregisters it) still give their
    // records back here, after any static made before the pool was.
    static SPoolHolder& holder = *new SPoolHolder;
    return holder.pool;
}

void PreallocateCollisionRecords()
{
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    while (pool.records.size() < pool.capacity) {
        auto* record = new (std::nothrow) CCollisionRecord;
        if (!record) return;
        AddToPool(pool, record);
    }
}

void FreeCollisionRecordPool()
{
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    for (CCollisionRecord* record : pool.records) delete record;
    pool.records.clear();
}

CCollisionRecord* TakeCollisionRecord()
{
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    if (!pool.records.empty() && !pool.locked) {
        CCollisionRecord* record = pool.records.back();
        pool.records.pop_back();
        return record;
    }
    auto* record = new (std::nothrow) CCollisionRecord;
    if (record) ++pool.allocatedCount;
    return record;
}

void GiveBackCollisionRecord(CCollisionRecord* record)
{
    if (!record) return;
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    if (pool.records.size() < pool.capacity && !pool.locked) {
        AddToPool(pool, record);
        return;
    }
    delete record;
    ++pool.deletedCount;
}

// --- Free tests ---

CVector3 CollisionRecordWorldPosition(const CCollisionRecord* record)
{
    CActor* object = record ? record->GetObject() : nullptr;
    CSGNode* node = object ? object->GetNode() : nullptr;
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

bool CollisionRecordsApproach(CCollisionRecord* a, CCollisionRecord* b)
{
    CVector3 aAt, bAt;
    return ApproachWithinReach(a, CollisionRecordWorldPosition(a), b, CollisionRecordWorldPosition(b), aAt, bAt);
}

bool CollisionSpheresOverlap(CCollisionRecord* a, CCollisionRecord* b)
{
    const CBoundingSphere& sb = b->GetSweptSphere();
    const CBoundingSphere& sa = a->GetSweptSphere();
    const float reach = sa.radius + sb.radius;
    return (sa.GetCentre() - sb.GetCentre()).LengthSquared() < reach * reach;
}

void ClosestApproach(const CVector3& a0, const CVector3& a1, const CVector3& b0, const CVector3& b1,
                     CVector3& aOut, CVector3& bOut)
{
    float s = 0.0f;
    if (a0 != a1 || b0 != b1) {
        const CVector3 w = b0 - a0;
        const CVector3 u = (b1 - a1) - (b0 - a0);
        const float uu = CVector3::Dot(u, u);
        // Points moving alike keep their distance: any time is closest.
        if (uu > 0.0f) s = -CVector3::Dot(w, u) / uu;
    }
    if (s <= 0.0f) {
        aOut = a0;
        bOut = b0;
    } else if (s < 1.0f) {
        aOut = a0 + (a1 - a0) * s;
        bOut = b0 + (b1 - b0) * s;
    } else {
        aOut = a1;
        bOut = b1;
    }
}

bool CollisionRecordHitBySegment(CCollisionRecord* record, const CVector3& from, const CVector3& to,
                                 CVector3& point, float radius)
{
    CActor* object = record->GetObject();
    if (!object) return false;
    const float reach = radius + object->GetBoundingRadius();
    const CVector3 centre = BoundCentre(object);
    CVector3 objectAt, segmentAt;
    ClosestApproach(record->GetPreviousCentre(), centre, from, to, objectAt, segmentAt);
    if ((objectAt - segmentAt).LengthSquared() > reach * reach) return false;
    // The object stays where it is now; the segment moves the other way.
    const CVector3 shift = objectAt - centre;
    const CVector3 a = from - shift;
    const CVector3 b = to - shift;
    bool found = false;
    float nearest = 0.0f;
    for (CMeshNode* node : record->GetOwnMeshNodes()) {
        const CBBox* tree = BoxTreeOf(node->GetMesh());
        if (!tree) continue;
        const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(node));
        const CMatrix3& r = *GetNodeWorldOrientation(node);
        const CVector3 la = r.TransformTransposed(a - p);
        const CVector3 lb = r.TransformTransposed(b - p);
        const CVector3 half = tree->box.GetHalfExtents() + CVector3(radius, radius, radius);
        CVector3 entry;
        if (!AABoxIntersectsSegment(tree->box.GetCenter(), half, la, lb, entry)) continue;
        const float d = (entry - la).LengthSquared();
        if (!found || d < nearest) {
            nearest = d;
            point = p + r.Transform(entry) + shift;
            found = true;
        }
    }
    return found;
}

void CollectGameObjectTree(CGameObject* object, std::vector<CGameObject*>& list)
{
    if (!object) return;
    list.push_back(object);
    if (const CGameObject::ChildSet* children = object->GetChildren())
        for (CGameObject* child : *children) CollectGameObjectTree(child, list);
}

CVector3& CopyVector3(CVector3& dst, const CVector3& src)
{
    dst = src;
    return dst;
}

std::vector<CMeshNode*>& GetCollisionScratchList(int which)
{
    std::vector<CMeshNode*>*& list = gScratchLists[which ? 1 : 0];
    if (!list) list = new std::vector<CMeshNode*>;
    return *list;
}

void MakeCollisionScratchRoom(size_t count)
{
    for (int which = 0; which < 2; ++which) {
        std::vector<CMeshNode*>& list = GetCollisionScratchList(which);
        if (list.capacity() < count) list.reserve(count);
    }
}

void FreeCollisionScratchLists()
{
    for (std::vector<CMeshNode*>*& list : gScratchLists) {
        delete list;
        list = nullptr;
    }
}

float GetCollisionSmallThreshold() { return gSmallThreshold; }
void SetCollisionSmallThreshold(float threshold) { gSmallThreshold = threshold; }
float GetCollisionDetailDistance() { return gDetailDistance; }
void SetCollisionDetailDistance(float distance) { gDetailDistance = distance; }
