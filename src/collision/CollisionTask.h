#pragma once
// The game's one collision service. It keeps a pooled collision record for
// every top-level actor whose collision flags make it a collider or a
// collidee, the static world geometry (mesh shapes of collidable mesh nodes,
// planar shapes of flat meshes) in a sector tree, and answers terrain-height
// and segment queries. It learns about objects from the game-object
// database's lifecycle events, about terrain from the "terrain" and "hidden"
// properties of scene graphs, about the size of the world from the scene's
// world limits, and about the player from player changes. It sends one
// CCollisionEvent per reported collision to its sinks. Found by the lookup
// name "CollisionTask"; the collision unit also keeps the one instance.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "collision/CollisionCounters.h"
#include "collision/CollisionEvent.h"
#include "core/KeptList.h"
#include "collision/KeptNodes.h"
#include "core/NamedObjectCache.h"
#include "core/Task.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "script/scene/Scene.h"

class CAbs3DEngine;
class CViewManager;
class CCollisionRecord;
class CCollisionSector;
class CMeshCollisionShape;
class CMeshNode;
class CPlanarCollisionShape;
class CScenegraph;
class CSGNode;
class CTerrainHintCache;
struct CBallisticArc;

class CCollisionTask : public CTask,
                       public Aligned16<CCollisionTask>,
                       public CGOBLifecycleSink,
                       public CCollisionEventSource,
                       public CAttributeChangeSink,
                       public CSceneChangeSink,
                       public CPlayerChangeSink {
public:
    static constexpr uint32_t kClassID = 16007;
    static constexpr float kDefaultWorldExtent = 25000.0f;
    static constexpr uint32_t kDefaultFrameSkip = 4;
    static constexpr uint32_t kTerrainHints = 100;

    // Root at +-25000, hint cache, player-change sink, and the redirector
    // registered for scene graphs (class 15006) with the installed database.
    CCollisionTask();
    // Frees whatever Shutdown has not (records back to the pool, shapes
    // deleted) and leaves every source it joined.
    ~CCollisionTask() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }
    // The task the collision unit keeps (the last constructed); none.
    static CCollisionTask* GetInstance();

    // --- Task operations ---
    // Joins the scene's changes ("Scene"). 0.
    int32_t Init(CTaskManager* taskManager) override;
    // The collision pass, while the game clock runs and objects are
    // registered: hits cleared, the tree follows the objects, the due
    // sectors are tested, then every hit is reported (the objects' own
    // OnCollision first, then the task's sinks) and every record stores its
    // position. 0.
    int32_t Execute(float realMs, float gameMs) override;
    // Asks the filter, then the sinks, until one answers false.
    void SendCollisionEvent(CCollisionEvent& event) { CCollisionEventSource::SendEvent(event); }
    // True while the pass reports: records and shapes released meanwhile
    // are kept until the pass ends.
    bool IsReporting() const { return mbReporting != 0; }
    // ClearAll, then leaves the database's lifecycle events and the scene's.
    int32_t Shutdown() override;
    void OnSuspend(bool suspended) override { OnPause(suspended); }
    // On resuming, records whose objects moved meanwhile are placed again.
    void OnPause(bool paused) override;
    // Withdraws the scene-graph redirector from the database.
    void DetachSceneSink();

    // --- Event sinks (each lets the send go on) ---
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource* source) override;
    bool HandleEvent(CSceneChangeEvent& event, CSceneChangeSource* source) override;
    bool HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource* source) override;
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);
    bool HandleAttributeChangeEvent(CAttributeChangeEvent& event);
    bool HandleSceneChangeEvent(CSceneChangeEvent& event);
    bool HandlePlayerChangeEvent(CPlayerChangeEvent& event);

    // --- Registration of objects ---
    // A parentless actor with the collider or collidee bit.
    void AddRootObject(CGameObject* object);
    // An actor with the collider or collidee bit, parent or not.
    void AddObjectIfColliding(CGameObject* object);
    void UnregisterRootObject(CGameObject* object);
    void UnregisterObject(CGameObject* object);
    // Shapes for its collidable mesh nodes, then a record (kept when it has one).
    void RegisterObject(CActor* object);
    // Its moving shapes and its record go; false when it had no record.
    bool ReleaseObject(CGameObject* object);
    // The record follows an object moved by other means than its controller.
    void RelocateObject(CGameObject* object);
    // The records sharing the object's sector; none without a record or
    // while the object is outside the world.
    const std::vector<CCollisionRecord*>* FindObjectCollisionInfo(CGameObject* object);

    // --- Static geometry ---
    // A mesh shape (planar shape for a planar mesh) for the node, unless it
    // has one; static ones enter the tree, which is then rebalanced (a
    // moving one, kept out of the tree, leaves it as it was). Shapes
    // go to mesh nodes only: a model node answers its first level's mesh,
    // and that level is a node of its own.
    void RegisterModelNode(CSGNode* node, CGameObject* worldObject, CActor* owner);
    // An unbounded plane for the object's planar mesh.
    void AddSurface(CGameObject* object);
    void RemoveSurface(CGameObject* object);
    void UpdateSurface(CGameObject* object);
    void RemoveMeshShape(CMeshCollisionShape* shape);
    void RemoveNodes(const std::vector<CSGNode*>& nodes);
    void RemoveNodeTree(CSGNode* node);
    void AddTerrain(CScenegraph* scenegraph);
    void SetScenegraphHidden(CScenegraph* scenegraph, bool hidden);

    // --- Whole world ---
    void ClearAll();
    // ClearAll; the root takes the box when max > min on every axis.
    void SetWorldBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    // Releases and registers everything again into a fresh tree.
    void RebuildCollisionData();

    // --- Settings ---
    // Stores count + 1 as the frame skip.
    void SetCollisionSkip(uint32_t count) { mFrameSkip = count + 1; }
    uint32_t GetFrameSkip() const { return mFrameSkip; }
    void SetCollisionDetailDistance(float distance);
    void SetCollisionSmallThreshold(float threshold);
    void UpdateCollisionPositions();

    // --- World queries ---
    // Writes the height into position.z: 0 none, 1 surface, 2 static mesh
    // above it. A hint (entry index + 1, 0 none) remembers the mesh found.
    int GetTerrainHeight(CVector3& position, CVector3& normal, uint32_t* hint = nullptr);
    // 1 when nothing blocks the segment, 0 when something does.
    int IsSegmentBlocked(const CVector3& from, const CVector3& to, bool testObjects);
    int IsSegmentBlockedIgnoring(const CVector3& from, const CVector3& to, CGameObject* excluded, bool testObjects);
    int TestSegment(const CVector3& from, const CVector3& to, CGameObject* excluded1, CGameObject* excluded2,
                    bool testObjects);
    // 1 when nothing blocks; else 0 with the nearest hit's point, normal
    // and mesh shape (none for other hits).
    int FindSegmentHit(const CVector3& from, const CVector3& to, CVector3& point, CVector3& normal,
                       CMeshCollisionShape*& shape, bool testObjects, bool testPlanar,
                       CCollisionRecord* excludedRecord);
    // The nearest static shape the arc meets in its window.
    bool FindHit(const CBallisticArc& arc, CVector3& point, CVector3& normal);

    // --- Inspection ---
    CCollisionRecord* GetRecord(const CGameObject* object) const;
    size_t GetRecordCount() const { return mObjects.size(); }
    const std::vector<CCollisionRecord*>& GetColliders() const { return mColliders; }
    CCollisionSector* GetRoot() const { return mpRoot; }
    CMeshCollisionShape* GetMeshShape(const CSGNode* node) const;
    CPlanarCollisionShape* GetPlanarShape(const CSGNode* node) const;
    size_t GetMeshShapeCount() const { return mMeshShapes.size(); }
    size_t GetPlanarShapeCount() const { return mPlanarShapes.size(); }
    bool IsTerrain(const CScenegraph* scenegraph) const;
    bool WasRemoved(const CGameObject* object) const { return mRemoved.count(const_cast<CGameObject*>(object)) != 0; }
    CTerrainHintCache* GetTerrainHints() const { return mpHints; }
    CCollisionCounters& GetCounters() { return mCounters; }
    CCollisionEvent& GetEvent() { return mEvent; }
    const CGOBLifecycleEventRedirector<CAbsGameObjectDB>& GetRedirector() const { return mRedirector; }

private:
    // True when a shape entered the tree (a static mesh shape or a planar one).
    bool RegisterModelNodeShape(CSGNode* node, CGameObject* worldObject, CActor* owner);
    void Rebalance();
    void RemovePlanarShapeOf(CSGNode* node);
    // A planar shape with the flags, built from the node, in the map, the
    // node and the tree.
    void AddPlanarShape(CSGNode* node, uint8_t flags);
    void DeleteMeshShape(CMeshCollisionShape* shape);
    void Place(CCollisionRecord* record);
    // Room in the pass's sets and lists for every registered object.
    void MakeRoomForRecords(CGameObject* object, CCollisionRecord* record);
    void LeaveScenegraphs();
    // Brings the world values and bounds of the records' nodes up to date
    // ahead of the pass.
    void RefreshRecordNodes();
    void CollectPredictedHits();
    void ReportHits();
    // X and whatever its hit names are all still in the world.
    bool TakesPartInReport(CCollisionRecord* record) const;
    // Records and shapes released during the report, freed after it.
    void FreeKept();
    void GiveBackRecord(CCollisionRecord* record);
    void DeletePlanarShape(CPlanarCollisionShape* shape);
    // A mesh shape from the spares (as fresh), or a new one.
    CMeshCollisionShape* NewMeshShape();
    // The shape lets go of its node and waits among the spares.
    void RecycleMeshShape(CMeshCollisionShape* shape);
    // The spare shapes and the containers' kept nodes are freed.
    void FreeSpares();

    // Looked up again only when the named objects change, so a withdrawn
    // engine or view manager is never reached.
    CNamedObjectCache<CAbs3DEngine> m3DEngine{"3DEngine"};
    CNamedObjectCache<CViewManager> mViewMgr{"ViewMgr"};
    uint32_t mFrameSkip = kDefaultFrameSkip;
    // A projectile registers and goes many times a second: the containers
    // below keep their nodes, moving shapes come from spares and node lists
    // are lent, so that registering and releasing one takes nothing from
    // the heap once the mission has seen as many at a time.
    using CObjectMap = std::unordered_map<CGameObject*, CCollisionRecord*>;
    using CMeshShapeMap = std::unordered_map<const CSGNode*, CMeshCollisionShape*>;
    using CObjectSet = std::unordered_set<CGameObject*>;
    using CMeshShapeSet = std::unordered_set<CMeshCollisionShape*>;
    using CPlanarShapeSet = std::unordered_set<CPlanarCollisionShape*>;
    using CRecordSet = std::unordered_set<CCollisionRecord*>;
    CObjectMap mObjects;
    CKeptNodes<CObjectMap> mObjectNodes;
    CMeshShapeMap mMeshShapes;
    CKeptNodes<CMeshShapeMap> mMeshShapeNodes;
    std::vector<CMeshCollisionShape*> mSpareMeshShapes;
    CKeptList<CMeshNode*> mOwnMeshNodes;
    std::unordered_map<const CSGNode*, CPlanarCollisionShape*> mPlanarShapes;
    std::vector<CCollisionRecord*> mColliders;
    // The records of mObjects in a plain list, which the pass walks faster.
    std::vector<CCollisionRecord*> mRecordList;
    CObjectSet mRemoved;
    CKeptNodes<CObjectSet> mRemovedNodes;
    CTerrainHintCache* mpHints = nullptr;
    CCollisionEvent mEvent;
    CCollisionSector* mpRoot = nullptr;
    CRecordSet mHits;
    CKeptNodes<CRecordSet> mHitNodes;
    std::vector<CCollisionRecord*> mReportScratch;  // kept between reports so that they need not allocate
    std::unordered_set<CScenegraph*> mTerrain;
    CCollisionCounters mCounters;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;
    CAbsGameObjectDB* mpPlayerSource = nullptr;
    uint8_t mbReporting = 0;
    std::vector<CCollisionRecord*> mKeptRecords;
    CMeshShapeSet mKeptMeshShapes;
    CKeptNodes<CMeshShapeSet> mKeptMeshShapeNodes;
    CPlanarShapeSet mKeptPlanarShapes;
    CKeptNodes<CPlanarShapeSet> mKeptPlanarShapeNodes;
};
