#include "collision/CollisionSector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "collision/CollisionCounters.h"
#include "collision/CollisionRecord.h"
#include "core/KeptList.h"
#include "collision/KeptNodes.h"
#include "collision/MeshCollisionShape.h"
#include "collision/PlanarCollisionShape.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Viewport.h"
#include "god/Actor.h"

namespace {

std::vector<CCollisionSector*> gActiveLeaves;
std::vector<CCollisionRecord*> gLargeRecords;
// The sectors in being (spares included): no more leaves can be active.
size_t gSectorCount = 0;
uint32_t gQueryStamp = 0;
// The update's lists of records outside the world and of records that left it.
CKeptList<CCollisionRecord*> gOutsideList;
CKeptList<CCollisionRecord*> gEscapedList;
// The pass's copy of the active leaves and its cameras.
CKeptList<CCollisionSector*> gPassLeaves;
CKeptList<const CCameraView*> gPassViews;

template <class T>
bool EraseOne(std::vector<T*>& list, const T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

template <class T>
void AddUnique(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool BoxesOverlap(const CAbsBox& a, const CAbsBox& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || a.max[i] < b.min[i]) return false;
    return true;
}

// A leaf's records include a collider and a collidee.
bool HasColliderAndCollidee(const std::vector<CCollisionRecord*>& records)
{
    bool collider = false, collidee = false;
    for (CCollisionRecord* record : records) {
        CActor* object = record->GetObject();
        if (!object) continue;
        collider = collider || object->IsCollider();
        collidee = collidee || object->IsCollidee();
        if (collider && collidee) return true;
    }
    return false;
}

}  // namespace

CCollisionSector::CCollisionSector(CCollisionSector* parent) : mpParent(parent)
{
    // The lists of active leaves grow with the sectors, so that a pass
    // marking leaves active or copying them takes nothing from the heap.
    ++gSectorCount;
    MakeListRoom(gActiveLeaves, gSectorCount);
    gPassLeaves.Reserve(gSectorCount);
    // A pass looks through the players' cameras at most: the full-screen
    // panel has none.
    gPassViews.Reserve(CAbs3DEngine::kNumPlayerPanels);
}

CCollisionSector::~CCollisionSector()
{
    --gSectorCount;
    if (mActive) EraseOne(gActiveLeaves, this);
    DeleteChildren();
    for (CCollisionSector* spare : mSpareSectors) delete spare;
}

void CCollisionSector::DeleteChildren()
{
    for (CCollisionSector*& child : mChildren) {
        delete child;
        child = nullptr;
    }
    mSplit = 0;
}

void CCollisionSector::RecycleChildren()
{
    CCollisionSector* root = this;
    while (root->mpParent) root = root->mpParent;
    for (CCollisionSector*& child : mChildren) {
        if (!child) continue;
        if (child->mSplit) child->RecycleChildren();
        if (child->mActive) {
            child->mActive = 0;
            EraseOne(gActiveLeaves, child);
        }
        child->mpParent = nullptr;
        child->mCollidees = child->mOthers = child->mStatics = 0;
        child->mFrameCounter = 0;
        child->mRecords.clear();
        child->mMeshShapes.clear();
        child->mPlanarShapes.clear();
        root->mSpareSectors.push_back(child);
        child = nullptr;
    }
    mSplit = 0;
}

CCollisionSector* CCollisionSector::NewChild()
{
    CCollisionSector* root = this;
    while (root->mpParent) root = root->mpParent;
    CCollisionSector* child = root->mSpareSectors.empty() ? root->MakeSpare() : root->mSpareSectors.back();
    if (!root->mSpareSectors.empty()) root->mSpareSectors.pop_back();
    child->mpParent = this;
    return child;
}

CCollisionSector* CCollisionSector::MakeSpare()
{
    auto* spare = new CCollisionSector;
    ++mSectorsMade;
    spare->GiveRoom(mRecordRoom, mShapeRoom);
    // Every sector of the tree may wait among the spares at once.
    MakeListRoom(mSpareSectors, gSectorCount);
    return spare;
}

size_t CCollisionSector::SplitsRecordsMayHold() const
{
    const size_t collidees = mCollidees;
    if (collidees < kSplitCount) return 0;
    size_t splits = 0;
    size_t sectors = 1;  // at this depth (no more counted than the collidees)
    float side = GetMinDimension();
    for (int depth = 0; depth < 64 && side > kCollideeSplitSide; ++depth, side *= 0.5f) {
        splits += std::min(sectors, collidees / kMergeCount);
        sectors = std::min(8 * sectors, collidees);
    }
    return splits;
}

size_t CCollisionSector::CountStaticSplits() const
{
    if (!mSplit) return 0;
    size_t splits = mStatics >= kSplitCount && GetMinDimension() > kStaticSplitSide ? 1 : 0;
    for (const CCollisionSector* child : mChildren) splits += child->CountStaticSplits();
    return splits;
}

void CCollisionSector::GiveRoom(size_t records, size_t shapes)
{
    MakeListRoom(mRecords, records);
    MakeListsRoom(shapes, mMeshShapes, mPlanarShapes);
    if (mSplit)
        for (CCollisionSector* child : mChildren) child->GiveRoom(records, shapes);
}

void CCollisionSector::MakeRoom()
{
    if (mpParent) return;
    const size_t records = mCollidees + mOthers + mOutside.size() > 0 ? GetRecordRoom() : 0;
    const size_t shapes = mStatics;
    if (records > mRecordRoom || shapes > mShapeRoom) {
        // Growing at least twice, so that room made object by object stays linear.
        if (records > mRecordRoom) mRecordRoom = std::max(records, 2 * mRecordRoom);
        if (shapes > mShapeRoom) mShapeRoom = std::max(shapes, 2 * mShapeRoom);
        // The update's lists trade storage with the outside list.
        MakeListRoom(mOutside, mRecordRoom);
        gOutsideList.Reserve(mRecordRoom);
        gEscapedList.Reserve(mRecordRoom);
        GiveRoom(mRecordRoom, mShapeRoom);
        for (CCollisionSector* spare : mSpareSectors) spare->GiveRoom(mRecordRoom, mShapeRoom);
    }
    // Static shapes keep their splits (they are made as the shapes register);
    // the sectors made beyond those serve the records' splits as they come
    // and go.
    if (mStatics != mStaticsCounted) {
        mStaticSplits = CountStaticSplits();
        mStaticsCounted = mStatics;
    }
    const size_t sectors = 8 * (SplitsRecordsMayHold() + mStaticSplits);
    while (mSectorsMade < sectors) mSpareSectors.push_back(MakeSpare());
}

void CCollisionSector::SetBox(const CVector3& lo, const CVector3& hi)
{
    SetBox(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

void CCollisionSector::SetBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    CAbsBox::SetBox(minX, minY, minZ, maxX, maxY, maxZ);
    mSphere.SetCentre(GetCenter());
    mSphere.radius = GetHalfExtents().Length();
}

uint32_t CCollisionSector::OctantOf(const CVector3& p) const
{
    const CVector3 c = GetCenter();
    return (p.x >= c.x ? 2u : 0u) + (p.y >= c.y ? 1u : 0u) + (p.z < c.z ? 4u : 0u);
}

CCollisionSector* CCollisionSector::FindLeaf(const CVector3& p)
{
    if (!AABoxContainsPoint(*this, p)) return mpParent ? nullptr : this;
    if (!mSplit) return this;
    for (CCollisionSector* child : mChildren)
        if (AABoxContainsPoint(*child, p)) return child->FindLeaf(p);
    return this;
}

size_t CCollisionSector::GetRecordRoom() const
{
    const CCollisionSector* root = this;
    while (root->mpParent) root = root->mpParent;
    return size_t(root->mCollidees) + root->mOthers + root->mOutside.size() + 1;
}

void CCollisionSector::AddRecordTo(std::vector<CCollisionRecord*>& list, CCollisionRecord* record) const
{
    if (list.size() == list.capacity()) MakeListRoom(list, GetRecordRoom());
    list.push_back(record);
}

void CCollisionSector::AddUniqueRecordTo(std::vector<CCollisionRecord*>& list, CCollisionRecord* record) const
{
    if (std::find(list.begin(), list.end(), record) == list.end()) AddRecordTo(list, record);
}

void CCollisionSector::MarkActive()
{
    if (mActive) return;
    mActive = 1;
    gActiveLeaves.push_back(this);
}

void CCollisionSector::AdjustCount(CCollisionRecord* record, int delta)
{
    uint32_t& count = record->IsCountedCollidee() ? mCollidees : mOthers;
    if (delta > 0) ++count;
    else if (count > 0) --count;
}

// --- Placement ---

uint32_t CCollisionSector::InsertRecord(CCollisionRecord* record, const CVector3& position)
{
    if (!AABoxContainsPoint(*this, position)) {
        if (mpParent) return 0;
        AddUniqueRecordTo(mOutside, record);
        record->SetSector(this);
        return 0;
    }
    if (!mpParent) record->SetCountedCollidee(record->GetObject() && record->GetObject()->IsCollidee());
    AdjustCount(record, +1);
    if (mSplit) {
        uint32_t taken = 0;
        for (CCollisionSector* child : mChildren) taken += child->InsertRecord(record, position);
        return taken;
    }
    AddRecordTo(mRecords, record);
    record->SetSector(this);
    MarkActive();
    if (record->IsLarge()) AddUnique(gLargeRecords, record);
    return 1;
}

void CCollisionSector::RemoveRecord(CCollisionRecord* record)
{
    if (record->IsLarge()) EraseOne(gLargeRecords, record);
    if (!mpParent && EraseOne(mOutside, record)) {
        record->SetSector(nullptr);
        return;
    }
    if (record->GetSector() != this) return;
    for (CCollisionSector* sector = this; sector; sector = sector->mpParent) sector->AdjustCount(record, -1);
    EraseOne(mRecords, record);
    record->SetSector(nullptr);
}

void CCollisionSector::InsertMeshShape(CMeshCollisionShape* shape)
{
    CAbsBox box;
    if (!shape->ComputeWorldBox(box)) return;
    shape->SetTreeBox(box);
    InsertMeshShapeBox(shape, box);
}

void CCollisionSector::InsertMeshShapeBox(CMeshCollisionShape* shape, const CAbsBox& box)
{
    if (!BoxesOverlap(*this, box)) return;
    ++mStatics;
    if (mSplit) {
        for (CCollisionSector* child : mChildren) child->InsertMeshShapeBox(shape, box);
        return;
    }
    mMeshShapes.push_back(shape);
}

void CCollisionSector::RemoveMeshShape(CMeshCollisionShape* shape) { RemoveMeshShapeBox(shape, shape->GetTreeBox()); }

bool CCollisionSector::RemoveMeshShapeBox(CMeshCollisionShape* shape, const CAbsBox& box)
{
    if (!BoxesOverlap(*this, box)) return false;
    bool held = false;
    if (mSplit) {
        for (CCollisionSector* child : mChildren) held = child->RemoveMeshShapeBox(shape, box) || held;
    } else {
        held = EraseOne(mMeshShapes, shape);
    }
    if (held && mStatics > 0) --mStatics;
    return held;
}

void CCollisionSector::InsertPlanarShape(CPlanarCollisionShape* shape) { InsertPlanarShapeBox(shape); }

void CCollisionSector::InsertPlanarShapeBox(CPlanarCollisionShape* shape)
{
    if (!BoxesOverlap(*this, shape->GetBox())) return;
    ++mStatics;
    if (mSplit) {
        for (CCollisionSector* child : mChildren) child->InsertPlanarShapeBox(shape);
        return;
    }
    AddUnique(mPlanarShapes, shape);
}

void CCollisionSector::RemovePlanarShape(CPlanarCollisionShape* shape) { RemovePlanarShapeBox(shape); }

bool CCollisionSector::RemovePlanarShapeBox(CPlanarCollisionShape* shape)
{
    if (!BoxesOverlap(*this, shape->GetBox())) return false;
    bool held = false;
    if (mSplit) {
        for (CCollisionSector* child : mChildren) held = child->RemovePlanarShapeBox(shape) || held;
    } else {
        held = EraseOne(mPlanarShapes, shape);
    }
    if (held && mStatics > 0) --mStatics;
    return held;
}

void CCollisionSector::Reset()
{
    DeleteChildren();
    for (CCollisionRecord* record : mRecords) record->SetSector(nullptr);
    for (CCollisionRecord* record : mOutside) record->SetSector(nullptr);
    mCollidees = mOthers = mStatics = 0;
    mOutside.clear();
    mRecords.clear();
    mMeshShapes.clear();
    mPlanarShapes.clear();
    for (CCollisionSector* spare : mSpareSectors) delete spare;
    mSpareSectors.clear();
    mSpareSectors.shrink_to_fit();
    mRecordRoom = mShapeRoom = mSectorsMade = mStaticSplits = 0;
    mStaticsCounted = 0;
    for (CCollisionSector* leaf : gActiveLeaves) leaf->mActive = 0;
    gActiveLeaves.clear();
    gLargeRecords.clear();
    // Empty lists give their storage back: a collapsed tree holds nothing.
    mOutside.shrink_to_fit();
    mRecords.shrink_to_fit();
    mMeshShapes.shrink_to_fit();
    mPlanarShapes.shrink_to_fit();
}

// --- Update ---

bool CCollisionSector::Update(bool registration)
{
    // Records that came back into the world rejoin the tree. The two lists
    // trade storage, so neither allocates once both have grown.
    CKeptList<CCollisionRecord*>::CLoan outsideLoan(gOutsideList);
    std::vector<CCollisionRecord*>& outside = outsideLoan.List();
    outside.swap(mOutside);
    for (CCollisionRecord* record : outside) {
        record->StorePosition();
        const CVector3 position = CollisionRecordWorldPosition(record);
        if (AABoxContainsPoint(*this, position)) InsertRecord(record, position);
        else AddRecordTo(mOutside, record);
    }
    for (CCollisionSector* leaf : gActiveLeaves) leaf->mActive = 0;
    gActiveLeaves.clear();
    CKeptList<CCollisionRecord*>::CLoan escapedLoan(gEscapedList);
    std::vector<CCollisionRecord*>& escaped = escapedLoan.List();
    const bool split = UpdateNode(escaped, registration);
    for (CCollisionRecord* record : escaped) {
        AddUniqueRecordTo(mOutside, record);
        record->SetSector(this);
    }
    return split;
}

bool CCollisionSector::UpdateNode(std::vector<CCollisionRecord*>& escaped, bool registration)
{
    ++mFrameCounter;
    if (!registration && mCollidees + mOthers == 0) {
        // Nothing to move below; a sector emptied by removals still merges.
        if (mSplit && MayMerge()) Merge();
        return false;
    }
    bool split = false;
    if (mSplit)
        for (CCollisionSector* child : mChildren) split = child->UpdateNode(mRecords, registration) || split;

    // Records of a leaf that moved out, and records handed up by the
    // children, go where their positions now lie. A leaf keeps those that
    // stay in their order, in the list's own storage.
    size_t kept = 0;
    for (size_t i = 0; i < mRecords.size(); ++i) {
        CCollisionRecord* record = mRecords[i];
        record->MarkSphereStale();
        const CVector3 position = CollisionRecordWorldPosition(record);
        if (AABoxContainsPoint(*this, position)) {
            if (!mSplit) {
                mRecords[kept++] = record;
                record->SetSector(this);
            } else {
                for (CCollisionSector* child : mChildren) child->InsertRecord(record, position);
            }
        } else {
            AddRecordTo(escaped, record);
            AdjustCount(record, -1);
            record->SetSector(nullptr);
        }
    }
    mRecords.resize(kept);

    const float side = GetMinDimension();
    if (!mSplit) {
        const bool full = (mStatics >= kSplitCount && side > kStaticSplitSide) ||
                          (mCollidees >= kSplitCount && side > kCollideeSplitSide);
        if (full && (registration || HasColliderAndCollidee(mRecords))) {
            Split();
            split = true;
        }
    } else if (MayMerge()) {
        Merge();
    }
    if (!mSplit && !mRecords.empty()) MarkActive();
    return split;
}

bool CCollisionSector::MayMerge() const
{
    return (mStatics < kSplitCount || GetMinDimension() <= kStaticSplitSide) && mCollidees < kMergeCount;
}

void CCollisionSector::Split()
{
    if (mSplit) return;
    const CVector3 lo = GetMin(), c = GetCenter(), hi = GetMax();
    // A crowd of records splitting the sector will spread over the
    // children: each has room for the tree's records from the start, so that
    // one taking its first record in a later pass takes nothing from the
    // heap. A sector split by static shapes alone leaves its children bare.
    const size_t room = mCollidees + mOthers > 0 ? GetRecordRoom() : 0;
    for (uint32_t i = 0; i < 8; ++i) {
        CCollisionSector* child = NewChild();
        const float x0 = (i & 2) ? c.x : lo.x, x1 = (i & 2) ? hi.x : c.x;
        const float y0 = (i & 1) ? c.y : lo.y, y1 = (i & 1) ? hi.y : c.y;
        const float z0 = (i & 4) ? lo.z : c.z, z1 = (i & 4) ? c.z : hi.z;
        child->SetBox(x0, y0, z0, x1, y1, z1);
        MakeListRoom(child->mRecords, room);
        mChildren[i] = child;
    }
    mSplit = 1;
    if (mActive) {
        mActive = 0;
        EraseOne(gActiveLeaves, this);
    }
    // The list keeps its storage: the children's updates hand records up
    // through it.
    size_t kept = 0;
    for (size_t i = 0; i < mRecords.size(); ++i) {
        CCollisionRecord* record = mRecords[i];
        if (record->IsLarge()) EraseOne(gLargeRecords, record);
        const CVector3 position = CollisionRecordWorldPosition(record);
        uint32_t taken = 0;
        for (CCollisionSector* child : mChildren) taken += child->InsertRecord(record, position);
        if (taken == 0) {
            // Its position changed since the last update and lies in no
            // child: it stays here until the next update hands it on.
            mRecords[kept++] = record;
            if (record->IsLarge()) AddUnique(gLargeRecords, record);
        }
    }
    mRecords.resize(kept);
    // The shape lists keep their storage too, for the merge that takes the
    // children's shapes back.
    for (CMeshCollisionShape* shape : mMeshShapes)
        for (CCollisionSector* child : mChildren) child->InsertMeshShapeBox(shape, shape->GetTreeBox());
    mMeshShapes.clear();
    for (CPlanarCollisionShape* shape : mPlanarShapes)
        for (CCollisionSector* child : mChildren) child->InsertPlanarShapeBox(shape);
    mPlanarShapes.clear();
}

void CCollisionSector::Merge()
{
    if (!mSplit) return;
    for (CCollisionSector* child : mChildren) {
        child->Merge();
        for (CCollisionRecord* record : child->mRecords) {
            AddUniqueRecordTo(mRecords, record);
            record->SetSector(this);
        }
        child->mRecords.clear();
        for (CMeshCollisionShape* shape : child->mMeshShapes) AddUnique(mMeshShapes, shape);
        for (CPlanarCollisionShape* shape : child->mPlanarShapes) AddUnique(mPlanarShapes, shape);
    }
    RecycleChildren();
    for (CCollisionRecord* record : mRecords) record->SetSector(this);
}

// --- Terrain height ---

int CCollisionSector::GetTerrainHeight(float& z, CVector3& normal, CTerrainHintCache::SEntry* entry, float x, float y)
{
    if (!(x > min[0] - kTerrainMargin && x <= max[0] + kTerrainMargin && y > min[1] - kTerrainMargin &&
          y <= max[1] + kTerrainMargin))
        return 0;
    if (CCollisionCounters* counters = GetCollisionCounters()) ++counters->terrainFollowingChecks;
    if (mSplit) {
        for (CCollisionSector* child : mChildren)
            if (int answer = child->GetTerrainHeight(z, normal, entry, x, y)) return answer;
        return 0;
    }
    bool meshHit = false;
    float meshZ = 0.0f;
    CVector3 meshNormal;
    uint32_t subMesh = 0;
    CMeshCollisionShape* remembered = entry && entry->valid ? entry->pShape : nullptr;
    // The entry's cell follows the shape it remembers: a probe refills it
    // only on a hit, and a hit of another shape makes that one remembered.
    SHeightProbeCell* cell = entry ? &entry->cell : nullptr;
    if (remembered && !remembered->IsHidden() && remembered->GetHeightAt(meshZ, meshNormal, subMesh, x, y, cell))
        meshHit = true;
    for (size_t i = 0; !meshHit && i < mMeshShapes.size(); ++i) {
        CMeshCollisionShape* shape = mMeshShapes[i];
        if (shape->IsHidden() || shape->GetOwner() || shape == remembered) continue;
        if (!shape->GetHeightAt(meshZ, meshNormal, subMesh, x, y, cell)) continue;
        meshHit = true;
        if (entry) {
            entry->pShape = shape;
            entry->valid = 1;
        }
    }
    bool surfaceHit = false;
    for (CPlanarCollisionShape* shape : mPlanarShapes) {
        if (shape->IsHidden()) continue;
        if (shape->GetHeightAt(z, normal, x, y)) {
            surfaceHit = true;
            break;
        }
    }
    if (meshHit && (!surfaceHit || meshZ > z)) {
        z = meshZ;
        normal = meshNormal;
        return 2;
    }
    return surfaceHit ? 1 : 0;
}

// --- Segment walks ---

void CCollisionSector::RetainHit(SSegmentQuery& query, float distance, const CVector3& normal,
                                 CMeshCollisionShape* shape)
{
    if (query.hitFound && !(distance < query.nearest)) return;
    query.hitFound = true;
    query.nearest = distance;
    query.normal = normal;
    query.pShape = shape;
}

void CCollisionSector::WalkRecord(SSegmentQuery& query, CCollisionRecord* record)
{
    CActor* object = record->GetObject();
    if (!object || !object->IsCollidee() || object == query.pExcluded1 || object == query.pExcluded2) return;
    if (CCollisionRecord* sourceRecord = query.pExcludedRecord) {
        CActor* source = sourceRecord->GetObject();
        if (record == sourceRecord || !source) return;
        if (!source->IsEnabled()) return;
        if (!(object->GetCollideeGroups() & source->GetColliderGroups())) return;
        if (object == source->GetOwner() && !source->CanHitOwner()) return;
    }
    if (!(object->GetModelCollisionFlags() & 0x01)) {
        CVector3 point;
        if (!CollisionRecordHitBySegment(record, query.from, query.to, point, 0.0f)) return;
        // The swept sphere gives no surface: the hit faces back along the segment.
        RetainHit(query, (point - query.from).Length(), CVector3::Normalize(query.from - query.to), nullptr);
        return;
    }
    for (CMeshNode* node : record->GetOwnMeshNodes()) {
        auto* shape = node->GetCollisionShape();
        if (!shape) continue;
        float d = query.nearest;
        CVector3 normal;
        if (shape->ClipSegment(query.from, query.to, d, normal)) RetainHit(query, d, normal, shape);
        if (query.hitFound && !query.findNearest) return;
    }
}

void CCollisionSector::WalkLeaf(SSegmentQuery& query)
{
    if (query.testPlanar) {
        for (CPlanarCollisionShape* shape : mPlanarShapes) {
            if (shape->IsHidden()) continue;
            float d = query.nearest;
            CVector3 normal;
            if (shape->ClipSegment(query.from, query.to, d, normal)) RetainHit(query, d, normal, nullptr);
            if (query.hitFound && !query.findNearest) return;
        }
    }
    for (CMeshCollisionShape* shape : mMeshShapes) {
        if (shape->IsHidden() || !shape->Visit(query.stamp)) continue;
        float d = query.nearest;
        CVector3 normal;
        if (shape->ClipSegment(query.from, query.to, d, normal)) RetainHit(query, d, normal, shape);
        if (query.hitFound && !query.findNearest) return;
    }
    if (!query.testObjects) return;
    for (CCollisionRecord* record : mRecords) {
        WalkRecord(query, record);
        if (query.hitFound && !query.findNearest) return;
    }
}

int CCollisionSector::WalkSegment(SSegmentQuery& query)
{
    if (!mpParent && query.testObjects) {
        for (CCollisionRecord* record : gLargeRecords) {
            WalkRecord(query, record);
            if (query.hitFound && !query.findNearest) return 0;
        }
    }
    if (!mSplit) {
        WalkLeaf(query);
        return query.hitFound ? 0 : 1;
    }
    const uint32_t a = OctantOf(query.from);
    const uint32_t b = OctantOf(query.to);
    const uint32_t differ = a ^ b;
    if (differ == 0) {
        mChildren[a]->WalkSegment(query);
    } else if ((differ & (differ - 1)) == 0) {
        mChildren[a]->WalkSegment(query);
        if (!query.hitFound || query.findNearest) mChildren[b]->WalkSegment(query);
    } else {
        for (CCollisionSector* child : mChildren) {
            CVector3 entry;
            if (!AABoxIntersectsSegment(*child, query.from, query.to, entry)) continue;
            child->WalkSegment(query);
            if (query.hitFound && !query.findNearest) break;
        }
    }
    return query.hitFound ? 0 : 1;
}

bool CCollisionSector::FindShapeHit(SArcQuery& query)
{
    if (!AABoxIntersectsQuery(*this, query.arc)) return query.hitFound;
    if (mSplit) {
        for (CCollisionSector* child : mChildren) child->FindShapeHit(query);
        return query.hitFound;
    }
    for (CMeshCollisionShape* shape : mMeshShapes) {
        if (shape->IsHidden() || !shape->Visit(query.stamp)) continue;
        if (shape->IntersectArc(query.arc, query.time, query.point, query.normal)) query.hitFound = true;
    }
    for (CPlanarCollisionShape* shape : mPlanarShapes) {
        if (shape->IsHidden()) continue;
        if (shape->IntersectArc(query.arc, query.time, query.point, query.normal)) query.hitFound = true;
    }
    return query.hitFound;
}

const std::vector<CCollisionSector*>& CCollisionSector::GetActiveLeaves() { return gActiveLeaves; }
const std::vector<CCollisionRecord*>& CCollisionSector::GetLargeRecords() { return gLargeRecords; }
uint32_t CCollisionSector::NextQueryStamp()
{
    // 0 is the stamp of a shape no query has seen.
    if (++gQueryStamp == 0) ++gQueryStamp;
    return gQueryStamp;
}

// --- The collision pass ---

void AddCollisionHit(CCollisionHitSet& hits, std::vector<CCollisionHitSet::node_type>* spare,
                     CCollisionRecord* record)
{
    if (!spare) hits.insert(record);
    else CKeptNodes<CCollisionHitSet>::InsertInto(hits, *spare, record);
}

void ClearCollisionHits(CCollisionHitSet& hits, std::vector<CCollisionHitSet::node_type>& spare)
{
    CKeptNodes<CCollisionHitSet>::ClearInto(hits, spare);
}

namespace {

// Where an object's own test says it was hit: its stored position moved
// along its velocity by the distance (left there when it hardly moves).
CVector3 PointAlongVelocity(const CCollisionRecord* record, float distance)
{
    CVector3 point = record->GetStoredPosition();
    const CVector3& velocity = record->GetObject()->GetVelocity();
    const float squared = velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z;
    if (squared >= 1e-5f) point = point + velocity * (distance / std::sqrt(squared));
    return point;
}

bool HasMovingShapes(CActor* actor) { return (actor->GetModelCollisionFlags() & 0x01) != 0; }

// The lists a pair's mesh test fills, kept from test to test so that a pass
// in the steady state allocates nothing for them. A test that starts while
// another holds them (an object's own mesh test running a pass) takes lists
// of its own.
struct SShapeLists {
    std::vector<CMeshCollisionShape*> shapes;
    bool busy = false;
};
SShapeLists gShapeLists;

class CShapeListsScope {
public:
    CShapeListsScope() : mpLists(gShapeLists.busy ? &mOwn : &gShapeLists), mbShared(!gShapeLists.busy)
    {
        if (mbShared) gShapeLists.busy = true;
    }
    ~CShapeListsScope()
    {
        mpLists->shapes.clear();
        if (mbShared) gShapeLists.busy = false;
    }
    CShapeListsScope(const CShapeListsScope&) = delete;
    CShapeListsScope& operator=(const CShapeListsScope&) = delete;

    // The shapes of the record's object's own collidable meshes, in node
    // order (copied: a test may change the model it came from).
    std::vector<CMeshCollisionShape*>& CollectMovingShapes(CCollisionRecord* record)
    {
        mpLists->shapes.clear();
        for (CMeshNode* node : record->GetOwnMeshNodes())
            if (CMeshCollisionShape* shape = node->GetCollisionShape()) mpLists->shapes.push_back(shape);
        return mpLists->shapes;
    }

private:
    SShapeLists mOwn;
    SShapeLists* mpLists;
    bool mbShared;
};

// One candidate pair's test result.
struct SPairHit {
    bool hit = false;
    float distance = 1e7f;
    CVector3 point;
    CVector3 normal;
    CMeshCollisionShape* shape = nullptr;
    bool pair = false;  // record against record: both contact normals kept
    // B's own test found B striking one of A's shapes: the hit is B's (a
    // bolt that struck a craft's hull), not A's, whose own shape it is.
    bool struckByOther = false;
    CVector3 ownNormal;
    CVector3 otherNormal;
};

// A custom record test of `tester` (its own record first).
void TestCustom(CCollisionRecord* tester, CCollisionRecord* other, SPairHit& out)
{
    float entry = 1e7f;
    float exit = 1e7f;
    CVector3 contact;
    if (!tester->GetObject()->IntersectSegment(tester, other, entry, exit, contact)) return;
    out.hit = true;
    out.distance = entry;
    out.point = contact;
}

void TestPair(SCollisionPass& pass, CCollisionRecord* a, CCollisionRecord* b, SPairHit& out)
{
    CActor* objectA = a->GetObject();
    CActor* objectB = b->GetObject();
    const bool aMoving = HasMovingShapes(objectA);
    const bool bMoving = HasMovingShapes(objectB);
    const bool bMeshTest = objectB->TestsAgainstMeshes();
    if (!bMoving && !(bMeshTest && aMoving)) {
        if (objectB->IsProjectile()) {
            TestCustom(b, a, out);
        } else if (objectA->IsProjectile()) {
            TestCustom(a, b, out);
        } else {
            ++pass.counters->actorVsActorChecks;
            if (!CollisionSpheresOverlap(a, b)) return;
            float moved = 0.0f;
            float distance = 0.0f;
            if (!b->CollideWith(a, moved, distance, out.point, out.otherNormal, out.ownNormal)) return;
            out.hit = true;
            out.distance = distance;
            out.normal = out.ownNormal;
            out.pair = true;
        }
        return;
    }
    // Shapes of a model are in play. An object that has its own test and
    // asks for no mesh test holds an area (a mine's trigger sphere, a
    // burst): a hull inside it is reached only by that test, and a craft
    // meeting the area is not swept against the projectile's own model.
    if (!bMeshTest && objectB->IsProjectile()) {
        TestCustom(b, a, out);
        return;
    }
    if (objectA->IsProjectile() && !objectA->TestsAgainstMeshes()) {
        TestCustom(a, b, out);
        return;
    }
    CShapeListsScope lists;
    if (bMeshTest && aMoving) {
        for (CMeshCollisionShape* shape : lists.CollectMovingShapes(a)) {
            float distance = 1e7f;
            CVector3 normal;
            if (!objectB->IntersectMesh(b, shape, distance, normal)) continue;
            out.hit = true;
            out.distance = distance;
            out.normal = normal;
            out.point = PointAlongVelocity(b, distance);
            out.shape = shape;
            out.struckByOther = true;
            return;
        }
        return;
    }
    if (a->IsPredicting()) return;
    ++pass.counters->actorVsMeshChecks;
    for (CMeshCollisionShape* shape : lists.CollectMovingShapes(b)) {
        float distance = b->GetHitDistance();
        if (!shape->SweepRecord(a, distance)) continue;
        out.hit = true;
        out.distance = distance;
        shape->GetHit(out.point, out.normal);
        out.shape = shape;
        return;
    }
}

uint32_t gSweepThreshold = CCollisionSector::kSplitCount + 1;

std::vector<uint32_t> gSphereBoundClasses;

}  // namespace

void AddSphereBoundProjectileClass(uint32_t classID)
{
    if (std::find(gSphereBoundClasses.begin(), gSphereBoundClasses.end(), classID) == gSphereBoundClasses.end())
        gSphereBoundClasses.push_back(classID);
}

bool IsSphereBoundProjectile(const CActor* object)
{
    const uint32_t classID = object->GetClassID();
    for (const uint32_t bound : gSphereBoundClasses)
        if (bound == classID) return true;
    return false;
}

namespace {

// Strips across y, each as high as a few of the crowd's boxes: a crowd of
// fewer records, or one with no spread, is swept as one strip.
constexpr size_t kStripRecords = 64;
constexpr uint32_t kMaxStrips = 32;
constexpr float kBoxesAStrip = 6.0f;

// What a sweep over one leaf finds, kept from pass to pass so that a pass
// in the steady state allocates nothing for it.
struct SSweep {
    // A boxed record's reach (ReachOf) as a box, padded so that boxes apart
    // on an axis are sure to hold spheres the overlap test keeps apart and
    // paths and shapes no test brings together: the ends on x, y and z in
    // three lanes of four.
    using Lanes = float __attribute__((vector_size(16)));
    struct SBox {
        Lanes lo;
        Lanes hi;
    };
    struct SSphere {
        float centre[3];
        float radius;
    };
    std::vector<CCollisionRecord*> records;  // the leaf's list as the pass began
    std::vector<uint8_t> boxed;              // by index in records: its reach is its box
    std::vector<SBox> boxes;                 // by index in records (the boxed ones')
    std::vector<uint64_t> order;             // the boxed ones: low end of x as a key << 32 | index, ascending
    std::vector<SBox> sorted;                // the boxed ones' boxes in that order
    std::vector<SSphere> spheres;            // by index in records (the boxed ones')
    std::vector<SSphere> sortedSpheres;      // the boxed ones' swept spheres in sweep order
    std::vector<CCollisionRecord*> sortedFor;  // the list the order was last sorted for
    std::vector<uint8_t> roles;              // by index in records: kCollideeRole | kColliderRole ...
    std::vector<uint8_t> sortedRoles;        // the boxed ones' roles in sweep order
    // By strip: the places in sweep order of its boxed records, and of its boxed collidees.
    std::vector<uint32_t> stripMembers[kMaxStrips];
    std::vector<uint32_t> stripCollidees[kMaxStrips];
    std::vector<uint64_t> pairs;             // collidee << 32 | collider, ascending
    std::vector<uint64_t> pairScratch;       // the pairs as found, before grouping
    std::vector<uint32_t> pairCursor;        // by index: where its next pair goes while grouping
    std::vector<uint64_t> byCollider;        // many pairs, ordered by the collider first
    std::vector<uint32_t> others;            // every record tests these (reaching anywhere), ascending
    std::vector<CCollisionRecord*> candidates;
    bool busy = false;
};
SSweep gSweep;

constexpr uint8_t kCollideeRole = 1;
constexpr uint8_t kColliderRole = 2;
// A projectile whose own test needs the spheres to overlap: its pairs are
// found by the sweep, and tested by that test rather than by the meshes'
// reach.
constexpr uint8_t kOwnTestRole = 4;
// A plain record (EReach::kPlain): a pair of two is decided by their spheres.
constexpr uint8_t kPlainRole = 8;


// How a record's pair tests are bounded, as the pass begins.
enum class EReach : uint8_t {
    // Some test may reach anywhere: every record of the leaf tests it.
    kAnywhere,
    // Its tests reach no farther than its box: a pair is tested only where
    // the two boxes meet.
    kBoxed,
    // Boxed, and its pair tests with others like it are decided by the
    // overlap of the swept spheres alone: no moving shapes, no projectile's
    // own test but one that needs the spheres to overlap.
    kPlain,
};

// Every point that a pair test of the record can reach, as a box padded
// well over the tests' rounding, and how far the box bounds them. Each
// branch of TestPair meets the two records only inside both boxes:
// - the swept spheres' overlap (plain actors, the exact test, and the own
//   tests of the sphere-bound bolts, which begin by asking for it): each
//   record's swept sphere;
// - SweepRecord of the record against the other's moving shapes: its path
//   from the stored position to the present one, lengthened by its bounding
//   radius along the path, and the shapes' test boxes;
// - a sphere-bound bolt's own mesh test (IntersectMesh) against the other's
//   moving shapes: a segment from its stored position to its present one,
//   lengthened past either end by at most its bounding radius (which may
//   reach past its swept sphere), and the shapes' test boxes.
// A projectile of another class has tests of its own whose reach is not
// known here, and so has an object that asks for a mesh test without being
// a sphere-bound bolt: both reach anywhere, as does a record whose box
// cannot be summed.
EReach ReachOf(CCollisionRecord* record, SSweep::SBox& box)
{
    CActor* object = record->GetObject();
    const bool projectile = object->IsProjectile();
    const bool sphereBound = projectile && IsSphereBoundProjectile(object);
    if ((projectile && !sphereBound) || (!projectile && object->TestsAgainstMeshes())) return EReach::kAnywhere;
    const bool moving = HasMovingShapes(object);
    using Lanes = SSweep::Lanes;
    using IntLanes = int32_t __attribute__((vector_size(16)));
    const auto abs = [](Lanes v) { return (Lanes)((IntLanes)v & 0x7fffffff); };
    // The three axes in the lanes of one vector, each lane summed as one
    // axis alone would be.
    const CBoundingSphere& sphere = record->GetSweptSphere();
    const Lanes centre = {sphere.centre[0], sphere.centre[1], sphere.centre[2], 0.0f};
    const Lanes radius = Lanes{} + sphere.radius;
    // Far more than the float rounding of the overlap test, and of the
    // box's own two sums (a hundredth of the pad).
    const Lanes spherePad = 1e-5f * (abs(centre) + std::fabs(sphere.radius)) + 1e-30f;
    box.lo = centre - radius - spherePad;
    box.hi = centre + radius + spherePad;
    // The path, lengthened in the frame of the shape it is tested against,
    // which may be a rotation as much as 1e-4 from true: a hair longer.
    const CVector3 from = record->GetStoredPosition();
    const CVector3 to = CollisionRecordWorldPosition(record);
    const Lanes start = {from.x, from.y, from.z, 0.0f};
    const Lanes end = {to.x, to.y, to.z, 0.0f};
    const float reach = std::fabs(object->GetBoundingRadius()) * 1.001f;
    const Lanes pathPad = 1e-4f * (abs(start) + abs(end) + reach) + 1e-3f;
    const Lanes pathLo = (start < end ? start : end) - reach - pathPad;
    const Lanes pathHi = (start < end ? end : start) + reach + pathPad;
    box.lo = box.lo < pathLo ? box.lo : pathLo;
    box.hi = box.hi > pathHi ? box.hi : pathHi;
    if (moving) {
        for (CMeshNode* node : record->GetOwnMeshNodes()) {
            CMeshCollisionShape* shape = node->GetCollisionShape();
            CAbsBox shapeBox;
            if (!shape) continue;
            if (!shape->ComputeTestBox(shapeBox)) return EReach::kAnywhere;
            const Lanes lo = {shapeBox.min[0], shapeBox.min[1], shapeBox.min[2], 0.0f};
            const Lanes hi = {shapeBox.max[0], shapeBox.max[1], shapeBox.max[2], 0.0f};
            const Lanes shapeSides = hi - lo;
            if (!std::isfinite(shapeSides[0] + shapeSides[1] + shapeSides[2])) return EReach::kAnywhere;
            // An empty box (a shape that never hits) widens nothing.
            if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) continue;
            box.lo = box.lo < lo ? box.lo : lo;
            box.hi = box.hi > hi ? box.hi : hi;
        }
    }
    // The box's sides summed are finite only when every end is (an
    // infinity or a not-a-number among them is not). A sum that overflows
    // leaves the record to the tests of every pair.
    const Lanes sides = box.hi - box.lo;
    if (!std::isfinite(sides[0] + sides[1] + sides[2])) return EReach::kAnywhere;
    return moving ? EReach::kBoxed : EReach::kPlain;
}

// Sorts the keys by insertion, which is near linear on an order that is
// almost right, unless that takes more than the budget of moves: false
// then, with the keys in some order, for a sort that does not depend on it.
bool SortNearlySorted(uint64_t* keys, size_t count, size_t budget)
{
    size_t moves = 0;
    for (size_t p = 1; p < count; ++p) {
        const uint64_t entry = keys[p];
        size_t q = p;
        for (; q > 0 && keys[q - 1] > entry; --q) keys[q] = keys[q - 1];
        keys[q] = entry;
        moves += p - q;
        if (moves > budget) return false;
    }
    return true;
}

// The pairs put in order of the record in the 32 bits from `shift` (a
// count per record places each), keeping their order within a record.
void GroupPairs(const std::vector<uint64_t>& from, std::vector<uint64_t>& to, uint32_t count, int shift,
                SSweep& sweep)
{
    std::vector<uint32_t>& next = sweep.pairCursor;
    next.assign(count, 0);
    for (const uint64_t pair : from) ++next[uint32_t(pair >> shift)];
    uint32_t start = 0;
    for (uint32_t& at : next) start += std::exchange(at, start);
    to.resize(from.size());
    for (const uint64_t pair : from) to[next[uint32_t(pair >> shift)]++] = pair;
}

struct SStrips {
    uint32_t count = 1;
    float low = 0.0f;
    float scale = 0.0f;  // strips a unit of y
    float last = 0.0f;   // the last strip's number

    // The strip of a height; below the first or above the last the end one.
    // It never falls as y rises, so a box reaches every strip from its low
    // end's to its high end's.
    uint32_t Of(float y) const { return uint32_t(std::min(last, std::max(0.0f, (y - low) * scale))); }
};

SStrips MakeStrips(size_t records, float lowY, float highY, float heights)
{
    SStrips strips;
    if (records < kStripRecords) return strips;
    const float height = kBoxesAStrip * heights / float(records);
    const float spread = highY - lowY;
    if (!(height > 0.0f) || !std::isfinite(height) || !std::isfinite(spread) || !(spread > height)) return strips;
    strips.count = uint32_t(std::min(spread / height, float(kMaxStrips)));
    strips.low = lowY;
    strips.scale = float(strips.count) / spread;
    strips.last = float(strips.count - 1);
    return strips;
}

// Sorts the boxed records' boxes along x and sweeps them: every pair whose
// boxes meet on all three axes (and, for two plain records, whose spheres
// overlap), and the records that reach anywhere.
void FindOverlaps(SSweep& sweep)
{
    const uint32_t count = static_cast<uint32_t>(sweep.records.size());
    sweep.boxed.assign(count, 0);
    sweep.boxes.resize(count);
    sweep.spheres.resize(count);
    sweep.roles.resize(count);
    sweep.pairs.clear();
    sweep.others.clear();
    // Records move little from one pass to the next: while the list is the
    // same, last pass's order is kept and only mended, which is close to a
    // single walk. The keys end in the index, so the order is the same
    // whichever way it was reached.
    const bool sameList = sweep.sortedFor == sweep.records;
    if (!sameList) {
        sweep.order.clear();
        sweep.sortedFor = sweep.records;
    }
    // The spread of the centres across y and the boxes' mean height size
    // the strips below.
    float lowY = std::numeric_limits<float>::infinity();
    float highY = -lowY;
    float heights = 0.0f;
    size_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SSweep::SBox& box = sweep.boxes[i];
        const EReach reach = ReachOf(sweep.records[i], box);
        if (reach == EReach::kAnywhere) {
            sweep.others.push_back(i);
            continue;
        }
        sweep.boxed[i] = 1;
        const CBoundingSphere& sphere = sweep.records[i]->GetSweptSphere();
        sweep.spheres[i] = {{sphere.centre[0], sphere.centre[1], sphere.centre[2]}, sphere.radius};
        lowY = std::min(lowY, sphere.centre[1]);
        highY = std::max(highY, sphere.centre[1]);
        heights += box.hi[1] - box.lo[1];
        const CActor* object = sweep.records[i]->GetObject();
        sweep.roles[i] = uint8_t((object->IsCollidee() ? kCollideeRole : 0) | (object->IsCollider() ? kColliderRole : 0) |
                                 (sweep.records[i]->GetObject()->IsProjectile() ? kOwnTestRole : 0) |
                                 (reach == EReach::kPlain ? kPlainRole : 0));
        if (!sameList) sweep.order.push_back(i);
    }
    for (uint64_t& entry : sweep.order) {
        const uint32_t i = uint32_t(entry);
        if (!sweep.boxed[i]) continue;
        // A float's bits turned into a key that sorts as the float does.
        const uint32_t bits = std::bit_cast<uint32_t>(sweep.boxes[i].lo[0]);
        const uint32_t key = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
        sweep.order[kept++] = uint64_t(key) << 32 | i;
    }
    sweep.order.resize(kept);
    if (sameList && kept + sweep.others.size() != count) {
        // A record became boxed since the last pass: start over.
        sweep.sortedFor.clear();
        FindOverlaps(sweep);
        return;
    }
    // Insertion sort: near linear on an order that is almost right. Records
    // that moved far since the last pass (a pass after a pause, or after a
    // skipped sector's frames) leave it far from right, and the sort stops
    // mending once its moves pass a few per record.
    if (!sameList || !SortNearlySorted(sweep.order.data(), sweep.order.size(), 4 * sweep.order.size() + 64))
        std::sort(sweep.order.begin(), sweep.order.end());
    // A crowd is cut across y into strips a few boxes high, each swept
    // along x alone: a record walks only the records of its own strips, so
    // that the walks do not grow with the crowd's density. A record goes
    // into every strip its box reaches, and a pair whose boxes meet is taken
    // in one of them only, the strip of the higher of the two low ends,
    // which both reach.
    const size_t boxedCount = sweep.order.size();
    const SStrips strips = MakeStrips(boxedCount, lowY, highY, heights);
    for (uint32_t k = 0; k < strips.count; ++k) {
        sweep.stripMembers[k].clear();
        sweep.stripCollidees[k].clear();
    }
    // The boxes laid out in sweep order, so that the sweep walks memory
    // straight through, and each strip's records in that order.
    sweep.sorted.resize(boxedCount);
    sweep.sortedSpheres.resize(boxedCount);
    sweep.sortedRoles.resize(boxedCount);
    for (size_t p = 0; p < boxedCount; ++p) {
        const uint32_t i = uint32_t(sweep.order[p]);
        const SSweep::SBox& box = sweep.boxes[i];
        sweep.sorted[p] = box;
        sweep.sortedSpheres[p] = sweep.spheres[i];
        const uint8_t role = sweep.roles[i];
        sweep.sortedRoles[p] = role;
        const uint32_t last = strips.Of(box.hi[1]);
        for (uint32_t k = strips.Of(box.lo[1]); k <= last; ++k) {
            sweep.stripMembers[k].push_back(uint32_t(p));
            if (role & kCollideeRole) sweep.stripCollidees[k].push_back(uint32_t(p));
        }
    }
    const SSweep::SBox* boxes = sweep.sorted.data();
    const SSweep::SSphere* spheres = sweep.sortedSpheres.data();
    const uint8_t* roles = sweep.sortedRoles.data();
    std::vector<uint64_t>& found = sweep.pairScratch;
    found.clear();
    // All four sides at once: a meeting is rare, and the one branch on it is
    // taken the same way nearly every time.
    const auto meet = [](const SSweep::SBox& a, const SSweep::SBox& b) {
        return (b.lo[1] <= a.hi[1]) & (a.lo[1] <= b.hi[1]) & (b.lo[2] <= a.hi[2]) & (a.lo[2] <= b.hi[2]);
    };
    // Boxes that meet hold spheres that may not: for two plain records the
    // pair's own sphere test, made here with the same sums, decides whether
    // it is a candidate at all (a plain pair that fails it is never hit). A
    // pair with a boxed record is a candidate wherever the boxes meet.
    const auto overlap = [spheres, roles](uint32_t p, uint32_t q) {
        if (!(roles[p] & roles[q] & kPlainRole)) return true;
        const SSweep::SSphere& a = spheres[p];
        const SSweep::SSphere& b = spheres[q];
        const float reach = a.radius + b.radius;
        const float x = a.centre[0] - b.centre[0], y = a.centre[1] - b.centre[1], z = a.centre[2] - b.centre[2];
        return x * x + y * y + z * z < reach * reach;
    };
    // Nor does a plain pair of actors whose spheres meet meet at all unless
    // the two come near enough over the pass for their meshes to be tested;
    // a projectile's own test decides its pairs.
    const auto approach = [&sweep](uint64_t i, uint64_t j, uint8_t ra, uint8_t rb) {
        return !(ra & rb & kPlainRole) || ((ra | rb) & kOwnTestRole) ||
               CollisionRecordsApproach(sweep.records[i], sweep.records[j]);
    };
    for (uint32_t k = 0; k < strips.count; ++k) {
        const uint32_t* members = sweep.stripMembers[k].data();
        const size_t memberCount = sweep.stripMembers[k].size();
        const uint32_t* collidees = sweep.stripCollidees[k].data();
        const size_t collideeCount = sweep.stripCollidees[k].size();
        // A pair that meets is this strip's when the higher low end lies in it.
        const auto ours = [&strips, k](const SSweep::SBox& a, const SSweep::SBox& b) {
            return strips.count == 1 || strips.Of(std::max(a.lo[1], b.lo[1])) == k;
        };
        size_t nextCollidee = 0;  // the strip's first collidee after p in sweep order
        // Only a collidee takes a hit, and only from a collider (as the roles
        // stood when the pass began): the other pairs are never tested, and a
        // record that is only a collider walks the collidees alone.
        for (size_t m = 0; m < memberCount; ++m) {
            const uint32_t p = members[m];
            while (nextCollidee < collideeCount && collidees[nextCollidee] <= p) ++nextCollidee;
            const SSweep::SBox& a = boxes[p];
            const uint8_t ra = roles[p];
            if (ra & kCollideeRole) {
                for (size_t n = m + 1; n < memberCount; ++n) {
                    const uint32_t q = members[n];
                    const SSweep::SBox& b = boxes[q];
                    if (b.lo[0] > a.hi[0]) break;
                    if (!meet(a, b) || !overlap(p, q) || !ours(a, b)) continue;
                    const uint8_t rb = roles[q];
                    const bool taken = rb & kColliderRole;
                    const bool taking = (rb & kCollideeRole) && (ra & kColliderRole);
                    const uint64_t i = uint32_t(sweep.order[p]);
                    const uint64_t j = uint32_t(sweep.order[q]);
                    if (!(taken || taking) || !approach(i, j, ra, rb)) continue;
                    if (taken) found.push_back(i << 32 | j);
                    if (taking) found.push_back(j << 32 | i);
                }
            } else if (ra & kColliderRole) {
                for (size_t n = nextCollidee; n < collideeCount; ++n) {
                    const uint32_t q = collidees[n];
                    const SSweep::SBox& b = boxes[q];
                    if (b.lo[0] > a.hi[0]) break;
                    if (!meet(a, b) || !overlap(p, q) || !ours(a, b)) continue;
                    const uint64_t i = uint32_t(sweep.order[p]);
                    const uint64_t j = uint32_t(sweep.order[q]);
                    if (approach(i, j, ra, roles[q])) found.push_back(j << 32 | i);
                }
            }
        }
    }
    // Ascending: grouped by the collidee, each group in the colliders'
    // order. A few pairs (the usual pass) are sorted as they are; more
    // (records that moved far since the last pass) are put in the colliders'
    // order by a count per record, then grouped the same way, which keeps
    // that order: two linear passes in place of long groups sorted.
    if (found.size() * 8 <= count) {
        sweep.pairs.assign(found.begin(), found.end());
        std::sort(sweep.pairs.begin(), sweep.pairs.end());
        return;
    }
    GroupPairs(found, sweep.byCollider, count, 0, sweep);
    GroupPairs(sweep.byCollider, sweep.pairs, count, 32, sweep);
}

}  // namespace

void CCollisionSector::MakeSweepRoom(size_t records)
{
    SSweep& sweep = gSweep;
    if (sweep.busy) return;
    MakeListsRoom(records, sweep.records, sweep.boxed, sweep.boxes, sweep.order, sweep.sorted, sweep.spheres,
                  sweep.sortedSpheres, sweep.sortedFor, sweep.roles, sweep.sortedRoles, sweep.pairCursor,
                  sweep.others, sweep.candidates);
    // A craft meets the bolts near it too, not only its neighbours.
    MakeListsRoom(4 * records, sweep.pairs, sweep.pairScratch, sweep.byCollider);
    // Strips cut only crowds that many.
    if (records < kStripRecords) return;
    for (uint32_t k = 0; k < kMaxStrips; ++k) MakeListsRoom(records, sweep.stripMembers[k], sweep.stripCollidees[k]);
}

void CCollisionSector::MakeShapeListRoom(size_t shapes)
{
    if (!gShapeLists.busy) MakeListRoom(gShapeLists.shapes, shapes);
}

uint32_t CCollisionSector::GetSweepThreshold() { return gSweepThreshold; }
void CCollisionSector::SetSweepThreshold(uint32_t records) { gSweepThreshold = records; }

void CCollisionSector::CollideSectors(SCollisionPass& pass)
{
    // The views' cameras: a viewport without a camera sees nothing.
    CKeptList<const CCameraView*>::CLoan viewsLoan(gPassViews);
    std::vector<const CCameraView*>& views = viewsLoan.List();
    if (pass.engine) {
        for (uint32_t i = 0; i < std::max<uint32_t>(pass.views, 1); ++i) {
            CViewport* viewport = pass.engine->GetViewport(i);
            if (viewport && viewport->GetCamera()) views.push_back(&viewport->view);
        }
    }
    const uint32_t skip = std::max<uint32_t>(pass.frameSkip, 1);
    // A copy, in storage kept from pass to pass unless a pass runs inside
    // this one.
    CKeptList<CCollisionSector*>::CLoan leavesLoan(gPassLeaves);
    std::vector<CCollisionSector*>& leaves = leavesLoan.List();
    leaves.assign(gActiveLeaves.begin(), gActiveLeaves.end());
    for (CCollisionSector* leaf : leaves) {
        bool due = leaf->mFrameCounter % skip == 0;
        for (size_t i = 0; !due && i < views.size(); ++i) {
            const CBoundingSphere& sphere = leaf->mSphere;
            if (!CViewFrustum::SphereVisible(views[i]->frustum, sphere)) continue;
            const CVector3 centre(sphere.centre[0], sphere.centre[1], sphere.centre[2]);
            due = (centre - views[i]->GetEye()).Length() - sphere.radius < pass.detailDistance;
        }
        if (due) leaf->CollideSector(pass);
    }
}

void CCollisionSector::CollideSector(SCollisionPass& pass)
{
    ++pass.counters->sectorsChecked;
    if (mRecords.empty()) return;
    if (!mMeshShapes.empty()) CollideMeshShapes(pass);
    if (!mPlanarShapes.empty()) CollidePlanarShapes(pass);
    CollideRecords(pass);
}

void CCollisionSector::CollideMeshShapes(SCollisionPass& pass)
{
    for (CMeshCollisionShape* shape : mMeshShapes) {
        if (shape->IsHidden()) continue;
        ++pass.counters->meshesChecked;
        for (CCollisionRecord* record : mRecords) {
            CActor* object = record->GetObject();
            if (record->GetHitShape() || record->IsPredicting() || !object->IsEnabled() || !object->IsTerrainCollide())
                continue;
            ++pass.counters->actorVsTerrainChecks;
            float distance = record->GetHitDistance();
            CVector3 point;
            CVector3 normal;
            if (!object->TestsAgainstMeshes()) {
                if (!shape->SweepRecord(record, distance)) continue;
                shape->GetHit(point, normal);
            } else {
                distance = 1e7f;
                if (!object->IntersectMesh(record, shape, distance, normal)) continue;
                point = PointAlongVelocity(record, distance);
            }
            record->SetHitDistance(distance);
            record->SetHitShape(shape);
            record->SetCollidee(nullptr);
            record->SetTerrainHit(nullptr);
            record->SetHitPointAndNormal(point, normal);
            AddCollisionHit(*pass.hits, pass.spareHits, record);
        }
    }
}

void CCollisionSector::CollidePlanarShapes(SCollisionPass& pass)
{
    for (CPlanarCollisionShape* shape : mPlanarShapes) {
        if (shape->IsHidden()) continue;
        ++pass.counters->planesChecked;
        for (CCollisionRecord* record : mRecords) {
            CActor* object = record->GetObject();
            if (record->GetHitShape() || !object->IsEnabled() || !object->IsTerrainCollide()) continue;
            ++pass.counters->actorVsPlaneChecks;
            float distance = record->GetHitDistance();
            CVector3 point;
            CVector3 normal;
            if (!shape->SweepRecord(record, distance, point, normal)) continue;
            record->SetHitDistance(distance);
            record->SetTerrainHit(shape);
            record->SetHitShape(nullptr);
            record->SetCollidee(nullptr);
            record->SetHitPointAndNormal(point, normal);
            AddCollisionHit(*pass.hits, pass.spareHits, record);
        }
    }
}

void CCollisionSector::CollideRecords(SCollisionPass& pass)
{
    // A pass started from a hook inside this one works on scratch of its own.
    std::unique_ptr<SSweep> nested;
    if (gSweep.busy) nested = std::make_unique<SSweep>();
    SSweep& sweep = nested ? *nested : gSweep;
    struct SHold {
        SSweep& sweep;
        ~SHold() { sweep.busy = false; }
    } hold{sweep};
    sweep.busy = true;
    // The list is copied: nothing here moves records, but the hooks of
    // custom tests are outside code.
    sweep.records.assign(mRecords.begin(), mRecords.end());
    const bool sweeping = sweep.records.size() >= gSweepThreshold;
    if (sweeping) FindOverlaps(sweep);
    size_t pairAt = 0;
    for (uint32_t i = 0; i < sweep.records.size(); ++i) {
        const size_t firstPair = pairAt;
        while (pairAt < sweep.pairs.size() && (sweep.pairs[pairAt] >> 32) == i) ++pairAt;
        CCollisionRecord* record = sweep.records[i];
        CActor* object = record->GetObject();
        if (!object->IsEnabled() || !object->IsCollidee()) continue;
        if (!sweeping || !sweep.boxed[i] || (record->IsLarge() && pass.colliders)) {
            FindRecordHit(pass, record);
            continue;
        }
        // The records that reach anywhere and the boxed ones whose boxes
        // meet this one's, merged back into list order.
        sweep.candidates.clear();
        size_t other = 0;
        size_t pair = firstPair;
        while (other < sweep.others.size() || pair < pairAt) {
            const uint32_t next = pair == pairAt || (other < sweep.others.size() &&
                                                     sweep.others[other] < uint32_t(sweep.pairs[pair]))
                                      ? sweep.others[other++]
                                      : uint32_t(sweep.pairs[pair++]);
            sweep.candidates.push_back(sweep.records[next]);
        }
        FindRecordHitAmong(pass, record, sweep.candidates);
    }
}

CCollisionRecord* CCollisionSector::FindRecordHit(SCollisionPass& pass, CCollisionRecord* record)
{
    return FindRecordHitAmong(pass, record, record->IsLarge() && pass.colliders ? *pass.colliders : mRecords);
}

CCollisionRecord* CCollisionSector::FindRecordHitAmong(SCollisionPass& pass, CCollisionRecord* record,
                                                       std::span<CCollisionRecord* const> candidates)
{
    if (record->GetHitShape() || record->GetTerrainHit() || record->GetCollidee()) return nullptr;
    ++pass.counters->actorsChecked;
    CActor* object = record->GetObject();
    CCollisionRecord* taken = nullptr;
    for (CCollisionRecord* candidate : candidates) {
        CActor* other = candidate->GetObject();
        if (other == object || !other->IsEnabled() || !other->IsCollider()) continue;
        if ((object->GetCollideeGroups() & other->GetColliderGroups()) == 0) continue;
        if (other->GetOwner() == object && !other->CanHitOwner()) continue;
        // A large collider is tested from the small object's side.
        CCollisionRecord* a = record;
        CCollisionRecord* b = candidate;
        if (record->IsLarge() && other->IsCollidee() && object->IsCollider()) std::swap(a, b);
        SPairHit hit;
        TestPair(pass, a, b, hit);
        // The record that struck takes the hit: the event then names it as
        // the collider and the shape it struck, whose owner takes the damage.
        CCollisionRecord* striker = hit.struckByOther ? b : a;
        if (!hit.hit || !(hit.distance < striker->GetHitDistance())) continue;
        striker->SetHitDistance(hit.distance);
        striker->SetHitShape(hit.shape);
        striker->SetCollidee(hit.shape ? nullptr : b);
        striker->SetTerrainHit(nullptr);
        striker->SetHitPointAndNormal(hit.point, hit.normal);
        if (hit.pair) {
            a->SetOwnContactNormal(hit.ownNormal);
            a->SetOtherContactNormal(hit.otherNormal);
        }
        AddCollisionHit(*pass.hits, pass.spareHits, striker);
        taken = striker;
    }
    return taken;
}
