#pragma once
// A collision record follows one registered object for the collision task:
// where the object stood at the last position refresh, the sphere swept
// since then, the sector of the tree that holds it, the nearest hit found in
// the current pass, the look-ahead of projectiles and the enlarged box round
// the player's cameras. Records come from one process-wide pool so that
// projectiles register without allocating; the task owns a record while its
// object is registered and gives it back afterwards.
#include <cstdint>
#include <vector>

#include "geometry/math/AbsBox.h"
#include "geometry/math/BoundingSphere.h"
#include "geometry/math/Vector3.h"

class CActor;
class CCollisionSector;
class CMeshCollisionShape;
class CPlanarCollisionShape;
class CMeshNode;
class CGameObject;
class CSGNode;
struct CBBox;
struct CTriangle;

// Distance a record reports while nothing is hit.
constexpr float kNoHitDistance = 1e25f;

// A shape's motion shorter than this carries no direction.
constexpr float kMinShapeMotion = 1e-5f;

// The procedural laser's class: its stretched model's bound trails its
// head, so the bound must not lengthen its reach.
constexpr uint32_t kStretchedBoltClassID = 16200;

class alignas(16) CCollisionRecord {
public:
    // Clear: no object, no hit, distance 1e25, sphere stale; room for the
    // mesh nodes of a small model (a pooled record is made before play).
    CCollisionRecord();
    // Deletes the replacement box it owns.
    ~CCollisionRecord();
    CCollisionRecord(const CCollisionRecord&) = delete;
    CCollisionRecord& operator=(const CCollisionRecord&) = delete;

    // Binds the record to the object: positions, box-tree level from its
    // "bboxlevel", the large flag, no boxes and no prediction.
    void Init(CActor* object);
    // Distance 1e25, no collidee, shape or terrain hit, sphere stale.
    void ResetHit();
    // Stored position and previous sphere centre from the object's node.
    void StorePosition();
    // The swept sphere, rebuilt first when stale.
    const CBoundingSphere& GetSweptSphere();
    // How far the bounding spheres of the object's own meshes reach from
    // its position (their centres' distance plus their radius, the largest),
    // measured again after the sphere goes stale; 0 without meshes.
    float GetMeshReach();
    // Asks the record's sector, when it has one, to remove it.
    void RemoveFromSector();
    // The object's own mesh nodes, as CollectOwnMeshNodes finds them: kept
    // between tests, made as the record is bound and made again only after
    // the object's scene node was replaced, a node joined or left its
    // subtree (a model node's levels included), or the scene nodes of its
    // child objects (whose subtrees are theirs) are no longer those it was
    // made with.
    const std::vector<CMeshNode*>& GetOwnMeshNodes();

    // --- Projectile look-ahead ---
    // For a projectile: the segment it will fly in its remaining lifespan
    // tested against the static world; the result becomes the prediction.
    void PredictProjectilePath();
    // A due predicted hit becomes the record's hit; true then. The record's
    // object reaches it with its motion of the pass and its bounding radius,
    // but a procedural laser (kStretchedBoltClassID) with its motion alone.
    bool CheckPredictedHit();
    // Drops the prediction when it names the shape.
    void ForgetPredictedShape(const CMeshCollisionShape* shape);

    // The enlarged box round the cameras of the player's object.
    void BuildCameraClearanceBox();
    // The object's own mesh (a box tree of it) touches the triangle, given
    // in the object's frame.
    bool IntersectsTriangle(const CTriangle& triangle);

    // The exact test of this record (the candidate C) against the moving
    // collider K: true with the distance C moved, the distance from K's
    // stored position to C, the contact point and both contact normals.
    bool CollideWith(CCollisionRecord* collider, float& otherMoved, float& hitDistance, CVector3& point,
                     CVector3& otherNormal, CVector3& ownNormal);

    // --- Plain field access ---
    CActor* GetObject() const { return mpObject; }
    float GetHitDistance() const { return mHitDistance; }
    void SetHitDistance(float d) { mHitDistance = d; }
    void GetHitPointAndNormal(CVector3& point, CVector3& normal) const { point = mHitPoint; normal = mHitNormal; }
    void SetHitPointAndNormal(const CVector3& point, const CVector3& normal) { mHitPoint = point; mHitNormal = normal; }
    CCollisionRecord* GetCollidee() const { return mpHitRecord; }
    void SetCollidee(CCollisionRecord* record) { mpHitRecord = record; }
    CMeshCollisionShape* GetHitShape() const { return mpHitShape; }
    void SetHitShape(CMeshCollisionShape* shape) { mpHitShape = shape; }
    CPlanarCollisionShape* GetTerrainHit() const { return mpTerrainHit; }
    void SetTerrainHit(CPlanarCollisionShape* shape) { mpTerrainHit = shape; }
    const CVector3* GetOwnContactNormal() const { return &mOwnContactNormal; }
    void SetOwnContactNormal(const CVector3& n) { mOwnContactNormal = n; }
    const CVector3* GetOtherContactNormal() const { return &mOtherContactNormal; }
    void SetOtherContactNormal(const CVector3& n) { mOtherContactNormal = n; }
    const CVector3& GetStoredPosition() const { return mStoredPosition; }
    const CVector3& GetPreviousCentre() const { return mPreviousCentre; }
    bool IsLarge() const { return mLarge != 0; }
    bool IsSphereStale() const { return mSphereStale != 0; }
    CCollisionSector* GetSector() const { return mpSector; }
    void SetSector(CCollisionSector* sector)
    {
        if (mWatched && sector != mpSector) ++sWatchedSectorChanges;
        mpSector = sector;
    }
    // A watched record counts its changes of sector in a process-wide
    // number, so that a user keeping its own index of some objects by sector
    // (the craft manager's crafts) knows when to make it again without
    // walking the tree, and the many records it does not index (bolts) never
    // make it stale. Binding the record to an object unwatches it.
    void SetWatched(bool on) { mWatched = on ? 1 : 0; }
    bool IsWatched() const { return mWatched != 0; }
    static uint32_t GetWatchedSectorChanges() { return sWatchedSectorChanges; }
    void MarkSphereStale()
    {
        mSphereStale = 1;
        mReachStale = 1;
    }
    // Whether the sectors counted the record as a collidee when it entered.
    bool IsCountedCollidee() const { return mCountedCollidee != 0; }
    void SetCountedCollidee(bool on) { mCountedCollidee = on ? 1 : 0; }
    const CBBox* GetClearanceBase() const { return mpClearanceBase; }
    const CAbsBox* GetClearanceBox() const { return mpClearanceBox; }

    // Prediction state (set by the look-ahead; tests may set it directly).
    bool IsPredicting() const { return mPredicting != 0; }
    bool HasPredictedHit() const { return mPredictedHit != 0; }
    void SetPrediction(bool predicting, bool hit, const CVector3& point, const CVector3& normal,
                       CMeshCollisionShape* shape);
    CMeshCollisionShape* GetPredictedShape() const { return mpPredictedShape; }

private:
    void RefreshSweptSphere();
    void CollectMeshNodes();

    CActor* mpObject = nullptr;
    CCollisionRecord* mpHitRecord = nullptr;
    CVector3 mStoredPosition;
    float mHitDistance = kNoHitDistance;
    CBoundingSphere mSweptSphere;
    uint8_t mSphereStale = 1;
    uint8_t mReachStale = 1;
    float mMeshReach = 0.0f;
    uint8_t mLarge = 0;
    CCollisionSector* mpSector = nullptr;
    CMeshCollisionShape* mpHitShape = nullptr;
    CPlanarCollisionShape* mpTerrainHit = nullptr;
    CVector3 mHitPoint;
    CVector3 mHitNormal;
    CVector3 mOwnContactNormal;
    CVector3 mOtherContactNormal;
    const CBBox* mpClearanceBase = nullptr;
    CAbsBox* mpClearanceBox = nullptr;
    uint8_t mPredicting = 0;
    uint8_t mPredictedHit = 0;
    CVector3 mPredictedPoint;
    CVector3 mPredictedNormal;
    CMeshCollisionShape* mpPredictedShape = nullptr;
    CVector3 mPreviousCentre;
    uint8_t mCountedCollidee = 0;
    uint8_t mWatched = 0;
    static inline uint32_t sWatchedSectorChanges = 0;
    // GetOwnMeshNodes's list and what it was made from: the object's node,
    // its subtree serial and the count of its children's edits.
    std::vector<CMeshNode*> mMeshNodes;
    const CSGNode* mpMeshRoot = nullptr;
    uint32_t mMeshSerial = 0;
    uint32_t mChildEdits = 0;
};

// --- The process-wide record pool ---
struct CCollisionRecordPool {
    uint32_t capacity = 200;
    uint32_t deletedCount = 0;    // given back to a full or locked pool
    uint32_t allocatedCount = 0;  // taken from an empty or locked pool
    uint32_t highWaterCount = 0;
    bool locked = false;
    std::vector<CCollisionRecord*> records;
};
CCollisionRecordPool& GetCollisionRecordPool();
// Fills the pool up to its capacity; stops when an allocation fails.
void PreallocateCollisionRecords();
// Deletes every record the pool holds.
void FreeCollisionRecordPool();
// The last record added, or a new one (counted); none when allocation fails.
CCollisionRecord* TakeCollisionRecord();
// Back into the pool, or deleted (counted) when it is full or locked.
void GiveBackCollisionRecord(CCollisionRecord* record);

// --- Free tests and helpers ---
// The world position of the record object's node (refreshed); zero without
// a node.
CVector3 CollisionRecordWorldPosition(const CCollisionRecord* record);
// Whether the two records come near enough over the pass for CollideWith
// (either way round) to test their meshes: false when it would answer false
// before testing any of them.
bool CollisionRecordsApproach(CCollisionRecord* a, CCollisionRecord* b);
// The swept spheres of the two records overlap (touching is no overlap).
bool CollisionSpheresOverlap(CCollisionRecord* a, CCollisionRecord* b);
// Two points moving linearly over the same interval (a0 to a1, b0 to b1):
// their positions at the time of closest approach.
void ClosestApproach(const CVector3& a0, const CVector3& a1, const CVector3& b0, const CVector3& b1,
                     CVector3& aOut, CVector3& bOut);
// A segment with a radius (a beam) meets the record's object; point is the
// entry nearest the segment's start.
bool CollisionRecordHitBySegment(CCollisionRecord* record, const CVector3& from, const CVector3& to,
                                 CVector3& point, float radius);
// Gives the object's "bboxlevel" (0 when absent) to those of its own
// mesh nodes that take a box-tree level.
void ApplyBoxTreeLevel(CActor* object);
// Appends the mesh nodes of the object's own model, however deep the model
// hangs them; a child game object's subtree (an emitter, a turret) is that
// object's and is left out.
void CollectOwnMeshNodes(CActor* object, std::vector<CMeshNode*>& list);
// Appends the object when it is a game object, then its descendants.
void CollectGameObjectTree(CGameObject* object, std::vector<CGameObject*>& list);
CVector3& CopyVector3(CVector3& dst, const CVector3& src);

// The two scratch lists the tests fill with mesh nodes (kept between tests,
// emptied before each test returns), and their release.
std::vector<CMeshNode*>& GetCollisionScratchList(int which);
void FreeCollisionScratchLists();
// Both scratch lists made, with room for this many mesh nodes: an object
// makes it as it registers, so that the precise test of two records in a
// pass takes nothing from the heap.
void MakeCollisionScratchRoom(size_t count);

// Records whose object's bounding radius exceeds this are large (60.0).
float GetCollisionSmallThreshold();
void SetCollisionSmallThreshold(float threshold);
// Sectors nearer a camera than this are tested every frame (4000.0).
float GetCollisionDetailDistance();
void SetCollisionDetailDistance(float distance);
