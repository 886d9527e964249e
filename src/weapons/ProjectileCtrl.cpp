#include "weapons/ProjectileCtrl.h"

#include <string>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "weapons/Projectile.h"
#include "weapons/Weapon.h"

namespace {

constexpr size_t kObjectsAhead = 4;
constexpr size_t kNodesAhead = 2;

// Fetches the line of a node that a bolt's move reads: the flight step reads
// the node's type tag and local position, the move writes the position and
// reads the marks, parent and children, all on a world node's first line.
void PrefetchNode(const CSGNode* node) { __builtin_prefetch(node); }

// Fetches the cache lines of the projectile that its step reads: its node
// pointer with the actor's motion fields and its lifespan, and its class
// when it is called.
void PrefetchProjectile(const CProjectile* projectile, bool straight)
{
    if (!straight) __builtin_prefetch(projectile);
    __builtin_prefetch(&projectile->GetVelocity());
}

}  // namespace

CProjectileCtrl::CProjectileCtrl()
{
    // The owners and targets of projectiles are actors of every kind:
    // crafts, turrets and other simple AI actors all fire.
    JoinDatabase();
    ReserveRoom(RoomFor(GetMaxProjectiles()));
}

uint32_t CProjectileCtrl::RoomFor(uint32_t maxProjectiles)
{
    // The cap binds the AI alone; the player's shots and the rest get as
    // much again as the pool keeps.
    return kProjectilePoolLimit + maxProjectiles;
}

void CProjectileCtrl::ReserveRoom(uint32_t count)
{
    mInPlay.reserve(count);
    mFliesStraight.reserve(count);
    mRetired.reserve(count);
    mPass.reserve(count);
    mPassFliesStraight.reserve(count);
}

CProjectileCtrl::~CProjectileCtrl()
{
    RemoveAllProjectiles();
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
    DetachSink();
}

void CProjectileCtrl::JoinDatabase()
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    mpTriedDatabase = db;
    if (!db) {
        // The database normally exists before the controller; should it not,
        // destroyed owners and targets would stay in the projectiles.
        if (!mbWarnedNoDatabase) {
            mbWarnedNoDatabase = true;
            Log(kLogWarning, "ProjectileCtrl: no game-object database yet; trying again each frame.");
        }
        return;
    }
    if (!mpDatabase && db->AddLifecycleSink(CProjectile::kClassID, this) == 0) mpDatabase = db;
    if (!mRedirector.GetDatabase() && db->AddLifecycleSink(CActor::kClassID, &mRedirector) == 0) {
        mRedirector.SetTarget(this);
        mRedirector.SetDatabase(db);
    }
}

void CProjectileCtrl::DetachSink()
{
    CAbsGameObjectDB* db = mRedirector.GetDatabase();
    if (!db) return;
    if (db != CAbsGameObjectDB::GetGOD() || db->RemoveLifecycleSink(&mRedirector) == 0) {
        mRedirector.SetTarget(nullptr);
        mRedirector.SetDatabase(nullptr);
    }
}

void CProjectileCtrl::AddProjectile(CProjectile* projectile)
{
    if (projectile->ShouldAddToDatabase()) {
        projectile->SetName(std::to_string(projectile->GetNetID()));
        if (CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD()) db->AddObject(projectile, nullptr);
    } else if (CCollisionTask* task = mCollisionTask.Get()) {
        task->AddRootObject(projectile);
    }
    // Where it lives is decided here, once: its retirement takes it out of
    // the same place, whatever its flag says by then.
    projectile->mbLivesInDatabase = projectile->IsInDatabase();
    projectile->OnEnterPlay();
    if (!IsInPlay(projectile)) {
        projectile->mPlaySlot = static_cast<uint32_t>(mInPlay.size());
        mInPlay.push_back(projectile);
        mFliesStraight.push_back(projectile->FliesStraight() ? 1 : 0);
    }
    if (mInPlay.size() > mHighestCount) mHighestCount = static_cast<uint32_t>(mInPlay.size());
}

int32_t CProjectileCtrl::Update(float, float gameMs)
{
    // Joined once per database: one that refuses is not asked every frame.
    if ((!mpDatabase || !mRedirector.GetDatabase()) && CAbsGameObjectDB::GetGOD() != mpTriedDatabase) JoinDatabase();
    mRetired.clear();
    // The pass's lists keep the set's room (a copy would take only its size,
    // and grow again with each projectile more).
    if (mPass.capacity() < mInPlay.size()) ReserveRoom(static_cast<uint32_t>(mInPlay.capacity()));
    // A projectile's update may end another's play (a database projectile
    // destroyed meanwhile leaves the set), so the pass walks a copy.
    mPass.assign(mInPlay.begin(), mInPlay.end());
    mPassFliesStraight.assign(mFliesStraight.begin(), mFliesStraight.end());
    // Every projectile of the copy is in play until one is taken out.
    const uint32_t takes = mTakes;
    const size_t count = mPass.size();
    // A straight bolt's step, as `AdvanceStraight` takes it.
    const bool advance = gameMs > 0.0f;
    const float seconds = 0.001f * gameMs;
    // The copies stay as they are until the pass ends.
    CProjectile* const* pass = mPass.data();
    const uint8_t* passFliesStraight = mPassFliesStraight.data();
    for (size_t i = 0; i < count; ++i) {
        const bool allInPlay = mTakes == takes;
        // The projectiles are scattered objects, each update reading several
        // of their cache lines and their node's: fetched a few ahead. A node
        // is read through its projectile only while none has been taken out
        // (one taken out may be gone).
        if (i + kObjectsAhead < count)
            PrefetchProjectile(pass[i + kObjectsAhead], passFliesStraight[i + kObjectsAhead] != 0);
        if (allInPlay && i + kNodesAhead < count)
            if (const CSGNode* node = pass[i + kNodesAhead]->GetNode()) PrefetchNode(node);
        CProjectile* projectile = pass[i];
        const bool straight = passFliesStraight[i] != 0;
        if (!allInPlay && !IsInPlay(projectile)) continue;
        // The bolts that only fly straight (most of them) are advanced here,
        // as their Update would: no call through the class, whose line of
        // the object is then not read at all.
        if (!straight)
            projectile->Update(gameMs);
        else if (advance)
            projectile->AdvanceStraightSeconds(seconds);
        if (projectile->GetLifespan() <= 0.0f) mRetired.push_back(projectile);
    }
    mPass.clear();
    for (CProjectile* projectile : mRetired) {
        // An earlier retirement may have taken this one out already (a
        // database projectile's destruction reaches the set).
        if (!Take(projectile)) continue;
        Retire(projectile);
    }
    mRetired.clear();
    return 0;
}

void CProjectileCtrl::Retire(CProjectile* projectile)
{
    if (projectile->LivesInDatabase()) {
        if (CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD()) db->DestroyObjectByNetID(projectile->GetNetID());
        return;
    }
    if (CCollisionTask* task = mCollisionTask.Get()) task->UnregisterObject(projectile);
    ReleaseProjectile(projectile);
}

void CProjectileCtrl::RemoveAllProjectiles()
{
    while (!mInPlay.empty()) {
        CProjectile* projectile = mInPlay.front();
        Take(projectile);
        Retire(projectile);
    }
}

bool CProjectileCtrl::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    return HandleGOBLifecycleEvent(event, source);
}

bool CProjectileCtrl::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (!event.pObject) return true;
    if (source != &mRedirector) {
        // Only projectiles are registered through this sink.
        Take(static_cast<CProjectile*>(event.pObject));
        return true;
    }
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed) return true;
    for (CProjectile* projectile : mInPlay) {
        if (projectile->GetOwnerActor() && projectile->GetOwnerActor() == event.pObject) {
            projectile->SetOwner(nullptr);
            projectile->OnOwnerChanged();
        }
        if (projectile->GetTarget() == event.pObject) projectile->SetTarget(nullptr);
    }
    return true;
}

bool CProjectileCtrl::IsInPlay(const CProjectile* projectile) const
{
    const uint32_t slot = projectile->mPlaySlot;
    return slot < mInPlay.size() && mInPlay[slot] == projectile;
}

bool CProjectileCtrl::Take(CProjectile* projectile)
{
    if (!IsInPlay(projectile)) return false;
    const uint32_t slot = projectile->mPlaySlot;
    CProjectile* last = mInPlay.back();
    mInPlay[slot] = last;
    mFliesStraight[slot] = mFliesStraight.back();
    last->mPlaySlot = slot;
    mInPlay.pop_back();
    mFliesStraight.pop_back();
    projectile->mPlaySlot = CProjectile::kNotInPlay;
    ++mTakes;
    return true;
}

void CProjectileCtrl::ForgetWeapon(const CWeapon* weapon)
{
    for (CProjectile* projectile : mInPlay)
        if (projectile->GetWeapon() == weapon) projectile->SetWeapon(nullptr);
}
