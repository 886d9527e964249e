#pragma once
// CProjectileCtrl keeps every projectile in play. Weapons hand it each shot
// (AddProjectile); every frame it advances them with the game time and
// retires those whose lifespan ran out: a projectile in the database leaves
// through the database, any other leaves the collision task and goes back to
// the projectile pool or is destroyed. It never keeps an owner or target
// that has been destroyed: it hears the destruction of every actor through
// its redirector and clears that object from every projectile in play.
// The game registers it as "ProjectileCtrl" and names it "_ProjectileCtrl".
#include <cstdint>
#include <vector>

#include "core/NamedObjectCache.h"
#include "god/AbsGameObjectDB.h"
#include "god/Controller.h"

class CCollisionTask;
class CProjectile;
class CWeapon;

class CProjectileCtrl : public CController, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16021;

    // Joins the database's lifecycle events of projectiles (16018) and,
    // through the redirector, of actors (16008). Without a database yet,
    // the update tries again.
    CProjectileCtrl();
    // Retires every projectile, leaves the database, detaches the redirector.
    ~CProjectileCtrl() override;

    // The most projectiles its lists hold without growing: the pool's limit
    // of spent projectiles plus the cap on the AI's bolts in flight, so that
    // no frame of a busy fight takes memory for them.
    static uint32_t RoomFor(uint32_t maxProjectiles);
    // Makes room in every list for that many projectiles in play (never
    // less than there is).
    void ReserveRoom(uint32_t count);
    size_t GetRoom() const { return mInPlay.capacity(); }

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }
    uint32_t GetCaps() override { return kCapsFrameUpdate; }

    // Puts a launched projectile into play: into the database under its
    // decimal Net ID when it asks for it, else straight to the collision
    // task; then OnEnterPlay.
    void AddProjectile(CProjectile* projectile);
    uint32_t GetProjectileCount() const { return static_cast<uint32_t>(mInPlay.size()); }
    // The most projectiles that have been in play at once.
    uint32_t GetHighestProjectileCount() const { return mHighestCount; }
    bool IsInPlay(const CProjectile* projectile) const;
    // In no meaningful order.
    const std::vector<CProjectile*>& GetProjectiles() const { return mInPlay; }

    // Advances every projectile and retires the spent ones. 0.
    int32_t Update(float realMs, float gameMs) override;
    // Retires every projectile in play at once.
    void RemoveAllProjectiles();
    void Cleanup() override { RemoveAllProjectiles(); }
    // Withdraws the redirector from its database.
    void DetachSink();
    bool IsRedirectorRegistered() const { return mRedirector.GetDatabase() != nullptr; }

    // Projectiles leave the set whatever the kind; a destroyed actor is
    // cleared from every projectile's owner and target. Always true.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source);

    // Every projectile in play that names the weapon forgets it.
    void ForgetWeapon(const CWeapon* weapon);

private:
    // Registers the controller's and the redirector's sinks while they are
    // not; warns once when there is no database to register with.
    void JoinDatabase();
    void Retire(CProjectile* projectile);
    // Takes the projectile out of the set; false when it was not in it.
    bool Take(CProjectile* projectile);

    // The set in play; each projectile knows its slot, so that membership
    // and removal take constant time and a warm set allocates nothing.
    std::vector<CProjectile*> mInPlay;
    // By slot of mInPlay: whether the projectile flies straight (asked once,
    // when it enters play).
    std::vector<uint8_t> mFliesStraight;
    std::vector<CProjectile*> mRetired;
    // The pass's copy of the set, and of whether each flies straight.
    std::vector<CProjectile*> mPass;
    std::vector<uint8_t> mPassFliesStraight;
    CGOBLifecycleEventRedirector<CAbsGameObjectDB> mRedirector;
    CAbsGameObjectDB* mpDatabase = nullptr;
    CAbsGameObjectDB* mpTriedDatabase = nullptr;  // the last one joining was tried with
    uint32_t mHighestCount = 0;
    uint32_t mTakes = 0;  // projectiles taken out of the set, ever
    bool mbWarnedNoDatabase = false;
    // Every shot and every retirement reach it: kept, not looked up by name
    // each time.
    CNamedObjectCache<CCollisionTask> mCollisionTask{"CollisionTask"};
};
