// Targeting under any sequence of what scripts, AI and missions do: a small
// world of destructibles (affiliations and target flags from the input),
// components on some of them, three test owners, two target sets and the
// target-set manager, driven by property writes, walks, nearest, random and
// boresight choices, filters, destruction and re-parenting. After every
// operation each listed object sits once in exactly one list, linked both
// ways and found by the manager; every live targeter sits in its current
// entry's set and no other; and no sanitizer reports.
//
// Input: a count byte of destructibles, each an affiliation byte, a flags
// byte and three position bytes (and, when the flags byte's top bit is set,
// a component below the previous one); three owner affiliation bytes; then
// operations of an operation byte and its argument bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "craft/Targeter.h"
#include "game/VoskarGOD.h"
#include "support/FakeInputDevice.h"
#include "support/TargetingTestObjects.h"
#include "support/WeaponTestObjects.h"
#include "weapons/TargetEntryWalk.h"

namespace targetingfuzz {

namespace {

struct SReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool Done() const { return at >= size; }
    float Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(Byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::string Text()
    {
        std::string text;
        for (uint8_t n = Byte() % 12; n > 0 && !Done(); --n) text.push_back(static_cast<char>(Byte()));
        return text;
    }
};

// The objects made, each known by its Net ID so a destroyed one is skipped.
struct SWorld {
    CAbsGameObjectDB* db = nullptr;
    std::vector<uint32_t> objects;  // destructibles and owners
    std::vector<uint32_t> owners;
    std::vector<uint32_t> sets;

    CGameObject* Find(uint32_t id) const { return db->FindObjectByNetID(id); }
    template <class T>
    T* Pick(const std::vector<uint32_t>& ids, uint8_t n) const
    {
        return ids.empty() ? nullptr : dynamic_cast<T*>(Find(ids[n % ids.size()]));
    }
};

void Check(const CTargetManager& manager, const SWorld& world)
{
    std::set<const CGameObject*> seen;
    size_t count = 0;
    std::set<const CTargetingSink*> registered;
    for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation) {
        const STargetEntry* previous = nullptr;
        for (STargetEntry* entry = manager.GetListHead(affiliation); entry; entry = entry->pNext) {
            if (entry->pPrev != previous || entry->ucAffiliation != affiliation) __builtin_trap();
            if (!seen.insert(entry->pObject).second || manager.FindEntry(entry->pObject) != entry) __builtin_trap();
            for (const CTargetingSink* sink : entry->targeters)
                if (!registered.insert(sink).second) __builtin_trap();  // one entry per targeter
            previous = entry;
            ++count;
        }
        if (manager.GetListTail(affiliation) != previous) __builtin_trap();
    }
    if (count != manager.GetEntryCount()) __builtin_trap();
    size_t live = 0;
    for (uint32_t id : world.owners) {
        auto* owner = dynamic_cast<CTestTargetOwner*>(world.Find(id));
        if (!owner) continue;
        STargetEntry* current = owner->GetCurrentEntry();
        if (current && (!current->targeters.count(owner) || !seen.count(current->pObject))) __builtin_trap();
        if (current) ++live;
    }
    if (registered.size() != live) __builtin_trap();  // nobody else sits in an entry's set
}

CDestructible* MakeTarget(SWorld& world, const std::string& name, uint8_t affiliation, uint8_t flags,
                        const CVector3& position, CGameObject* parent)
{
    auto* target = dynamic_cast<CDestructible*>(
        GetClassManager()->CreateObject(parent ? CTestComponent::kClassID : CTestTarget::kClassID, nullptr));
    if (!target) return nullptr;
    if (!target->GetNode()) target->SetNode(new CWorldNode());
    target->SetName(name);
    target->SetAffiliation(affiliation % 14);
    target->SetAutoTarget(flags & 1);
    target->SetAIOnlyTarget(flags & 4);
    if (world.db->AddObject(target, parent) != 0) {
        GetClassManager()->DestroyObject(target);
        return nullptr;
    }
    target->SetPosition(position);
    world.objects.push_back(target->GetNetID());
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistTargetingTestObjects(), EnlistWeaponTestObjects(),
                               EnlistProgramClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > 4096) return 0;
    SReader in{data, size};

    CVoskarGOD::CreateGOD();
    SWorld world;
    world.db = CAbsGameObjectDB::GetGOD();
    auto* task = new CCollisionTask();
    GetClassManager()->RegisterObject("CollisionTask", task);
    world.db->AddLifecycleSink(CActor::kClassID, task);
    CFakeGameClock clock;
    GetClassManager()->RegisterObject("GameClock", &clock);
    CRandom random(99);
    GetClassManager()->RegisterObject("Random", &random);
    auto* sets = new CAbsTargetSetMgr();
    GetClassManager()->RegisterObject("TargetSetMgr", sets);
    auto* manager = new CTargetManager();
    GetClassManager()->RegisterObject("TargetMgr", manager);
    world.db->AddLifecycleSink(CDestructible::kClassID, manager);

    CGameObject* previous = nullptr;
    for (uint8_t n = in.Byte() % 12, i = 0; i < n; ++i) {
        const uint8_t affiliation = in.Byte();
        const uint8_t flags = in.Byte();
        const CVector3 position(in.Byte() - 128.0f, in.Byte() - 128.0f, in.Byte() - 128.0f);
        CGameObject* parent = (flags & 0x80) ? previous : nullptr;
        if (CDestructible* made = MakeTarget(world, "d" + std::to_string(i), affiliation, flags, position, parent))
            previous = made;
    }
    for (int i = 0; i < 3; ++i) {
        auto* owner = dynamic_cast<CTestTargetOwner*>(GetClassManager()->CreateObject(CTestTargetOwner::kClassID, nullptr));
        owner->SetNode(new CWorldNode());
        owner->SetName("o" + std::to_string(i));
        owner->SetAffiliation(in.Byte() % 6);
        if (world.db->AddObject(owner, nullptr) != 0) {
            GetClassManager()->DestroyObject(owner);
            continue;
        }
        world.objects.push_back(owner->GetNetID());
        world.owners.push_back(owner->GetNetID());
    }
    if (!world.owners.empty()) world.db->SetPlayer(world.Find(world.owners[0]), 0);
    for (int i = 0; i < 2; ++i) {
        auto* set = dynamic_cast<CTestTargetSet*>(GetClassManager()->CreateObject(CTestTargetSet::kClassID, nullptr));
        set->SetName("s" + std::to_string(i));
        if (world.db->AddObject(set, nullptr) != 0) {
            GetClassManager()->DestroyObject(set);
            continue;
        }
        world.sets.push_back(set->GetNetID());
    }
    Check(*manager, world);

    for (int steps = 0; steps < 200 && !in.Done(); ++steps) {
        const uint8_t op = in.Byte();
        const uint8_t a = in.Byte();
        const uint8_t b = in.Byte();
        auto* owner = world.Pick<CTestTargetOwner>(world.owners, a);
        auto* object = world.Pick<CDestructible>(world.objects, b);
        auto* set = world.Pick<CTestTargetSet>(world.sets, a >> 4);
        clock.time += 100.0f * (op >> 5);
        switch (op % 16) {
        case 0:
            if (owner) owner->SetProperty("target", CValue(in.Text()));
            break;
        case 1: {
            static const char* const kFlags[] = {"autotarget", "manualtarget", "aionlytarget"};
            if (object) object->SetProperty(kFlags[a % 3], CValue((b & 1) != 0));
            break;
        }
        case 2:
            if (object) object->SetAffiliation(a % 14);
            break;
        case 3:
            if (owner) owner->SetProperty("maxtargetdistance", CValue(in.Float()));
            if ((a & 1) != 0) manager->SetMaxTargetDistance(in.Float());
            break;
        case 4:
            if (!owner) break;
            switch (b % 8) {
            case 0: owner->TargetNext(); break;
            case 1: owner->TargetPrev(); break;
            case 2: owner->TargetNextOpponent(); break;
            case 3: owner->TargetPrevAlly(); break;
            case 4: owner->TargetNextUnknown(); break;
            case 5: owner->TargetPrevNeutral(); break;
            case 6:
                if (owner->GetCurrentEntry()) FindNextTargetEntryOfKind(owner->GetCurrentEntry(), b >> 3, owner);
                break;
            default:
                if (owner->GetCurrentEntry()) FindPrevTargetEntry(owner->GetCurrentEntry(), owner);
                break;
            }
            break;
        case 5:
            if (!owner) break;
            switch (b % 6) {
            case 0: owner->TargetNearOpponent(static_cast<float>(a)); break;
            case 1: owner->TargetNearHostile(0.0f); break;
            case 2: owner->TargetRandomFriendly(static_cast<float>(a)); break;
            case 3: owner->TargetNearPlayer(0.0f); break;
            case 4: owner->AutoTarget(static_cast<float>(a)); break;
            default:
                if (owner->GetCurrentEntry()) FindNearestOpponentTargetEntry(owner->GetCurrentEntry(), owner, 50.0f);
                break;
            }
            break;
        case 6:
            if (!owner) break;
            if (b & 1)
                owner->TargetBoresight();
            else if (b & 2)
                owner->PickBoresightTarget();
            else
                owner->TargetBoresightOfAffiliation(b % 5, 0.5f, 0.0f);
            break;
        case 7:
            if (!owner) break;
            if (b & 1)
                owner->ApplyIncludeFilter((b & 2) ? set : nullptr, (b & 4) != 0);
            else
                owner->ApplyExcludeFilter((b & 2) ? set : nullptr, (b & 4) != 0);
            break;
        case 8:
            if (set && object) {
                if (b & 1)
                    set->AddMember(object);
                else
                    set->RemoveMember(object);
            }
            break;
        case 9:
            if (object) world.db->DestroyObjectByNetID(object->GetNetID());
            break;
        case 10:
            if (set && (b & 1)) world.db->DestroyObjectByNetID(set->GetNetID());
            break;
        case 11:
            if (object && object != owner) world.db->ReparentObject(object, (b & 1) ? nullptr : owner);
            break;
        case 12:
            if (owner) owner->SetTarget(object);
            break;
        case 13:
            if (owner) owner->SetRevengeTarget(object);
            break;
        case 14:
            if (object) object->SetHidden((b & 1) != 0);
            break;
        default:
            if (owner && object) {
                float angle = 1.0f;
                float distance = 0.0f;
                manager->TestBoresightCandidate(object, owner, angle, distance);
                manager->SelectFirstOpponent(owner);
            }
            break;
        }
        Check(*manager, world);
    }

    // The managers go after the objects, as in the game.
    GetClassManager()->UnregisterObject("CollisionTask");
    delete task;
    CVoskarGOD::DeleteGOD();
    GetClassManager()->UnregisterObject("TargetMgr");
    delete manager;
    GetClassManager()->UnregisterObject("TargetSetMgr");
    delete sets;
    FreeCollisionRecordPool();
    GetClassManager()->UnregisterObject("Random");
    GetClassManager()->UnregisterObject("GameClock");
    return 0;
}

}  // namespace targetingfuzz
