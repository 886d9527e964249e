// A frame of shields and shockwaves: 10 shields up with their fades and 50
// lasers a frame deflected through their ricochet strategies, and 5 growing
// shockwaves over 50 crafts with four components each; beside it the same
// distance tests, hit-list look-ups, opacity calls, reflections and
// hit-point arithmetic over plain arrays. A program of its own: its world
// shares the process's one game-object database with no other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "PowerBenchWorld.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "collision/LaserDeflection.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "craft/CraftManager.h"
#include "game/VoskarGOD.h"
#include "weapons/Component.h"
#include "powers/ZenthBundle.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthHostMgr.h"
#include "powers/ZenthShield.h"
#include "powers/ZenthShockwave.h"
#include "support/WeaponTestObjects.h"
#include "weapons/Laser.h"
#include "weapons/ProjectileCtrl.h"

namespace {

using namespace powerbench;

constexpr int kShields = 10;
constexpr int kWaves = 5;
constexpr int kLasersPerShield = 5;
constexpr int kComponents = 4;

// Crafts 0 to 9 hold shields (5 lasers each strike them every frame), 10
// to 14 shockwaves growing from themselves a unit a second, the rest are
// hostile crafts hundreds of units away; every craft has four components.
class CDeflectWorld {
public:
    struct SLaser {
        CLaser* laser;
        CCraft* holder;
    };

    CDeflectWorld()
    {
        SetLogEcho(0);
        EnlistWeaponTestObjects();
        EnlistProgramClasses();
        RegisterStaticClasses();
        if (!CAbsGameObjectDB::GetGOD()) CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        CClassManager* manager = GetClassManager();
        RegisterAs("ZenthHostMgr", &mHosts);
        RegisterAs("CraftMgr", &mCrafts);
        RegisterAs("CollisionTask", static_cast<CTask*>(&mTask));
        RegisterAs("ProjectileCtrl", &mProjectiles);
        db->AddLifecycleSink(CActor::kClassID, &mTask);
        db->AddLifecycleSink(CCraft::kClassID, &mCrafts);
        AddStandardPowerData("deflect.zpdata");
        for (int i = 0; i < kHosts; ++i) {
            const bool own = i < kShields + kWaves;
            CCraft* craft = MakeHardCraft("deflector" + std::to_string(i), own ? kAffiliationFriendly : kAffiliationHostile,
                                          own ? CVector3(static_cast<float>(i) * 3.0f, 0.0f, 0.0f)
                                              : CVector3(100.0f + static_cast<float>(i) * 10.0f, 50.0f, 0.0f),
                                          false);
            for (int c = 0; c < kComponents; ++c) {
                auto* part = dynamic_cast<CTestComponent*>(manager->CreateObject(CTestComponent::kClassID, nullptr));
                part->SetName(craft->GetName() + "_part" + std::to_string(c));
                part->SetAffiliation(craft->GetAffiliation());
                db->AddObject(part, craft);
            }
            mAll.push_back(craft);
        }
        for (int i = 0; i < kShields + kWaves; ++i) {
            CZenthPower* power = nullptr;
            if (i < kShields) {
                auto* shield = new CZenthShield();
                shield->ReadParameters("hitpoints", CValue(1e30f));
                shield->ReadParameters("hpdrainpersecond", CValue(1.0f));
                shield->ReadParameters("vis_shieldgeometry", CValue("shield.pmdl"));
                shield->ReadParameters("vis_shieldhitgeometry", CValue("hit.pmdl"));
                shield->ReadParameters("vis_shieldhitduration", CValue(1e6f));
                mShields.push_back(shield);
                power = shield;
            } else {
                auto* wave = new CZenthShockwave();
                mWaves.push_back(wave);
                wave->ReadParameters("playerissource", CValue(true));
                wave->ReadParameters("duration", CValue(1e7f));
                wave->ReadParameters("radius", CValue(1e7f));
                power = wave;
            }
            auto* bundle = new CZenthBundle();
            bundle->SetPower("standard", power);
            bundle->SetProperty("zenthdata", CValue("deflect.zpdata"));
            mAll[i]->AddZenthBundle(bundle);
            mAll[i]->GetZenthHost()->ActivatePower(0.5f);
        }
        // Lasers of the hostile crafts, each striking its shielded craft.
        for (int i = 0; i < kShields * kLasersPerShield; ++i) {
            auto* laser = dynamic_cast<CLaser*>(manager->CreateObject(CLaser::kClassID, nullptr));
            laser->SetNode(new CWorldNode());
            laser->SetLaunchTransform(CMatrix3());
            laser->SetOwner(mAll[kShields + kWaves + i % (kHosts - kShields - kWaves)]);
            mProjectiles.AddProjectile(laser);
            CCraft* holder = mAll[i / kLasersPerShield];
            const CVector3 at = CVector3::FromArray(GetNodeWorldPosition(holder->GetNode()));
            laser->SetPosition(at + CVector3(0.3f * static_cast<float>(i % 3), -2.0f, 0.1f));
            laser->SetVelocity(CVector3(0.0f, 400.0f, 0.0f));
            laser->SetProperty("damage", CValue(1.0f));
            mLasers.push_back({laser, holder});
        }
        db->RemoveLifecycleSink(&mCrafts);
        // Ten seconds in: the spheres have taken their neighbours.
        for (int i = 0; i < 600; ++i) Frame();
    }

    // Every laser strikes its craft, whose strategy deflects it.
    void Deflect()
    {
        for (const SLaser& shot : mLasers) {
            CCollisionRecord* own = mTask.GetRecord(shot.holder);
            own->SetCollidee(mTask.GetRecord(shot.laser));
            CCollisionEvent event;
            event.pRecord = own;
            bool goOn = false, notify = false;
            if (CCollisionStrategy* strategy = shot.holder->GetCollisionStrategy())
                strategy->HandleCollision(shot.holder, event, goOn, notify);
            own->SetCollidee(nullptr);
        }
    }
    void Frame()
    {
        mHosts.Execute(kFrameMs, kFrameMs);
        Deflect();
    }
    const std::vector<CCraft*>& Crafts() const { return mAll; }
    const std::vector<SLaser>& Lasers() const { return mLasers; }
    const std::vector<CZenthShield*>& Shields() const { return mShields; }
    const std::vector<CZenthShockwave*>& Waves() const { return mWaves; }
    CCollisionTask& Task() { return mTask; }

private:
    CZenthHostMgr mHosts;
    CCraftManager mCrafts;
    CCollisionTask mTask;
    CProjectileCtrl mProjectiles;
    std::vector<CCraft*> mAll;
    std::vector<SLaser> mLasers;
    std::vector<CZenthShield*> mShields;
    std::vector<CZenthShockwave*> mWaves;
};

CDeflectWorld& DeflectWorld()
{
    static CDeflectWorld& world = *new CDeflectWorld();
    return world;
}

void BM_ShieldAndShockwaveFrame(benchmark::State& state)
{
    CDeflectWorld& world = DeflectWorld();
    TimeFrames(state, [&] { world.Frame(); });
}
BENCHMARK(BM_ShieldAndShockwaveFrame)->Unit(benchmark::kMicrosecond);

// The baseline: the shields' drain and fades, the same reflections with the
// same hit-point arithmetic and flash, and the spheres' distance tests and
// hit-list look-ups over the same crafts and components, in plain arrays.
void BM_PlainShieldAndShockwaveBaseline(benchmark::State& state)
{
    CDeflectWorld& world = DeflectWorld();
    const std::vector<CCraft*>& all = world.Crafts();
    struct SShield {
        float hitPoints = 1e30f;
        float hitElapsed = 0.0f;
        CActor* effect = nullptr;
        CActor* hit = nullptr;
    };
    std::vector<SShield> shields(kShields);
    for (int i = 0; i < kShields; ++i) {
        shields[i].effect = world.Shields()[i]->GetShieldEffect();
        shields[i].hit = world.Shields()[i]->GetShieldHitEffect();
    }
    struct SWave {
        CCraft* source;
        float elapsed = 10.0f;
        std::vector<uint32_t> hits;
    };
    std::vector<SWave> waves;
    // From where the real spheres stand: their time and their hit lists.
    for (int i = kShields; i < kShields + kWaves; ++i) {
        const CZenthShockwave* real = world.Waves()[i - kShields];
        SWave wave{all[i], real->GetElapsed(), real->GetHitObjects()};
        wave.hits.reserve(wave.hits.size() + 64);
        waves.push_back(std::move(wave));
    }
    auto position = [](CActor* actor) { return CVector3::FromArray(GetNodeWorldPosition(actor->GetNode())); };
    auto opacity = [](CActor* effect, float o) {
        effect->SetTransparency(static_cast<uint32_t>(255.0f * std::clamp(o, 0.0f, 1.0f)), 1, true);
    };
    const float game = kFrameMs * 0.001f;
    auto frame = [&] {
        for (SShield& shield : shields) {
            shield.hitPoints -= game;
            shield.hitElapsed += game;
            opacity(shield.hit, 1.0f - shield.hitElapsed / 1e6f);
            opacity(shield.effect, shield.hitPoints / 1e30f);
        }
        for (SWave& wave : waves) {
            wave.elapsed += game;
            const float radius = 1e7f * wave.elapsed / 1e7f;
            const CVector3 centre = position(wave.source);
            auto tryHit = [&](CDestructible* object) {
                if (!(object->GetDamageFactor(4, 1.0f) > 0.0f)) return;
                if (deflection::SameSide(object, wave.source)) return;
                if (std::find(wave.hits.begin(), wave.hits.end(), object->GetNetID()) != wave.hits.end()) return;
                const CVector3 p = position(object);
                const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
                if (dx * dx + dy * dy + dz * dz > radius * radius) return;
                wave.hits.push_back(object->GetNetID());
                object->TakeDamage(p, 4, wave.source, nullptr, CVector3(), 40.0f);
            };
            for (CCraft* craft : all) {
                if (CComponentList* components = craft->GetComponents())
                    for (CComponent* component : *components) tryHit(component);
                tryHit(craft);
            }
        }
        for (const CDeflectWorld::SLaser& shot : world.Lasers()) {
            CLaser& laser = *shot.laser;
            CGameObject* shooter = laser.GetOwner() ? static_cast<CGameObject*>(laser.GetOwner()) : &laser;
            const bool friendly = deflection::SameSide(shot.holder, shooter);
            const float damage = laser.GetDamageAgainst(shot.holder);
            deflection::HandOver(laser, shot.holder);
            if (deflection::ReflectLaser(laser, position(&laser), position(shot.holder))) deflection::KeepFlying(laser);
            SShield& shield = shields[static_cast<size_t>(&shot - world.Lasers().data()) / kLasersPerShield];
            const float cost = damage * (friendly ? 1.0f : 1.0f);
            shield.hitPoints = std::clamp(shield.hitPoints - cost, 0.0f, 1e30f);
            shield.hitElapsed = 0.0f;
            shield.hit->SetHidden(false);
            opacity(shield.hit, 1.0f);
        }
    };
    TimeFrames(state, frame);
}
BENCHMARK(BM_PlainShieldAndShockwaveBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
