// Mission conditions that follow named game objects, over a world that
// changes under them: a mission text of damage, kill, distance, ammunition,
// animation, property, targeting, tractor-beam, wing, timer and
// mission-phase nodes is loaded into a fresh mission manager, then crafts
// are hit, killed, destroyed and made again under their names, players
// change, actors move, the animation controller reports clips, ammunition
// changes are announced, properties are written, the target manager reports
// target changes, a tractor beam catches and releases, a wing's members are
// killed (the wing hearing each kill before or after the conditions), the
// wing and the beam are destroyed and made again, mission timers are
// started, stopped and reset, the catalog manager reports plays starting and
// ending, the game clock goes back and frames run. For the collision, power,
// waypoint and plane nodes, crafts are hit by a laser bolt (with and
// without an owner, as an event and through the craft's own damage path)
// and by the terrain, crafts relay power events of any kind, level and
// detail, the out-of-world controller "_oow" turns players back, and the
// waypoints and the plane move, are disabled and enabled, resized,
// destroyed and made again, as is "_oow". At the end the mission is
// cleared.
// Nothing may be left in the manager, every object must go with the
// database, and no sanitizer may report.
//
// Input: a set-up byte (bit 0: two players), a length byte pair (little
// end) and that many bytes of mission text, then operations, each a kind
// byte, a slot byte and its arguments. The world's other objects are a
// tractor beam "tractor", a wing "squad" of alpha and bravo, the waypoints
// "wp" and "wp2" (radius 20), the plane "gate" (100 by 100 at the origin,
// facing +z) and the out-of-world controller "_oow".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "craft/TractorBeam.h"
#include "craft/Wing.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "god/GameObjectClass.h"
#include "media/catalog/CatalogManager.h"
#include "mission/MissionMgrTask.h"
#include "mission/TargetSetMgr.h"
#include "powers/ZenthPowerEvents.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "support/FakeInputDevice.h"
#include "support/MissionTestObjects.h"
#include "support/VrmlText.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponEvents.h"

namespace missionworldfuzz {

namespace {

constexpr int kSlots = 5;
// Crafts in the first four slots, a plain actor in the last.
const char* const kNames[kSlots] = {"alpha", "bravo", "charlie", "delta", "beacon"};
const char* const kClips[] = {"open", "close", "Open"};
const char* const kProperties[] = {"fuel", "Fuel", "x", "health"};
const char* const kTimers[] = {"alarm", "t", "beaconflashontimer"};
const char* const kItems[] = {"intro", "line", "Intro"};
const char* const kWaypoints[] = {"wp", "wp2"};
const char* const kPlaneSizes[] = {"width", "height", "infinite"};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "MissionWorldFuzz: %s\n", what);
    __builtin_trap();
}

CActor* Make(int slot, const CVector3& position)
{
    const uint32_t classID = slot < 4 ? CCraft::kClassID : CActor::kClassID;
    auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObject(classID, nullptr));
    if (!actor) return nullptr;
    actor->SetNode(new CWorldNode());
    actor->SetName(kNames[slot]);
    actor->SetPosition(position);
    if (CAbsGameObjectDB::GetGOD()->AddObject(actor, nullptr) != 0) {
        GetClassManager()->DestroyObject(actor);
        return nullptr;
    }
    return actor;
}

template <class T>
T* MakeNamed(const char* name, CGameObject* parent = nullptr)
{
    auto* object = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
    if (!object) return nullptr;
    object->SetNode(new CWorldNode());
    object->SetName(name);
    if (CAbsGameObjectDB::GetGOD()->AddObject(object, parent) != 0) {
        GetClassManager()->DestroyObject(object);
        return nullptr;
    }
    return object;
}

// Made by class name, as a mission's scene makes them.
template <class T>
T* MakeMarker(const char* className, const char* name, const CVector3& position)
{
    CGOBCreateArgs args(name);
    auto* marker = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
    if (marker) marker->SetPosition(position);
    return marker;
}

CWaypoint* MakeWaypoint(int index)
{
    auto* waypoint = MakeMarker<CWaypoint>("CWaypoint", kWaypoints[index], CVector3(float(index) * 40.0f, 0.0f, 0.0f));
    if (waypoint) waypoint->SetProperty("radius", CValue(20.0f));
    return waypoint;
}

COutOfWorldCtrl* MakeOutOfWorld()
{
    auto* controller = new COutOfWorldCtrl();
    controller->SetName("_oow");
    if (CAbsGameObjectDB::GetGOD()->AddObject(controller, nullptr) != 0) {
        delete controller;
        return nullptr;
    }
    return controller;
}

void Destroy(CGameObject* object)
{
    if (object) CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(object->GetNetID());
}

CWing* MakeWing(CActor* const* slots)
{
    CWing* wing = MakeNamed<CWing>("squad");
    if (!wing) return nullptr;
    for (int i = 0; i < 2; ++i)
        if (auto* craft = dynamic_cast<CCraft*>(slots[i])) wing->AddMember(craft);
    return wing;
}

struct SReader : CFuzzReader {
    using CFuzzReader::CFuzzReader;
    float Coordinate() { return static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF)) * 0.25f; }
    CVector3 Place() { return CVector3(Coordinate(), Coordinate(), Coordinate()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 8192) return 0;
    SReader in{data, size};
    const uint8_t setup = in.Byte();
    size_t length = in.Byte();
    length |= static_cast<size_t>(in.Byte()) << 8;
    std::string text;
    for (size_t i = 0; i < length && !in.Done(); ++i) text.push_back(static_cast<char>(in.Byte()));

    CVoskarGOD::CreateGOD();
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CFakeGameClock clock;
    GetClassManager()->RegisterObject("GameClock", &clock);
    CTestMissionPlayerInfo players;
    players.SetNumPlayers(static_cast<uint8_t>(1 + (setup & 1)));
    GetClassManager()->RegisterObject("MissionPlayerInfo", &players);
    auto explosions = std::make_unique<CExplosionManager>();
    GetClassManager()->RegisterObject("ExplosionMgr", explosions.get());
    auto* animator = dynamic_cast<CAnimationCtrl*>(GetClassManager()->CreateObject(CAnimationCtrl::kClassID, nullptr));
    if (animator) {
        animator->SetName("_Animator");
        if (db->AddObject(animator, nullptr) != 0) {
            GetClassManager()->DestroyObject(animator);
            animator = nullptr;
        }
    }
    auto targets = std::make_unique<CTargetManager>();
    GetClassManager()->RegisterObject("TargetMgr", targets.get());
    auto sets = std::make_unique<CTargetSetMgr>();
    GetClassManager()->RegisterObject("TargetSetMgr", sets.get());
    auto catalogs = std::make_unique<CCatalogManager>();
    GetClassManager()->RegisterObject("CatalogMgr", catalogs.get());
    CActor* slots[kSlots] = {};
    for (int i = 0; i < kSlots; ++i) slots[i] = Make(i, CVector3(float(i) * 10.0f, 0.0f, 0.0f));
    CTractorBeam* beam = MakeNamed<CTractorBeam>("tractor");
    CWing* wing = MakeWing(slots);
    CWaypoint* waypoints[std::size(kWaypoints)] = {MakeWaypoint(0), MakeWaypoint(1)};
    CWaypointPlane* plane = MakeMarker<CWaypointPlane>("CWaypointPlane", "gate", CVector3());
    COutOfWorldCtrl* outOfWorld = MakeOutOfWorld();
    // A laser bolt of the weapons subsystem, outside the database; its
    // owner is set for each hit.
    auto* projectile = dynamic_cast<CProjectile*>(GetClassManager()->CreateObjectByName("CLaser", nullptr));
    CAnimation clips[std::size(kClips)];
    for (size_t i = 0; i < std::size(kClips); ++i) clips[i].name = kClips[i];

    CTaskManager tasks;
    auto* manager = new CMissionMgrTask;
    tasks.AddTask("MissionMgr", manager, 0, CTaskManager::kTaskAtEnd);
    tasks.Start();
    manager->OnPause(false);
    {
        CFilterManager filters;
        filters.AddRegisteredFilters();
        CVrmlParseTree tree;
        ReadVrmlText(text, tree);
        filters.ProcessParseTree(tree, nullptr, true);
    }

    for (int steps = 0; steps < 200 && !in.Done(); ++steps) {
        const uint8_t kind = in.Byte();
        const int slot = in.Byte() % kSlots;
        auto* craft = dynamic_cast<CCraft*>(slots[slot]);
        switch (kind % 10) {
        case 0:
            if (craft) {
                CDamageEvent event;
                event.pTarget = craft;
                event.fDamage = in.Float();
                event.fHitPoints = in.Float();
                event.fHealthPercent = in.Float();
                event.fHullHitPoints = event.fHitPoints;
                event.fHullPercent = event.fHealthPercent;
                event.fHullDamage = (kind & 0x10) ? event.fDamage : 0.0f;
                event.pSource = slots[in.Byte() % kSlots];
                craft->GetDamageEventSource().SendEvent(event);
            }
            break;
        case 1:
            if (craft) {
                CObjectKilledEvent event{craft, slots[in.Byte() % kSlots]};
                explosions->GetKilledSource().SendEvent(event);
            }
            break;
        case 2:
            if (slots[slot]) {
                db->DestroyObjectByNetID(slots[slot]->GetNetID());
                slots[slot] = nullptr;
                // The beam may have gone with the craft that carried it.
                beam = dynamic_cast<CTractorBeam*>(db->FindObjectByName("tractor"));
            } else {
                slots[slot] = Make(slot, in.Place());
            }
            break;
        case 3:
            db->SetPlayer(slots[slot], in.Byte() % 3);
            break;
        case 4:
            if (slots[slot]) slots[slot]->SetPosition(in.Place());
            break;
        case 5:
            if (animator) {
                CAnimationEvent event{static_cast<uint8_t>(in.Byte() % 5), &clips[in.Byte() % std::size(clips)],
                                      slots[slot]};
                animator->CAnimationSource::SendEvent(event);
            }
            break;
        case 6:
            if (craft) {
                CWeaponAmmoChangeEvent event;
                event.pHost = nullptr;
                event.ucGroupIndex = in.Byte() % 3;
                craft->GetAmmoChangeSource().SendEvent(event);
            }
            break;
        case 7:
            if (kind & 0x80) {
                if (animator) {
                    db->DestroyObjectByNetID(animator->GetNetID());
                    animator = nullptr;
                }
                break;
            } else {
                // The world of the collision, power, waypoint and plane
                // conditions; the byte picks the operation and its
                // variants (bits 5 and 6).
                const uint8_t sub = in.Byte();
                switch (sub % 8) {
                case 0:
                case 1:
                    if (craft) {
                        // A projectile hit (its owner the source, none when
                        // ownerless) or a terrain hit: as an event, or
                        // through the craft's own damage path.
                        CActor* owner = sub % 8 == 0 && !(sub & 0x20) ? slots[in.Byte() % kSlots] : nullptr;
                        const float amount = in.Float();
                        const bool fromProjectile = sub % 8 == 0 && projectile;
                        if (fromProjectile) projectile->SetOwner(owner);
                        if (sub & 0x40) {
                            craft->TakeDamage(CVector3(), fromProjectile ? kDamageProjectile : kDamageTerrain, owner,
                                              fromProjectile ? projectile : nullptr, CVector3(), amount);
                        } else {
                            CDamageEvent event;
                            event.pTarget = craft;
                            event.fDamage = amount;
                            event.fHullDamage = amount;
                            event.pSource = owner;
                            event.pProjectile = fromProjectile ? projectile : nullptr;
                            craft->GetDamageEventSource().SendEvent(event);
                        }
                        if (fromProjectile) projectile->SetOwner(nullptr);
                    }
                    break;
                case 2:
                    if (craft) {
                        CZenthPowerEvent event;
                        event.pCraft = craft;
                        event.ucPowerKind = in.Byte() % 6;
                        event.ucEventKind = in.Byte() % 5;
                        event.ucLevel = in.Byte() % 6;
                        event.ulDetail = in.Byte() % 7;
                        event.pTarget = (sub & 0x20) ? nullptr : slots[in.Byte() % kSlots];
                        craft->GetZenthPowerSource().SendEvent(event);
                    }
                    break;
                case 3:
                    if (outOfWorld) {
                        CConstraintsExitedEvent event;
                        event.lPlayerIndex = static_cast<int8_t>(in.Byte());
                        outOfWorld->CConstraintsExitedSource::SendEvent(event);
                    }
                    break;
                case 4:
                    if (plane) {
                        if (plane->IsEnabled())
                            plane->Disable();
                        else
                            plane->Enable();
                    }
                    break;
                case 5:
                    if (sub & 0x40) {
                        if (outOfWorld) {
                            Destroy(outOfWorld);
                            outOfWorld = nullptr;
                        } else {
                            outOfWorld = MakeOutOfWorld();
                        }
                    } else if (sub & 0x20) {
                        if (plane) {
                            Destroy(plane);
                            plane = nullptr;
                        } else {
                            plane = MakeMarker<CWaypointPlane>("CWaypointPlane", "gate", in.Place());
                        }
                    } else {
                        const int index = slot % 2;
                        if (waypoints[index]) {
                            Destroy(waypoints[index]);
                            waypoints[index] = nullptr;
                        } else {
                            waypoints[index] = MakeWaypoint(index);
                        }
                    }
                    break;
                case 6:
                    if ((sub & 0x20) && plane)
                        plane->SetPosition(in.Place());
                    else if (!(sub & 0x20) && waypoints[slot % 2])
                        waypoints[slot % 2]->SetPosition(in.Place());
                    break;
                default:
                    if ((sub & 0x20) && plane)
                        plane->SetProperty(kPlaneSizes[in.Byte() % std::size(kPlaneSizes)], CValue(in.Float()));
                    else if (!(sub & 0x20) && waypoints[slot % 2])
                        waypoints[slot % 2]->SetProperty("radius", CValue(in.Float()));
                    break;
                }
            }
            break;
        case 9: {
            // The world of the later condition kinds; the byte picks the
            // operation and its variant (bit 5).
            const uint8_t sub = in.Byte();
            switch (sub % 8) {
            case 0:
                if (slots[slot]) slots[slot]->SetProperty(kProperties[in.Byte() % std::size(kProperties)], CValue(in.Float()));
                break;
            case 1:
                if (craft) {
                    CGameObject* target = (sub & 0x20) ? nullptr : slots[in.Byte() % kSlots];
                    CTargetChangeEvent event{craft, target};
                    targets->CTargetChangeSource::SendEvent(event);
                }
                break;
            case 2:
                if (beam && craft) {
                    CTractorBeamEvent event{beam, craft, static_cast<uint8_t>((sub >> 5) & 1)};
                    beam->GetTractorBeamSource().SendEvent(event);
                }
                break;
            case 3:
                if (craft) {
                    // The wing hears the kill before or after the conditions.
                    CObjectKilledEvent event{craft, nullptr};
                    const bool wingFirst = (sub & 0x20) != 0;
                    if (wing) explosions->GetKilledSource().RemoveSink(wing);
                    if (wing && wingFirst) wing->HandleEvent(event, nullptr);
                    explosions->GetKilledSource().SendEvent(event);
                    if (wing && !wingFirst) wing->HandleEvent(event, nullptr);
                    if (wing) explosions->GetKilledSource().AddSink(wing);
                }
                break;
            case 4: {
                const std::string timer = kTimers[in.Byte() % std::size(kTimers)];
                switch (in.Byte() % 3) {
                case 0: manager->StartMissionTimer(timer); break;
                case 1: manager->StopMissionTimer(timer); break;
                default: manager->ResetMissionTimer(timer); break;
                }
                break;
            }
            case 5: {
                CSoundEvent sound{static_cast<int32_t>(in.Byte() % 4), static_cast<uint8_t>(in.Byte() % 4)};
                CStreamEvent stream{0, sound.mucKind};
                CCatalogMgrSoundEvent event{(sub & 0x20) ? nullptr : &sound, (sub & 0x20) ? &stream : nullptr,
                                            kItems[in.Byte() % std::size(kItems)]};
                catalogs->GetSoundItemSource().SendEvent(event);
                break;
            }
            case 6:
                clock.time = static_cast<float>(in.Byte()) * 500.0f;
                break;
            default:
                if (sub & 0x20) {
                    if (beam) {
                        db->DestroyObjectByNetID(beam->GetNetID());
                        beam = nullptr;
                    } else {
                        // Carried by a craft when one is there.
                        beam = MakeNamed<CTractorBeam>("tractor", slots[slot]);
                    }
                } else if (wing) {
                    db->DestroyObjectByNetID(wing->GetNetID());
                    wing = nullptr;
                } else {
                    wing = MakeWing(slots);
                }
                break;
            }
            break;
        }
        default:
            for (int frames = in.Byte() % 4 + 1; frames > 0; --frames) {
                clock.time += 16.0f;
                manager->Execute(16.0f, 16.0f);
            }
            break;
        }
    }

    manager->ClearConditions();
    manager->ClearMissionData();
    if (manager->GetConditionCount() != 0) Fail("the cleared manager still holds registered conditions");
    if (!manager->GetPolled().empty()) Fail("the cleared manager still polls conditions");
    tasks.RemoveAllTasks();
    delete manager;
    if (projectile) GetClassManager()->DestroyObject(projectile);
    db->DestroyVolatileObjects(true);
    std::vector<CGameObject*> left;
    db->GetAllObjects(left);
    if (!left.empty()) Fail("objects are left in the database");
    CVoskarGOD::DeleteGOD();
    GetClassManager()->UnregisterObject("CatalogMgr");
    catalogs.reset();
    GetClassManager()->UnregisterObject("TargetSetMgr");
    sets.reset();
    GetClassManager()->UnregisterObject("TargetMgr");
    targets.reset();
    GetClassManager()->UnregisterObject("ExplosionMgr");
    explosions.reset();
    GetClassManager()->UnregisterObject("MissionPlayerInfo");
    GetClassManager()->UnregisterObject("GameClock");
    return 0;
}

}  // namespace missionworldfuzz
