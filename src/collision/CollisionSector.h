#pragma once
// The collision world's octree. Records (moving objects) sit in the one leaf
// that contains their position (min < p <= max), or, at the root, in the
// outside set while they are beyond the world box; static mesh and planar
// shapes sit in every leaf their world boxes overlap. A leaf splits when it
// holds much and is large, a split sector merges back when it empties
// (with hysteresis). The same tree answers the world queries: the terrain
// height under a point, blocked segments and the nearest hit of a segment
// or of a ballistic arc.
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "collision/TerrainHintCache.h"
#include "geometry/math/AbsBox.h"
#include "geometry/math/BallisticArc.h"
#include "geometry/math/BoundingSphere.h"

class CAbs3DEngine;
class CActor;
class CCollisionRecord;
class CGameObject;
struct CCollisionCounters;
class CMeshCollisionShape;
class CPlanarCollisionShape;

// One segment query: the segment, what it tests, and the nearest hit.
struct SSegmentQuery {
    CVector3 from;
    CVector3 to;
    bool testObjects = false;
    bool testPlanar = true;
    bool findNearest = false;
    bool hitFound = false;
    float nearest = 1e25f;
    CVector3 normal;
    CMeshCollisionShape* pShape = nullptr;
    // The record of the segment's source (its own record is skipped and
    // its groups and owner apply), and two objects never hit.
    CCollisionRecord* pExcludedRecord = nullptr;
    CGameObject* pExcluded1 = nullptr;
    CGameObject* pExcluded2 = nullptr;
    uint32_t stamp = 0;
};

// One arc query against the static shapes: the nearest hit in time.
struct SArcQuery {
    CBallisticArc arc;
    float time = 0.0f;
    bool hitFound = false;
    CVector3 point;
    CVector3 normal;
    uint32_t stamp = 0;
};

// What the sectors of one collision pass share: where hits are collected,
// the counters, the task's colliders (large records meet all of them), the
// cameras that decide which sectors are tested every frame.
using CCollisionHitSet = std::unordered_set<CCollisionRecord*>;

struct SCollisionPass {
    CCollisionHitSet* hits = nullptr;
    // Nodes of the hit sets of passes before, taken again for new hits so
    // that a pass in the steady state allocates none (may be null).
    std::vector<CCollisionHitSet::node_type>* spareHits = nullptr;
    CCollisionCounters* counters = nullptr;
    const std::vector<CCollisionRecord*>* colliders = nullptr;
    CAbs3DEngine* engine = nullptr;
    uint32_t views = 1;
    uint32_t frameSkip = 4;
    float detailDistance = 4000.0f;
};

// Puts a record in a hit set, in a spare node when there is one.
void AddCollisionHit(CCollisionHitSet& hits, std::vector<CCollisionHitSet::node_type>* spare,
                     CCollisionRecord* record);
// Empties a hit set, keeping its nodes as spares.
void ClearCollisionHits(CCollisionHitSet& hits, std::vector<CCollisionHitSet::node_type>& spare);

// Projectile classes (exact classes, not those derived from them) whose own
// test of another record (IntersectSegment) never hits unless the two
// records' swept spheres overlap, and whose mesh test (IntersectMesh) clips
// only a segment from the bolt's stored position to its present one,
// lengthened past either end by at most its bounding radius: the pass finds
// their candidates by the sweep, as for two plain actors, rather than
// asking every record of the sector. Each class's registration says so for
// its own tests.
void AddSphereBoundProjectileClass(uint32_t classID);
bool IsSphereBoundProjectile(const CActor* object);

class alignas(16) CCollisionSector : public CAbsBox {
public:
    static constexpr float kStaticSplitSide = 2000.0f;
    static constexpr float kCollideeSplitSide = 1500.0f;
    static constexpr uint32_t kSplitCount = 31;
    static constexpr uint32_t kMergeCount = 20;
    static constexpr float kTerrainMargin = 0.01f;

    explicit CCollisionSector(CCollisionSector* parent = nullptr);
    // Deletes the children; leaves the active set.
    ~CCollisionSector() override;
    CCollisionSector(const CCollisionSector&) = delete;
    CCollisionSector& operator=(const CCollisionSector&) = delete;

    // Both setters also recompute the bounding sphere.
    void SetBox(const CVector3& lo, const CVector3& hi) override;
    void SetBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) override;

    bool IsSplit() const { return mSplit != 0; }
    CCollisionSector* GetChild(uint32_t i) const { return mChildren[i]; }
    CCollisionSector* GetParent() const { return mpParent; }
    uint32_t GetCollideeCount() const { return mCollidees; }
    uint32_t GetOtherCount() const { return mOthers; }
    uint32_t GetStaticCount() const { return mStatics; }
    uint32_t GetFrameCounter() const { return mFrameCounter; }
    const CBoundingSphere& GetBoundingSphere() const { return mSphere; }
    const std::vector<CCollisionRecord*>& GetRecords() const { return mRecords; }
    const std::vector<CMeshCollisionShape*>& GetMeshShapes() const { return mMeshShapes; }
    const std::vector<CPlanarCollisionShape*>& GetPlanarShapes() const { return mPlanarShapes; }
    const std::vector<CCollisionRecord*>& GetOutside() const { return mOutside; }
    // The octant index of p in this sector: x above the centre 2, y 1, z below 4.
    uint32_t OctantOf(const CVector3& p) const;
    // The leaf (or the root, for a point outside) that would take p.
    CCollisionSector* FindLeaf(const CVector3& p);

    // --- Placement ---
    // How many sectors took the record (see the file comment).
    uint32_t InsertRecord(CCollisionRecord* record, const CVector3& position);
    void RemoveRecord(CCollisionRecord* record);
    // By the shape's world box; shapes without a box tree stay out.
    void InsertMeshShape(CMeshCollisionShape* shape);
    void RemoveMeshShape(CMeshCollisionShape* shape);
    void InsertPlanarShape(CPlanarCollisionShape* shape);
    void RemovePlanarShape(CPlanarCollisionShape* shape);
    // Back to an empty leaf; the active and large sets are emptied.
    void Reset();
    // The root's, as objects and shapes register: room in the lists of
    // every sector of the tree (spares included) for all of its records and
    // static shapes, and spare sectors for every split its collidees can
    // hold at once (a sector split by records stays split only while it
    // holds kMergeCount of them, and the sectors of one depth do not
    // overlap), so that splits, merges and records moving between sectors
    // take nothing from the heap in a pass.
    void MakeRoom();
    // The root's spare sectors.
    const std::vector<CCollisionSector*>& GetSpares() const { return mSpareSectors; }

    // --- Update ---
    // Moves records to the leaves that now hold them, rebuilds the active
    // set, splits and merges. True when any sector split.
    bool Update(bool registration);
    void Split();
    void Merge();

    // --- The collision pass (the active leaves after an update) ---
    // Tests every active leaf that is due: on every frame-skip-th visit, or
    // while a camera sees it nearer than the detail distance.
    void CollideSectors(SCollisionPass& pass);
    // Static meshes, then planes, then the records among themselves.
    void CollideSector(SCollisionPass& pass);
    void CollideMeshShapes(SCollisionPass& pass);
    void CollidePlanarShapes(SCollisionPass& pass);
    void CollideRecords(SCollisionPass& pass);
    // The nearest collider the record meets; the record that took a hit
    // (the record or, for a large collider, the small one), else none.
    CCollisionRecord* FindRecordHit(SCollisionPass& pass, CCollisionRecord* record);

    // Leaves holding at least this many records find the candidates of
    // each record by sorting and sweeping boxes of what each record's tests
    // can reach (its swept sphere, its path lengthened by its radius, its
    // moving shapes): a pair is tested only where the boxes meet, and where
    // the overlap of the spheres decides (objects without moving shapes,
    // neither a projectile) only where it holds, in list order as before;
    // a record whose tests' reach is not known (a projectile of another
    // class) is tested by every record. 0 sweeps every leaf; a huge number
    // none.
    static uint32_t GetSweepThreshold();
    static void SetSweepThreshold(uint32_t records);

    // --- Queries ---
    // 0 none, 1 surface (planar), 2 static mesh above it; writes z and normal.
    int GetTerrainHeight(float& z, CVector3& normal, CTerrainHintCache::SEntry* entry, float x, float y);
    // 1 when nothing blocks, 0 when blocked.
    int WalkSegment(SSegmentQuery& query);
    // The nearest static-shape hit of the arc.
    bool FindShapeHit(SArcQuery& query);

    // --- Process-wide sets ---
    static const std::vector<CCollisionSector*>& GetActiveLeaves();
    static const std::vector<CCollisionRecord*>& GetLargeRecords();
    // A fresh number for a query, so each shape is tested once in it.
    static uint32_t NextQueryStamp();
    // Room in the sweep's lists for a leaf of as many records (and twice
    // as many candidate pairs), made as objects register, so that sweeping
    // a leaf crowded as never before takes nothing from the heap.
    static void MakeSweepRoom(size_t records);
    // Room in the list a pair's mesh test gathers a record's moving shapes
    // into, for an object of as many mesh nodes of its own, made as the
    // object registers, so that the first test of a hull with more shapes
    // than any before takes nothing from the heap.
    static void MakeShapeListRoom(size_t shapes);

private:
    bool UpdateNode(std::vector<CCollisionRecord*>& escaped, bool registration);
    void InsertMeshShapeBox(CMeshCollisionShape* shape, const CAbsBox& box);
    bool RemoveMeshShapeBox(CMeshCollisionShape* shape, const CAbsBox& box);
    bool RemovePlanarShapeBox(CPlanarCollisionShape* shape);
    void InsertPlanarShapeBox(CPlanarCollisionShape* shape);
    void AdjustCount(CCollisionRecord* record, int delta);
    // The records the whole tree holds, and one more.
    size_t GetRecordRoom() const;
    // Adds to a list of the tree's records. A list that must grow takes
    // room for every record of the tree, so that records moving between
    // sectors from pass to pass find room once the tree has held as many:
    // the room grows with the registrations, not in a pass.
    void AddRecordTo(std::vector<CCollisionRecord*>& list, CCollisionRecord* record) const;
    void AddUniqueRecordTo(std::vector<CCollisionRecord*>& list, CCollisionRecord* record) const;
    void MarkActive();
    bool MayMerge() const;
    void DeleteChildren();
    // The children, emptied, wait at the root for the next split, their
    // lists keeping their room, so that a sector splitting again after a
    // merge takes nothing from the heap.
    void RecycleChildren();
    // A sector of the root's spares, or a new one, as a child of this one.
    CCollisionSector* NewChild();
    // A sector for the root's spares, with the room the tree's sectors have.
    CCollisionSector* MakeSpare();
    // The splits the root's collidees can hold at once.
    size_t SplitsRecordsMayHold() const;
    // The sectors under this one held split by their static shapes.
    size_t CountStaticSplits() const;
    // Room for the given records and shapes in this sector's lists and its
    // children's.
    void GiveRoom(size_t records, size_t shapes);
    void WalkLeaf(SSegmentQuery& query);
    void WalkRecord(SSegmentQuery& query, CCollisionRecord* record);
    void RetainHit(SSegmentQuery& query, float distance, const CVector3& normal, CMeshCollisionShape* shape);
    // FindRecordHit over the given candidates, in their order.
    CCollisionRecord* FindRecordHitAmong(SCollisionPass& pass, CCollisionRecord* record,
                                         std::span<CCollisionRecord* const> candidates);

    uint8_t mSplit = 0;
    uint8_t mActive = 0;
    CCollisionSector* mChildren[8] = {};
    CCollisionSector* mpParent = nullptr;
    uint32_t mCollidees = 0;
    uint32_t mOthers = 0;
    uint32_t mStatics = 0;
    std::vector<CCollisionRecord*> mOutside;
    std::vector<CCollisionRecord*> mRecords;
    std::vector<CMeshCollisionShape*> mMeshShapes;
    std::vector<CPlanarCollisionShape*> mPlanarShapes;
    CBoundingSphere mSphere;
    uint32_t mFrameCounter = 0;
    std::vector<CCollisionSector*> mSpareSectors;  // the root's: children of merged sectors, and sectors made ahead
    // The root's: the room every sector of the tree has been given, the
    // sectors made for the tree, and the splits its static shapes hold
    // (counted when the shapes last changed).
    size_t mRecordRoom = 0;
    size_t mShapeRoom = 0;
    size_t mSectorsMade = 0;
    size_t mStaticSplits = 0;
    uint32_t mStaticsCounted = 0;
};
