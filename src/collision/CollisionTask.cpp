#include "collision/CollisionTask.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "collision/MeshCollisionShape.h"
#include "collision/PlanarCollisionShape.h"
#include "collision/TerrainHintCache.h"
#include "core/ClassManager.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Scenegraph.h"
#include "geometry/AbsMesh.h"
#include "geometry/math/BallisticArc.h"
#include "motion/ViewManager.h"

namespace {

CCollisionTask* gpCollisionTask = nullptr;

constexpr uint8_t kModelCollisionRegistered = 0x01;

CActor* AsActor(CGameObject* object)
{
    return object && object->IsKindOf(CActor::kClassID) ? static_cast<CActor*>(object) : nullptr;
}

// A query of its own: each shape is tested once in it.
SSegmentQuery NewSegmentQuery(const CVector3& from, const CVector3& to, bool testObjects, bool testPlanar)
{
    SSegmentQuery query;
    query.from = from;
    query.to = to;
    query.testObjects = testObjects;
    query.testPlanar = testPlanar;
    query.stamp = CCollisionSector::NextQueryStamp();
    return query;
}

bool TakesPart(const CActor* actor) { return actor && (actor->GetCollisionFlags() & kActorRoleMask) != 0; }

CSGNode* NodeOf(CGameObject* object)
{
    return object && object->IsKindOf(CSGGameObject::kClassID) ? static_cast<CSGGameObject*>(object)->GetNode()
                                                                 : nullptr;
}

CMeshNode* AsMeshNode(CSGNode* node)
{
    return node && node->IsKindOf(CMeshNode::kClassID) ? static_cast<CMeshNode*>(node) : nullptr;
}

}  // namespace

CCollisionCounters* GetCollisionCounters() { return gpCollisionTask ? &gpCollisionTask->GetCounters() : nullptr; }

CCollisionTask* CCollisionTask::GetInstance() { return gpCollisionTask; }

CCollisionTask::CCollisionTask() : mObjects(500)
{
    gpCollisionTask = this;
    mpRoot = new CCollisionSector;
    mpRoot->SetBox(-kDefaultWorldExtent, -kDefaultWorldExtent, -kDefaultWorldExtent, kDefaultWorldExtent,
                   kDefaultWorldExtent, kDefaultWorldExtent);
    mpHints = new CTerrainHintCache(kTerrainHints);
    mColliders.reserve(500);
    mRecordList.reserve(500);
    mObjectNodes.Reserve(500);
    mMeshShapeNodes.Reserve(500);
    mSpareMeshShapes.reserve(500);
    mRemovedNodes.Reserve(500);
    mHitNodes.Reserve(500);
    if (CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD()) {
        db->CPlayerChangeSource::AddSink(this);
        mpPlayerSource = db;
        if (db->AddLifecycleSink(CScenegraph::kClassID, &mRedirector) == 0) {
            mRedirector.SetTarget(this);
            mRedirector.SetDatabase(db);
        }
    }
}

CCollisionTask::~CCollisionTask()
{
    // Until the task manager runs Shutdown, and whenever start-up ends
    // early, the task still holds records, shapes and node references.
    mbReporting = 0;
    ClearAll();
    FreeKept();
    FreeSpares();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (db && db == mpPlayerSource) {
        db->CPlayerChangeSource::RemoveSink(this);
        db->RemoveLifecycleSink(this);
    }
    if (CScene* scene = FindNamedObject<CScene>("Scene")) scene->CSceneChangeSource::RemoveSink(this);
    delete mpHints;
    mpHints = nullptr;
    delete mpRoot;
    mpRoot = nullptr;
    if (gpCollisionTask == this) gpCollisionTask = nullptr;
}

// --- Task operations ---

int32_t CCollisionTask::Init(CTaskManager*)
{
    if (CScene* scene = FindNamedObject<CScene>("Scene")) scene->CSceneChangeSource::AddSink(this);
    return 0;
}

int32_t CCollisionTask::Execute(float, float gameMs)
{
    // The removed set speaks of the pass under way only: what went since
    // the last one is forgotten here even when no pass runs, or a world
    // whose objects all come and go between passes would grow it for ever.
    mRemovedNodes.Clear(mRemoved);
    if (gameMs == 0.0f || mObjects.empty()) return 0;
    for (CCollisionRecord* record : mRecordList) record->ResetHit();
    RefreshRecordNodes();
    mpRoot->Update(false);

    SCollisionPass pass;
    pass.hits = &mHits;
    pass.spareHits = &mHitNodes.GetSpare();
    pass.counters = &mCounters;
    pass.colliders = &mColliders;
    pass.engine = m3DEngine.Get();
    // Every active player view sees sectors; one without a view manager.
    const CViewManager* viewMgr = mViewMgr.Get();
    pass.views = viewMgr ? viewMgr->GetNumActiveViews() : 1;
    pass.frameSkip = mFrameSkip;
    pass.detailDistance = GetCollisionDetailDistance();
    mpRoot->CollideSectors(pass);
    CollectPredictedHits();
    ReportHits();

    UpdateCollisionPositions();
    mHitNodes.Clear(mHits);
    mRemovedNodes.Clear(mRemoved);
    return 0;
}

void CCollisionTask::RefreshRecordNodes()
{
    // The pass reads each record's world position and bound (the sectors'
    // update, the sweep, the stored positions), in the orders of the
    // sectors and the sweep, which jump about in memory: with thousands of
    // records, each of those reads waited for its node's lines. Brought up
    // to date here in the list's order, the lines of the records, objects
    // and nodes a few places ahead asked for early, so that their fetches
    // overlap. What the dirty bits keep is exact whenever it is computed:
    // the pass finds the same values.
    constexpr size_t kRecordAhead = 16, kObjectAhead = 12, kNodeAhead = 8, kChildrenAhead = 4;
    const size_t count = mRecordList.size();
    CCollisionRecord* const* records = mRecordList.data();
    const auto fetchNode = [](const CSGNode* node) {
        const char* line = reinterpret_cast<const char*>(node);
        __builtin_prefetch(line);
        __builtin_prefetch(line + 64);
        __builtin_prefetch(line + 128);
    };
    const auto nodeOf = [records](size_t i) -> CSGNode* {
        const CActor* object = records[i]->GetObject();
        return object ? object->GetNode() : nullptr;
    };
    for (size_t i = 0; i < count; ++i) {
        if (i + kRecordAhead < count) __builtin_prefetch(records[i + kRecordAhead]);
        if (i + kObjectAhead < count) __builtin_prefetch(records[i + kObjectAhead]->GetObject());
        if (i + kNodeAhead < count)
            if (const CSGNode* node = nodeOf(i + kNodeAhead)) fetchNode(node);
        // A model's nodes: the children of the object's node.
        if (i + kChildrenAhead < count)
            if (const CSGNode* node = nodeOf(i + kChildrenAhead); node && (node->GetDirtyBits() & kNodeDirtyBound))
                if (const std::vector<CSGNode*>* children = node->GetChildren())
                    for (const CSGNode* child : *children) fetchNode(child);
        if (const CActor* object = records[i]->GetObject())
            if (CSGNode* node = object->GetNode()) node->GetBoundingSphere();
    }
}

void CCollisionTask::CollectPredictedHits()
{
    for (CCollisionRecord* record : mColliders)
        if (record->CheckPredictedHit()) mHitNodes.Insert(mHits, record);
}

bool CCollisionTask::TakesPartInReport(CCollisionRecord* record) const
{
    if (!mHits.count(record) || mRemoved.count(record->GetObject())) return false;
    CMeshCollisionShape* shape = record->GetHitShape();
    CPlanarCollisionShape* plane = record->GetTerrainHit();
    if (shape && (mKeptMeshShapes.count(shape) || (shape->GetOwner() && mRemoved.count(shape->GetOwner()))))
        return false;
    if (plane && mKeptPlanarShapes.count(plane)) return false;
    CCollisionRecord* other = record->GetCollidee();
    if (!shape && !plane && other && mRemoved.count(other->GetObject())) return false;
    return true;
}

void CCollisionTask::ReportHits()
{
    // Handlers and sinks may register, release and destroy objects: the
    // set is walked as it was, every record checked again before each
    // call, and nothing released meanwhile is freed until the walk ends.
    // The walk's list borrows the kept storage; a report started from a
    // handler finds it gone and makes its own.
    std::vector<CCollisionRecord*> hits;
    hits.swap(mReportScratch);
    hits.assign(mHits.begin(), mHits.end());
    mbReporting = 1;
    for (CCollisionRecord* record : hits) {
        if (!TakesPartInReport(record)) continue;
        CMeshCollisionShape* shape = record->GetHitShape();
        CPlanarCollisionShape* plane = record->GetTerrainHit();
        mEvent.pRecord = record;
        mEvent.pTerrain = plane;
        mEvent.pWorldObject = shape;
        mEvent.ownContactNormal = *record->GetOwnContactNormal();
        mEvent.otherContactNormal = *record->GetOtherContactNormal();

        bool goOn = true;
        CActor* first = nullptr;
        if (shape && shape->GetOwner()) first = shape->GetOwner();
        else if (!shape && !plane && record->GetCollidee()) first = record->GetCollidee()->GetObject();
        if (first) goOn = first->OnCollision(&mEvent, 0);
        if (goOn && TakesPartInReport(record)) goOn = record->GetObject()->OnCollision(&mEvent, 0);
        if (goOn && TakesPartInReport(record)) SendCollisionEvent(mEvent);
    }
    hits.clear();
    mReportScratch.swap(hits);
    mbReporting = 0;
    mEvent = CCollisionEvent();
    FreeKept();
}

void CCollisionTask::GiveBackRecord(CCollisionRecord* record)
{
    if (mbReporting) mKeptRecords.push_back(record);
    else GiveBackCollisionRecord(record);
}

void CCollisionTask::DeletePlanarShape(CPlanarCollisionShape* shape)
{
    if (mbReporting) mKeptPlanarShapeNodes.Insert(mKeptPlanarShapes, shape);
    else delete shape;
}

void CCollisionTask::FreeKept()
{
    // One at a time off the kept storage, which stays for the next report.
    while (!mKeptRecords.empty()) {
        CCollisionRecord* record = mKeptRecords.back();
        mKeptRecords.pop_back();
        GiveBackCollisionRecord(record);
    }
    while (!mKeptMeshShapes.empty()) {
        CMeshCollisionShape* shape = *mKeptMeshShapes.begin();
        mKeptMeshShapeNodes.Erase(mKeptMeshShapes, mKeptMeshShapes.begin());
        RecycleMeshShape(shape);
    }
    while (!mKeptPlanarShapes.empty()) {
        CPlanarCollisionShape* shape = *mKeptPlanarShapes.begin();
        mKeptPlanarShapeNodes.Erase(mKeptPlanarShapes, mKeptPlanarShapes.begin());
        delete shape;
    }
}

CMeshCollisionShape* CCollisionTask::NewMeshShape()
{
    if (mSpareMeshShapes.empty()) return new CMeshCollisionShape;
    CMeshCollisionShape* shape = mSpareMeshShapes.back();
    mSpareMeshShapes.pop_back();
    return shape;
}

void CCollisionTask::RecycleMeshShape(CMeshCollisionShape* shape)
{
    // Made fresh in place: its node references go back now, as a delete's would.
    shape->~CMeshCollisionShape();
    new (shape) CMeshCollisionShape;
    mSpareMeshShapes.push_back(shape);
}

void CCollisionTask::FreeSpares()
{
    for (CMeshCollisionShape* shape : mSpareMeshShapes) delete shape;
    mSpareMeshShapes.clear();
    mObjectNodes.Free();
    mMeshShapeNodes.Free();
    mRemovedNodes.Free();
    mHitNodes.Free();
    mKeptMeshShapeNodes.Free();
    mKeptPlanarShapeNodes.Free();
    mOwnMeshNodes.Free();
}

int32_t CCollisionTask::Shutdown()
{
    ClearAll();
    if (CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD()) db->RemoveLifecycleSink(this);
    if (CScene* scene = FindNamedObject<CScene>("Scene")) scene->CSceneChangeSource::RemoveSink(this);
    return 0;
}

void CCollisionTask::OnPause(bool paused)
{
    if (paused) return;
    for (auto& entry : mObjects) {
        CCollisionRecord* record = entry.second;
        if (CollisionRecordWorldPosition(record) == record->GetStoredPosition()) continue;
        record->StorePosition();
        Place(record);
    }
}

void CCollisionTask::DetachSceneSink()
{
    CAbsGameObjectDB* db = mRedirector.GetDatabase();
    if (!db || db != CAbsGameObjectDB::GetGOD()) return;
    if (db->RemoveLifecycleSink(&mRedirector) == 0) {
        mRedirector.SetTarget(nullptr);
        mRedirector.SetDatabase(nullptr);
    }
}

// --- Event sinks ---

bool CCollisionTask::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    return HandleGOBLifecycleEvent(event, source);
}

bool CCollisionTask::HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*)
{
    return HandleAttributeChangeEvent(event);
}

bool CCollisionTask::HandleEvent(CSceneChangeEvent& event, CSceneChangeSource*) { return HandleSceneChangeEvent(event); }

bool CCollisionTask::HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource*)
{
    return HandlePlayerChangeEvent(event);
}

bool CCollisionTask::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    CGameObject* object = event.pObject;
    if (!object) return true;
    if (source != &mRedirector) {
        if (event.ucKind == CGOBLifecycleEvent::kDestroyed) UnregisterRootObject(object);
        else if (event.ucKind == CGOBLifecycleEvent::kAdded) AddRootObject(object);
        return true;
    }
    if (!object->IsKindOf(CScenegraph::kClassID)) return true;
    auto* scenegraph = static_cast<CScenegraph*>(object);
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        scenegraph->CAttributeChangeSource::AddSink(this);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        scenegraph->CAttributeChangeSource::RemoveSink(this);
        if (mTerrain.erase(scenegraph)) RemoveNodeTree(scenegraph->GetRootNode());
    }
    return true;
}

bool CCollisionTask::HandleAttributeChangeEvent(CAttributeChangeEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object || !object->IsKindOf(CScenegraph::kClassID)) return true;
    auto* scenegraph = static_cast<CScenegraph*>(object);
    if (event.name == "hidden") {
        if (scenegraph->IsTerrain()) SetScenegraphHidden(scenegraph, scenegraph->IsHidden());
    } else if (event.name == "terrain") {
        if (!scenegraph->IsTerrain()) {
            if (mTerrain.erase(scenegraph)) RemoveNodeTree(scenegraph->GetRootNode());
        } else if (mTerrain.insert(scenegraph).second) {
            AddTerrain(scenegraph);
            if (scenegraph->IsHidden()) SetScenegraphHidden(scenegraph, true);
        }
    }
    return true;
}

bool CCollisionTask::HandleSceneChangeEvent(CSceneChangeEvent& event)
{
    if (event.ucKind != CSceneChangeEvent::kPropertiesComplete || !event.pScene) return true;
    static const char* const kLimits[6] = {"worldlimitminx", "worldlimitminy", "worldlimitminz",
                                           "worldlimitmaxx", "worldlimitmaxy", "worldlimitmaxz"};
    float limits[6];
    for (int i = 0; i < 6; ++i) limits[i] = event.pScene->GetProperty(kLimits[i]).AsFloat();
    SetWorldBounds(limits[0], limits[1], limits[2], limits[3], limits[4], limits[5]);
    return true;
}

bool CCollisionTask::HandlePlayerChangeEvent(CPlayerChangeEvent& event)
{
    if (CCollisionRecord* record = GetRecord(AsActor(event.pObject))) record->BuildCameraClearanceBox();
    return true;
}

// --- Registration of objects ---

void CCollisionTask::AddRootObject(CGameObject* object)
{
    CActor* actor = AsActor(object);
    if (actor && !actor->GetParent() && TakesPart(actor)) RegisterObject(actor);
}

void CCollisionTask::AddObjectIfColliding(CGameObject* object)
{
    CActor* actor = AsActor(object);
    if (TakesPart(actor)) RegisterObject(actor);
}

void CCollisionTask::UnregisterRootObject(CGameObject* object)
{
    if (object && !object->GetParent() && ReleaseObject(object)) mRemovedNodes.Insert(mRemoved, object);
}

void CCollisionTask::UnregisterObject(CGameObject* object)
{
    if (ReleaseObject(object)) mRemovedNodes.Insert(mRemoved, object);
}

void CCollisionTask::RegisterObject(CActor* object)
{
    if (!object) return;
    {
        CKeptList<CMeshNode*>::CLoan nodes(mOwnMeshNodes);
        CollectOwnMeshNodes(object, nodes.List());
        MakeCollisionScratchRoom(nodes.List().size());
        CCollisionSector::MakeShapeListRoom(nodes.List().size());
        for (CMeshNode* node : nodes.List()) {
            if (!(node->GetFlags() & kMeshNodeCollidable)) continue;
            RegisterModelNode(node, nullptr, object);
            object->SetModelCollisionFlags(object->GetModelCollisionFlags() | kModelCollisionRegistered);
        }
    }
    if (mObjects.count(object)) return;
    CCollisionRecord* record = TakeCollisionRecord();
    if (!record) return;
    record->ResetHit();
    record->Init(object);
    mObjectNodes.Put(mObjects, object, record);
    mRecordList.push_back(record);
    mpRoot->InsertRecord(record, CollisionRecordWorldPosition(record));
    if (object->IsCollider()) mColliders.push_back(record);
    MakeRoomForRecords(object, record);
}

void CCollisionTask::MakeRoomForRecords(CGameObject* object, CCollisionRecord* record)
{
    // Between two passes every registered object may go, and in a pass
    // every record may be hit, reported and released: room for that many
    // is made as the objects register, so that a pass takes nothing from
    // the heap once the mission has had as many objects at a time.
    const size_t count = mObjects.size();
    // The removed set may still hold objects gone since the last pass.
    mRemovedNodes.MakeRoom(mRemoved, mRemoved.size() + count, object);
    mHitNodes.MakeRoom(mHits, count, record);
    MakeListRoom(mReportScratch, count);
    MakeListRoom(mKeptRecords, count);
    CCollisionSector::MakeSweepRoom(count);
    mpRoot->MakeRoom();
}

bool CCollisionTask::ReleaseObject(CGameObject* object)
{
    if (CActor* actor = AsActor(object); actor && (actor->GetModelCollisionFlags() & kModelCollisionRegistered)) {
        CKeptList<CMeshNode*>::CLoan nodes(mOwnMeshNodes);
        CollectOwnMeshNodes(actor, nodes.List());
        for (CMeshNode* node : nodes.List())
            if (CMeshCollisionShape* shape = GetMeshShape(node)) RemoveMeshShape(shape);
        actor->SetModelCollisionFlags(actor->GetModelCollisionFlags() & ~kModelCollisionRegistered);
    }
    auto it = mObjects.find(object);
    if (it == mObjects.end()) return false;
    CCollisionRecord* record = it->second;
    mObjectNodes.Erase(mObjects, it);
    auto listed = std::find(mRecordList.begin(), mRecordList.end(), record);
    *listed = mRecordList.back();
    mRecordList.pop_back();
    auto collider = std::find(mColliders.begin(), mColliders.end(), record);
    if (collider != mColliders.end()) mColliders.erase(collider);
    mHitNodes.Erase(mHits, record);
    record->RemoveFromSector();
    GiveBackRecord(record);
    return true;
}

void CCollisionTask::Place(CCollisionRecord* record)
{
    record->RemoveFromSector();
    mpRoot->InsertRecord(record, CollisionRecordWorldPosition(record));
}

void CCollisionTask::RelocateObject(CGameObject* object)
{
    CCollisionRecord* record = GetRecord(object);
    if (!record) return;
    record->StorePosition();
    Place(record);
}

const std::vector<CCollisionRecord*>* CCollisionTask::FindObjectCollisionInfo(CGameObject* object)
{
    CCollisionRecord* record = GetRecord(object);
    CCollisionSector* sector = record ? record->GetSector() : nullptr;
    if (!sector) return nullptr;
    const std::vector<CCollisionRecord*>& outside = mpRoot->GetOutside();
    if (sector == mpRoot && std::find(outside.begin(), outside.end(), record) != outside.end()) return nullptr;
    return &sector->GetRecords();
}

// --- Static geometry ---

void CCollisionTask::RegisterModelNode(CSGNode* node, CGameObject* worldObject, CActor* owner)
{
    // A moving shape stays out of the tree: nothing there changed, and a
    // tree walk for every bolt's shape made each shot cost as much as all
    // the records of the world.
    if (RegisterModelNodeShape(node, worldObject, owner)) Rebalance();
}

void CCollisionTask::Rebalance()
{
    while (mpRoot->Update(true)) {
    }
    mpRoot->MakeRoom();
}

bool CCollisionTask::RegisterModelNodeShape(CSGNode* node, CGameObject* worldObject, CActor* owner)
{
    CAbsMesh* mesh = node ? node->GetMesh() : nullptr;
    if (!mesh) return false;
    if (!(mesh->GetFlags() & kMeshPlanar)) {
        CMeshNode* meshNode = AsMeshNode(node);
        if (!meshNode || meshNode->GetCollisionShape()) return false;
        CMeshCollisionShape* shape = NewMeshShape();
        shape->Attach(meshNode, worldObject);
        shape->SetOwner(owner);
        meshNode->SetCollisionShape(shape);
        mMeshShapeNodes.Put(mMeshShapes, meshNode, shape);
        if (owner) return false;
        mpRoot->InsertMeshShape(shape);
        return true;
    }
    if (!AsMeshNode(node) || GetPlanarShape(node)) return false;
    AddPlanarShape(node, 0);
    return true;
}

void CCollisionTask::AddPlanarShape(CSGNode* node, uint8_t flags)
{
    auto* shape = new CPlanarCollisionShape;
    shape->SetFlags(flags);
    shape->Build(node);
    mPlanarShapes[node] = shape;
    if (CMeshNode* meshNode = AsMeshNode(node)) meshNode->SetPlanarShape(shape);
    mpRoot->InsertPlanarShape(shape);
    mpRoot->MakeRoom();
}

void CCollisionTask::AddSurface(CGameObject* object)
{
    CSGNode* node = NodeOf(object);
    CAbsMesh* mesh = node ? node->GetMesh() : nullptr;
    if (!mesh || !(mesh->GetFlags() & kMeshPlanar) || GetPlanarShape(node)) return;
    AddPlanarShape(node, kPlanarUnbounded);
}

void CCollisionTask::RemovePlanarShapeOf(CSGNode* node)
{
    auto it = mPlanarShapes.find(node);
    if (it == mPlanarShapes.end()) return;
    CPlanarCollisionShape* shape = it->second;
    mpRoot->RemovePlanarShape(shape);
    mPlanarShapes.erase(it);
    if (CMeshNode* meshNode = AsMeshNode(node)) meshNode->SetPlanarShape(nullptr);
    DeletePlanarShape(shape);
}

void CCollisionTask::RemoveSurface(CGameObject* object)
{
    if (CSGNode* node = NodeOf(object)) RemovePlanarShapeOf(node);
}

void CCollisionTask::UpdateSurface(CGameObject* object)
{
    RemoveSurface(object);
    CSGNode* node = NodeOf(object);
    CAbsMesh* mesh = node ? node->GetMesh() : nullptr;
    if (mesh && (mesh->GetFlags() & kMeshPlanar)) AddSurface(object);
}

void CCollisionTask::DeleteMeshShape(CMeshCollisionShape* shape)
{
    if (!shape->GetOwner()) mpRoot->RemoveMeshShape(shape);
    if (CMeshNode* node = shape->GetNode()) {
        if (node->GetCollisionShape() == shape) node->SetCollisionShape(nullptr);
    }
    mpHints->Invalidate(shape);
    if (mbReporting) mKeptMeshShapeNodes.Insert(mKeptMeshShapes, shape);
    else RecycleMeshShape(shape);
}

void CCollisionTask::RemoveMeshShape(CMeshCollisionShape* shape)
{
    if (!shape) return;
    mMeshShapeNodes.Erase(mMeshShapes, shape->GetNode());
    // Every record is walked only for a shape some look-ahead named: a
    // bolt's own shapes go by the hundred a second in a fight.
    if (shape->WasPredicted())
        for (auto& entry : mObjects) entry.second->ForgetPredictedShape(shape);
    DeleteMeshShape(shape);
}

void CCollisionTask::RemoveNodes(const std::vector<CSGNode*>& nodes)
{
    for (CSGNode* node : nodes) {
        if (CMeshCollisionShape* shape = GetMeshShape(node)) RemoveMeshShape(shape);
        RemovePlanarShapeOf(node);
    }
}

void CCollisionTask::RemoveNodeTree(CSGNode* node)
{
    if (!node) return;
    std::vector<CSGNode*> nodes;
    node->CollectNodes(nodes);
    RemoveNodes(nodes);
}

void CCollisionTask::AddTerrain(CScenegraph* scenegraph)
{
    CSGNode* root = scenegraph ? scenegraph->GetRootNode() : nullptr;
    if (!root) return;
    std::vector<CSGNode*> nodes;
    root->CollectNodes(nodes);
    // One rebalance after the whole graph gives the same tree as one per node.
    for (CSGNode* node : nodes) RegisterModelNodeShape(node, scenegraph, nullptr);
    Rebalance();
}

void CCollisionTask::SetScenegraphHidden(CScenegraph* scenegraph, bool hidden)
{
    CSGNode* root = scenegraph ? scenegraph->GetRootNode() : nullptr;
    if (!root) return;
    std::vector<CSGNode*> nodes;
    root->CollectNodes(nodes);
    for (CSGNode* node : nodes) {
        if (CMeshCollisionShape* shape = GetMeshShape(node)) {
            shape->SetHidden(hidden);
            mpHints->Invalidate(shape);
        }
        if (CPlanarCollisionShape* shape = GetPlanarShape(node)) shape->SetHidden(hidden);
    }
}

// --- Whole world ---

void CCollisionTask::LeaveScenegraphs()
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (!db) return;
    std::vector<CGameObject*> scenegraphs;
    db->GetObjectListOfClass(CScenegraph::kClassID, scenegraphs, true);
    for (CGameObject* object : scenegraphs) object->CAttributeChangeSource::RemoveSink(this);
}

void CCollisionTask::ClearAll()
{
    // Shapes go with their hints: an entry must never name a deleted shape.
    std::unordered_map<const CSGNode*, CMeshCollisionShape*> meshes;
    meshes.swap(mMeshShapes);
    for (auto& entry : meshes) DeleteMeshShape(entry.second);
    std::unordered_map<const CSGNode*, CPlanarCollisionShape*> planes;
    planes.swap(mPlanarShapes);
    for (auto& entry : planes) {
        mpRoot->RemovePlanarShape(entry.second);
        if (CMeshNode* node = AsMeshNode(const_cast<CSGNode*>(entry.first))) {
            if (node->GetPlanarShape() == entry.second) node->SetPlanarShape(nullptr);
        }
        DeletePlanarShape(entry.second);
    }
    LeaveScenegraphs();
    // The tree lets go of its records (writing into each) before they go
    // back: a full or locked pool deletes what it is given.
    mpRoot->Reset();
    std::unordered_map<CGameObject*, CCollisionRecord*> objects;
    objects.swap(mObjects);
    mColliders.clear();
    mRecordList.clear();
    for (auto& entry : objects) {
        entry.second->SetSector(nullptr);
        GiveBackRecord(entry.second);
    }
    mRemoved.clear();
    mHits.clear();
    mTerrain.clear();
    FreeCollisionScratchLists();
    // A new world registers anew: what the old one kept for reuse goes.
    FreeSpares();
}

void CCollisionTask::SetWorldBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    ClearAll();
    if (maxX > minX && maxY > minY && maxZ > minZ) mpRoot->SetBox(minX, minY, minZ, maxX, maxY, maxZ);
}

void CCollisionTask::RebuildCollisionData()
{
    std::vector<CGameObject*> objects;
    objects.reserve(mObjects.size());
    for (auto& entry : mObjects) objects.push_back(entry.first);
    for (CGameObject* object : objects) ReleaseObject(object);

    struct SMeshNote {
        CMeshNode* node;
        CGameObject* worldObject;
    };
    std::vector<SMeshNote> meshNotes;
    std::vector<CSGNode*> meshNodes;
    for (auto& entry : mMeshShapes) {
        CMeshNode* node = entry.second->GetNode();
        if (!node) continue;
        node->AddRef();
        meshNotes.push_back({node, entry.second->GetWorldObject()});
        meshNodes.push_back(node);
    }
    // Planar shapes come back as they were: bounded or unbounded, hidden or not.
    std::vector<std::pair<CSGNode*, uint8_t>> planarNotes;
    std::vector<CSGNode*> planarNodes;
    for (auto& entry : mPlanarShapes) {
        planarNotes.emplace_back(entry.second->GetNode(), entry.second->GetFlags());
        planarNodes.push_back(entry.second->GetNode());
    }
    RemoveNodes(meshNodes);
    RemoveNodes(planarNodes);
    mpRoot->Reset();
    FreeCollisionScratchLists();
    mRemoved.clear();

    for (CGameObject* object : objects) AddRootObject(object);
    for (const SMeshNote& note : meshNotes) {
        RegisterModelNodeShape(note.node, note.worldObject, nullptr);
        // Only the reference taken above: the shape holds its own.
        note.node->DropReference();
    }
    for (const auto& [node, flags] : planarNotes) AddPlanarShape(node, flags);
    Rebalance();
}

void CCollisionTask::SetCollisionDetailDistance(float distance) { ::SetCollisionDetailDistance(distance); }

void CCollisionTask::SetCollisionSmallThreshold(float threshold) { ::SetCollisionSmallThreshold(threshold); }

void CCollisionTask::UpdateCollisionPositions()
{
    for (CCollisionRecord* record : mRecordList) record->StorePosition();
}

// --- World queries ---

int CCollisionTask::GetTerrainHeight(CVector3& position, CVector3& normal, uint32_t* hint)
{
    CTerrainHintCache::SEntry* entry = nullptr;
    if (hint) {
        if (*hint > 0) {
            entry = mpHints->Touch(*hint - 1, hint);
            // Taken by another user since: more users ask in turn than the
            // ring holds, so it grows rather than have each take the next's.
            if (!entry && *hint - 1 < mpHints->GetCount()) entry = mpHints->Grow(hint);
        }
        if (!entry) entry = mpHints->Allocate(hint);
    }
    float z = position.z;
    const int answer = mpRoot->GetTerrainHeight(z, normal, entry, position.x, position.y);
    if (answer == 0) return 0;
    position.z = z;
    if (hint) *hint = entry->index + 1;
    return answer;
}

int CCollisionTask::IsSegmentBlocked(const CVector3& from, const CVector3& to, bool testObjects)
{
    return TestSegment(from, to, nullptr, nullptr, testObjects);
}

int CCollisionTask::IsSegmentBlockedIgnoring(const CVector3& from, const CVector3& to, CGameObject* excluded,
                                             bool testObjects)
{
    return TestSegment(from, to, excluded, nullptr, testObjects);
}

int CCollisionTask::TestSegment(const CVector3& from, const CVector3& to, CGameObject* excluded1,
                                CGameObject* excluded2, bool testObjects)
{
    SSegmentQuery query = NewSegmentQuery(from, to, testObjects, true);
    query.pExcluded1 = excluded1;
    query.pExcluded2 = excluded2;
    return mpRoot->WalkSegment(query);
}

int CCollisionTask::FindSegmentHit(const CVector3& from, const CVector3& to, CVector3& point, CVector3& normal,
                                   CMeshCollisionShape*& shape, bool testObjects, bool testPlanar,
                                   CCollisionRecord* excludedRecord)
{
    SSegmentQuery query = NewSegmentQuery(from, to, testObjects, testPlanar);
    query.findNearest = true;
    query.pExcludedRecord = excludedRecord;
    if (mpRoot->WalkSegment(query) == 1) return 1;
    normal = query.normal;
    shape = query.pShape;
    const CVector3 span = to - from;
    if (query.nearest <= 0.0f || span.LengthSquared() <= 1e-5f) point = from;
    else point = from + CVector3::Normalize(span) * query.nearest;
    return 0;
}

bool CCollisionTask::FindHit(const CBallisticArc& arc, CVector3& point, CVector3& normal)
{
    SArcQuery query;
    query.arc = arc;
    // The window's end is a time of the arc too.
    query.time = std::nextafter(arc.t1, 1e30f);
    query.stamp = CCollisionSector::NextQueryStamp();
    if (!mpRoot->FindShapeHit(query)) return false;
    point = query.point;
    normal = query.normal;
    return true;
}

// --- Inspection ---

CCollisionRecord* CCollisionTask::GetRecord(const CGameObject* object) const
{
    auto it = mObjects.find(const_cast<CGameObject*>(object));
    return it == mObjects.end() ? nullptr : it->second;
}

CMeshCollisionShape* CCollisionTask::GetMeshShape(const CSGNode* node) const
{
    auto it = mMeshShapes.find(node);
    return it == mMeshShapes.end() ? nullptr : it->second;
}

CPlanarCollisionShape* CCollisionTask::GetPlanarShape(const CSGNode* node) const
{
    auto it = mPlanarShapes.find(node);
    return it == mPlanarShapes.end() ? nullptr : it->second;
}

bool CCollisionTask::IsTerrain(const CScenegraph* scenegraph) const
{
    return mTerrain.count(const_cast<CScenegraph*>(scenegraph)) != 0;
}
