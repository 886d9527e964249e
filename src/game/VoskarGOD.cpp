#include "game/VoskarGOD.h"

#include <array>
#include <cstddef>
#include <vector>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Angles.h"
#include "geometry/math/Matrix3.h"
#include "god/Actor.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "hud/DebugText.h"
#include "particles/AncestorNotify.h"
#include "platform/host/ShownText.h"
#include "script/scene/Scene.h"
#include "weapons/Projectile.h"

namespace {

// Classes the listing counts, by ID; none of them needs to exist here.
constexpr uint32_t kActorClassID = 16008;
constexpr uint32_t kThinkerClassID = 20020;
constexpr uint32_t kFlightModelClassID = 21022;

CVoskarGOD* Self(void* owner) { return static_cast<CVoskarGOD*>(owner); }

#define ZOV_GOD_COMMAND(member) \
    [](void* owner, CValueList& args, std::string&, int32_t&) -> int32_t { return Self(owner)->member(args); }

constexpr SCommandTableEntry kCommandTable[] = {
    {"ShowGameDB", "GOD", ZOV_GOD_COMMAND(ShowGameDB)},
    {"ShowNetIDs", "Nids", ZOV_GOD_COMMAND(ShowNetIDs)},
    {"ShowClasses", "classes", ZOV_GOD_COMMAND(ShowClasses)},
    {"ClearGameDB", "UnGOD", ZOV_GOD_COMMAND(ClearGameDB)},
    {"RollbackGameDB", "RB", ZOV_GOD_COMMAND(RollbackGameDB)},
    {"CreateGOB", "GOB+", ZOV_GOD_COMMAND(CreateGOB)},
    {"CreateAIGOB", "AIGOB+", ZOV_GOD_COMMAND(CreateAIGOB)},
    {"Dispatch", "Call", ZOV_GOD_COMMAND(Dispatch)},
    {"UnloadGOB", "GOB-", ZOV_GOD_COMMAND(UnloadGOB)},
    {"DumpGOB", "DGOB", ZOV_GOD_COMMAND(DumpGOB)},
    {"HideGOB", "hide", ZOV_GOD_COMMAND(HideGOB)},
    {"HideClass", "hc", ZOV_GOD_COMMAND(HideClass)},
    {"StartGOBDebug", "GOBDbg+", ZOV_GOD_COMMAND(StartGOBDebug)},
    {"StopGOBDebug", "GOBDbg-", ZOV_GOD_COMMAND(StopGOBDebug)},
    {"Reparent", "", ZOV_GOD_COMMAND(Reparent)},
    {"Rename", "", ZOV_GOD_COMMAND(Rename)},
    {"SetMachineID", "", ZOV_GOD_COMMAND(SetMachineIDCommand)},
    {"UnhideGOB", "unhide", ZOV_GOD_COMMAND(UnhideGOB)},
    {"SetBookmark", "BMark+", ZOV_GOD_COMMAND(SetBookmarkCommand)},
    {"RemoveBookmark", "BMark-", ZOV_GOD_COMMAND(RemoveBookmarkCommand)},
    {"ClearBookmarks", "", ZOV_GOD_COMMAND(ClearBookmarksCommand)},
    {"RollbackToBookmark", "BMark", ZOV_GOD_COMMAND(RollbackToBookmark)},
    {"ShowBookmarks", "", ZOV_GOD_COMMAND(ShowBookmarks)},
    {"MoveActor", "Mv", ZOV_GOD_COMMAND(MoveActor)},
    {"MoveActorLocal", "OMv", ZOV_GOD_COMMAND(MoveActorLocal)},
    {"DeltaX", "dX", ZOV_GOD_COMMAND(DeltaX)},
    {"DeltaY", "dY", ZOV_GOD_COMMAND(DeltaY)},
    {"DeltaZ", "dZ", ZOV_GOD_COMMAND(DeltaZ)},
    {"DeltaXLocal", "OdX", ZOV_GOD_COMMAND(DeltaXLocal)},
    {"DeltaYLocal", "OdY", ZOV_GOD_COMMAND(DeltaYLocal)},
    {"DeltaZLocal", "OdZ", ZOV_GOD_COMMAND(DeltaZLocal)},
    {"RotateActor", "rotact", ZOV_GOD_COMMAND(RotateActor)},
    {"PitchActor", "Pitch", ZOV_GOD_COMMAND(PitchActor)},
    {"YawActor", "Yaw", ZOV_GOD_COMMAND(YawActor)},
    {"RollActor", "Roll", ZOV_GOD_COMMAND(RollActor)},
    {"Warp", "", ZOV_GOD_COMMAND(Warp)},
    {"Face", "", ZOV_GOD_COMMAND(Face)},
    {"DistanceBetween", "distbw", ZOV_GOD_COMMAND(DistanceBetween)},
    {nullptr, nullptr, nullptr},
};

#undef ZOV_GOD_COMMAND

std::string Text(const CValueList& args, uint32_t index) { return args.GetAt(index).ToString(); }

// Depths of calls from inside calls whose argument lists are kept.
constexpr size_t kKeptCallDepths = 8;
// The arguments each kept list has room for from the start.
constexpr size_t kKeptCallArguments = 8;
// The names a call to no object is reported for; a script that makes up
// names (one a frame, say) would otherwise grow the set for the whole run.
constexpr size_t kReportedUnknownCallNames = 64;

CVector3 Axis(int axis, float amount)
{
    CVector3 v;
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = amount;
    return v;
}

}  // namespace

void CVoskarGOD::CreateGOD()
{
    ZOV_ASSERT(NULL == CAbsGameObjectDB::GetGOD(), "VoskarGameDB");
    CAbsGameObjectDB::SetGOD(new CVoskarGOD());
}

void CVoskarGOD::DeleteGOD() { CAbsGameObjectDB::DeleteGOD(); }

int32_t CVoskarGOD::RegisterCommands(CCommandSource* source) { return source->RegisterCommandTable(kCommandTable, this); }

int32_t CVoskarGOD::UnregisterCommands(CCommandSource* source) { return source->UnregisterCommandTable(kCommandTable, this); }

void CVoskarGOD::OnDumpObject(uint8_t dumpKind, CGameObject* object)
{
    if (dumpKind == 1 && object) {
        if (object->IsKindOf(kActorClassID)) ++m_ulActors;
        if (object->IsKindOf(CProjectile::kClassID)) ++m_ulProjectiles;
        if (object->IsKindOf(kThinkerClassID)) ++m_ulThinkers;
        if (object->IsKindOf(kFlightModelClassID)) ++m_ulFlightModels;
    }
    ++m_ulTotal;
}

// --- Listings ---

int32_t CVoskarGOD::ShowGameDB(CValueList& args)
{
    const uint32_t count = args.GetCount();
    if (count >= 4) return kCommandWrongArgumentCount;
    m_ulActors = m_ulProjectiles = m_ulThinkers = m_ulFlightModels = m_ulTotal = 0;
    if (count == 0) {
        DumpObjects();
        const long total = static_cast<long>(m_ulTotal);
        LogInfo("%ld of these %ld GameObjects are Actors.", static_cast<long>(m_ulActors), total);
        LogInfo("%ld of these %ld GameObjects are Projectiles.", static_cast<long>(m_ulProjectiles), total);
        LogInfo("%ld of these %ld GameObjects are Thinkers.", static_cast<long>(m_ulThinkers), total);
        LogInfo("%ld of these %ld GameObjects are FlightModels.", static_cast<long>(m_ulFlightModels), total);
    } else {
        const std::string className = Text(args, 0);
        const bool tree = count >= 2 && args.GetAt(1).AsBool();
        const bool all = tree && count >= 3 && args.GetAt(2).AsBool();
        const int32_t result = DumpObjectsOfClass(className, all, tree);
        if (result != 0)
            Log(kLogError, "Could not show Game Object Database for class \"%s\". Err = %d",
                host::CShownText(className).c_str(), static_cast<int>(result));
        LogInfo("There are %ld GameObjects of that type.", static_cast<long>(m_ulTotal));
    }
    LogInfo("%s", "");
    return 0;
}

int32_t CVoskarGOD::ShowNetIDs(CValueList&)
{
    DumpByNetID();
    return 0;
}

int32_t CVoskarGOD::ShowClasses(CValueList&)
{
    DumpClasses();
    return 0;
}

// --- Objects ---

int32_t CVoskarGOD::ClearGameDB(CValueList&)
{
    DestroyVolatileObjects(false);
    if (CScene* scene = FindNamedObject<CScene>("Scene")) scene->SetName("");
    LogInfo("All volatile objects removed from the database.");
    return 0;
}

int32_t CVoskarGOD::RollbackGameDB(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const uint32_t netID = args.GetAt(0).AsULong();
    RollbackToNetID(netID);
    LogInfo("GOD rolled back to Net ID %lu.", static_cast<unsigned long>(netID));
    return 0;
}

int32_t CVoskarGOD::CreateAndAdd(const std::string& className, const std::string& name, CGameObject*& created)
{
    created = nullptr;
    if (FindObjectByName(name)) {
        Log(kLogWarning, "There's already a %s in the GOD. Abort!", name.c_str());
        return 0;
    }
    CClassManager* classes = GetClassManager();
    // Named as it is made, so that what its creation reports (a surface's
    // size, a model's objects) already carries the name; added below, after
    // its creation, as before.
    CGOBCreateArgs args(name, false);
    CZOVObject* made = classes ? classes->CreateObjectByName(className, &args) : nullptr;
    auto* object = dynamic_cast<CGameObject*>(made);
    if (!object) {
        if (made) classes->DestroyObject(made);
        if (!classes || !classes->FindFactoryByName(className))
            Log(kLogError, "No class \"%s\" is loaded: neither the program nor a class library holds it",
                host::CShownText(className).c_str());
        else if (!made)
            Log(kLogError, "Class \"%s\" could not make an object", host::CShownText(className).c_str());
        else
            Log(kLogError, "Compiled class \"%s\" is not a game object class", host::CShownText(className).c_str());
        return 1;
    }
    object->SetName(name);
    const int32_t result = AddObject(object, nullptr);
    if (result != 0) {
        // Refused: nothing else may work on an object the database does not hold.
        classes->DestroyObject(object);
        Log(kLogError, "Game object \"%s\" could not be added to the game database", host::CShownText(name).c_str());
        return result;
    }
    created = object;
    return 0;
}

int32_t CVoskarGOD::CreateGOB(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    CGameObject* created = nullptr;
    return CreateAndAdd(Text(args, 0), Text(args, 1), created);
}

int32_t CVoskarGOD::CreateAIGOB(CValueList& args)
{
    if (args.GetCount() < 2) return kCommandWrongArgumentCount;
    CGameObject* created = nullptr;
    const int32_t result = CreateAndAdd(Text(args, 0), Text(args, 1), created);
    auto* craft = dynamic_cast<CCraft*>(created);
    if (!craft) return result;
    CAITask* task = FindNamedObject<CAITask>("AITask");
    CBrain* brain = task ? task->SetUpActorAI(craft) : nullptr;
    if (!brain) {
        Log(kLogError, "Unable to create AI for %s.", craft->GetFullName().c_str());
        return 0;
    }
    if (args.GetCount() >= 3) {
        CValueList methodArgs;
        for (uint32_t i = 3; i < args.GetCount(); ++i) methodArgs.Add(args.GetAt(i));
        brain->InvokeMethod(Text(args, 2), methodArgs);
    }
    return 0;
}

int32_t CVoskarGOD::Dispatch(CValueList& args)
{
    const uint32_t count = args.GetCount();
    if (count < 2) return kCommandWrongArgumentCount;
    // Calls come many to a frame, from the mission's actions and the
    // player's bound commands: the names are read where they stand and the
    // method's arguments are copied into a list kept for each depth of calls
    // made from inside calls, so that a call allocates nothing once its
    // depth has held as many arguments.
    const std::string& name = args.GetAt(0).TextInPlace();
    CGameObject* object = FindObjectByName(name);
    if (!object) {
        // Scripts may rely on the 0; the author still learns why nothing
        // happened, once for each name (a call may run every frame), for
        // the first names; the last of them says that no more are told.
        if (m_unknownCallNames.size() < kReportedUnknownCallNames &&
            m_unknownCallNames.insert(NormalizedKey(name)).second) {
            const bool last = m_unknownCallNames.size() == kReportedUnknownCallNames;
            Log(kLogWarning, "No game object named \"%s\" to call \"%s\" on; nothing was done.%s",
                host::CShownText(name).c_str(), host::CShownText(Text(args, 1)).c_str(),
                last ? " Calls on other names that no object has are not reported." : "");
        }
        return 0;
    }
    const std::string& method = args.GetAt(1).TextInPlace();
    if (count == 2) return object->InvokeMethod(method, object->GetArgumentList());
    // Made with room for a call's usual arguments: the mission's load makes
    // its first calls, so that the calls of play find the room there.
    static thread_local std::array<CValueList, kKeptCallDepths> kept = [] {
        std::array<CValueList, kKeptCallDepths> lists;
        for (CValueList& list : lists) list.Reserve(kKeptCallArguments, 0);
        return lists;
    }();
    static thread_local size_t depth = 0;
    if (depth >= kept.size()) {
        CValueList methodArgs;
        methodArgs.AssignFrom(args, 2);
        return object->InvokeMethod(method, methodArgs);
    }
    CValueList& methodArgs = kept[depth];
    methodArgs.AssignFrom(args, 2);
    struct SDepth {
        size_t& depth;
        explicit SDepth(size_t& d) : depth(d) { ++depth; }
        ~SDepth() { --depth; }
    } nested(depth);
    return object->InvokeMethod(method, methodArgs);
}

int32_t CVoskarGOD::UnloadGOB(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    if (!FindObjectByName(name)) {
        LogInfo("Game object does not exist.");
        return 0;
    }
    const int32_t result = DestroyObjectByName(name);
    if (result != 0)
        Log(kLogError, "Could not unload game object \"%s\". Err = %d", host::CShownText(name).c_str(),
            static_cast<int>(result));
    return result;
}

int32_t CVoskarGOD::DumpGOB(CValueList& args)
{
    const uint32_t count = args.GetCount();
    if (count < 1 || count > 2) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    LogInfo("%s", "");
    LogInfo("Dumping Game Object -");
    const bool recurse = count == 2 && NormalizedKey(Text(args, 1)) == "recurse";
    const int32_t result = DumpObjectByName(name, recurse);
    if (result == 0)
        LogInfo("%s", "");
    else
        Log(kLogError, "Error dumping object \"%s\" (perhaps it was not found?). Err = %d",
            host::CShownText(name).c_str(), static_cast<int>(result));
    return 0;
}

int32_t CVoskarGOD::HideGOB(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    if (CGameObject* object = FindObjectByName(name))
        object->SetHidden(args.GetAt(1).AsBool());
    else
        Log(kLogError, "Could not retrieve a game object named \"%s\" from the GOD.", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGOD::HideClass(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string className = Text(args, 0);
    const uint32_t classID = GetClassIDByName(className);
    if (classID == 0) {
        Log(kLogError, "Unknown class \"%s\".", host::CShownText(className).c_str());
        return 1;
    }
    std::vector<CGameObject*> objects;
    GetObjectListOfClass(classID, objects, false);
    const bool hide = args.GetAt(1).AsBool();
    for (CGameObject* object : objects) object->SetHidden(hide);
    return 0;
}

int32_t CVoskarGOD::StartGOBDebug(CValueList& args) { return GOBDebug(args, true); }

int32_t CVoskarGOD::StopGOBDebug(CValueList& args) { return GOBDebug(args, false); }

int32_t CVoskarGOD::GOBDebug(CValueList& args, bool start)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    auto* debugText = FindNamedObject<CAbsDebugText>("DebugOut");
    if (!debugText) {
        Log(kLogError, "Could not retrieve the debug text object");
        return 1;
    }
    const std::string name = Text(args, 0);
    CGameObject* object = FindObjectByName(name);
    if (!object) {
        Log(kLogError, "Could not retrieve game object \"%s\" from the GOD.", host::CShownText(name).c_str());
        return 0;
    }
    if (start) {
        debugText->WatchObject(object);
        LogInfo("Game object \"%s\" added to debug display.", host::CShownText(name).c_str());
    } else {
        debugText->UnwatchObject(object);
        LogInfo("Game object \"%s\" removed from debug display.", host::CShownText(name).c_str());
    }
    return 0;
}

int32_t CVoskarGOD::Reparent(CValueList& args)
{
    const uint32_t count = args.GetCount();
    if (count < 1 || count > 2) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    CGameObject* object = FindObjectByName(name);
    if (!object) {
        Log(kLogError, "Could not retrieve game object \"%s\" from the GOD.", host::CShownText(name).c_str());
        return 0;
    }
    CGameObject* parent = nullptr;
    if (count == 2) {
        const std::string parentName = Text(args, 1);
        parent = FindObjectByName(parentName);
        if (!parent) {
            Log(kLogError, "Could not retrieve game object \"%s\" from the GOD.", host::CShownText(parentName).c_str());
            return 0;
        }
    }
    if (ReparentObject(object, parent) == 0)
        LogInfo("Game object \"%s\" has been successfully reparented.", host::CShownText(name).c_str());
    else
        Log(kLogError, "Error reparenting game object \"%s\".", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGOD::Rename(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    CGameObject* object = FindObjectByName(name);
    if (!object) {
        Log(kLogError, "Could not retrieve game object \"%s\" from the GOD.", host::CShownText(name).c_str());
        return 0;
    }
    if (SetParent(object, Text(args, 1), nullptr) == 0)
        LogInfo("Game object \"%s\" has been successfully renamed.", host::CShownText(name).c_str());
    else
        Log(kLogError, "Error renaming game object \"%s\".", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGOD::SetMachineIDCommand(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const uint8_t machineID = args.GetAt(0).AsByte();
    SetMachineID(machineID);
    LogInfo("Machine ID set to %d.", static_cast<int>(machineID));
    return 0;
}

int32_t CVoskarGOD::UnhideGOB(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    CGameObject* object = FindObjectByName(name);
    if (!object) {
        Log(kLogError, "Could not retrieve a game object named \"%s\" from the GOD.", host::CShownText(name).c_str());
        return 0;
    }
    // Every nested hide is undone; bounded in case an override keeps the count.
    for (uint32_t left = object->GetHideCount(); left != 0 && object->GetHideCount() != 0; --left)
        object->SetHidden(false);
    return 0;
}

// --- Bookmarks ---

int32_t CVoskarGOD::SetBookmarkCommand(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    uint32_t mark = 0;
    if (SetBookmark(name, mark) == 0)
        LogInfo("Bookmark \"%s\" set.", host::CShownText(name).c_str());
    else
        LogInfo("Could not add/update bookmark \"%s\".", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGOD::RemoveBookmarkCommand(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    RemoveBookmark(name);
    LogInfo("Bookmark \"%s\" removed.", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGOD::ClearBookmarksCommand(CValueList& args)
{
    if (args.GetCount() != 0) return kCommandWrongArgumentCount;
    ClearBookmarks();
    LogInfo("All bookmarks removed.");
    return 0;
}

int32_t CVoskarGOD::RollbackToBookmark(CValueList& args)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Text(args, 0);
    if (RevertToBookmark(name) == 0)
        LogInfo("GOD rolled back to bookmark \"%s\".", host::CShownText(name).c_str());
    else
        LogInfo("Could not rollback GOD to bookmark \"%s\".", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGOD::ShowBookmarks(CValueList& args)
{
    if (args.GetCount() != 0) return kCommandWrongArgumentCount;
    LogInfo("%s", "");
    LogInfo("Defined GOD Bookmarks -");
    std::vector<std::string> names;
    GetBookmarkNames(names);
    for (const std::string& name : names) LogInfo("      \"%s\"", host::CShownText(name).c_str());
    if (names.empty()) LogInfo("      Empty");
    return 0;
}

// --- Actors ---

CActor* CVoskarGOD::FindActor(const CValue& nameValue)
{
    const std::string name = nameValue.ToString();
    auto* actor = dynamic_cast<CActor*>(FindObjectByName(name));
    if (!actor) {
        Log(kLogError, "Could not retrieve actor \"%s\" from the GOD.", host::CShownText(name).c_str());
        return nullptr;
    }
    // An actor made without a model has no node to hold its place: moving
    // it would do nothing, and a camera aimed from it would stand at the
    // origin, with nothing said.
    if (!actor->GetNode()) {
        Log(kLogError, "Actor \"%s\" has no scene node, so no place in the world.", host::CShownText(name).c_str());
        return nullptr;
    }
    return actor;
}

float CVoskarGOD::Amount(const CValueList& args)
{
    const float low = args.GetAt(1).AsFloat();
    if (args.GetCount() != 3) return low;
    CRandom* random = FindNamedObject<CRandom>("Random");
    if (!random) return low;
    const float high = args.GetAt(2).AsFloat();
    return low + random->NextUnit() * (high - low);
}

void CVoskarGOD::TranslationNotify(CActor* actor, const CVector3& move)
{
    // The objects that follow the actor (its trails) jump with it instead of
    // streaking across the move.
    const std::string followers = actor->GetProperty("translationnotify").AsString();
    if (!followers.empty()) {
        CValueList pieces;
        pieces.Split(followers, ',', 0, 0);
        for (uint32_t i = 0; i < pieces.GetCount(); ++i) {
            const std::string name = actor->GetFullName() + "\\" + pieces.GetAt(i).AsString();
            if (auto* follower = dynamic_cast<CAncestorNotify*>(FindObjectByName(name)))
                follower->OnAncestorTranslated(actor, move);
        }
    }
    if (CCollisionTask* task = FindNamedObject<CCollisionTask>("CollisionTask")) task->RelocateObject(actor);
}

int32_t CVoskarGOD::MoveActor(CValueList& args)
{
    if (args.GetCount() != 4) return kCommandWrongArgumentCount;
    CActor* actor = FindActor(args.GetAt(0));
    if (!actor) return 0;
    CVector3 before;
    actor->GetPosition(before);
    const CVector3 position(args.GetAt(1).AsFloat(), args.GetAt(2).AsFloat(), args.GetAt(3).AsFloat());
    actor->SetPosition(position);
    TranslationNotify(actor, position - before);
    return 0;
}

void CVoskarGOD::MoveLocal(CActor* actor, const CVector3& offset)
{
    CSGNode* node = actor->GetNode();
    if (!node) return;
    node->Refresh(0x0F);
    const CVector3 before = CVector3::FromArray(node->GetWorldPosition());
    const CMatrix3& m = node->GetLocalRotation();
    const CVector3 local = CVector3::FromArray(node->GetLocalPosition());
    actor->SetLocalPosition(CVector3(m.m[0][0] * offset.x + m.m[1][0] * offset.y + m.m[2][0] * offset.z + local.x,
                                     m.m[0][1] * offset.x + m.m[1][1] * offset.y + m.m[2][1] * offset.z + local.y,
                                     m.m[0][2] * offset.x + m.m[1][2] * offset.y + m.m[2][2] * offset.z + local.z));
    node->Refresh(0x0F);
    TranslationNotify(actor, CVector3::FromArray(node->GetWorldPosition()) - before);
}

int32_t CVoskarGOD::MoveActorLocal(CValueList& args)
{
    if (args.GetCount() != 4) return kCommandWrongArgumentCount;
    if (CActor* actor = FindActor(args.GetAt(0)))
        MoveLocal(actor, CVector3(args.GetAt(1).AsFloat(), args.GetAt(2).AsFloat(), args.GetAt(3).AsFloat()));
    return 0;
}

int32_t CVoskarGOD::DeltaWorld(CValueList& args, int axis)
{
    if (args.GetCount() >= 4) return kCommandWrongArgumentCount;
    CActor* actor = FindActor(args.GetAt(0));
    if (!actor) return 0;
    CVector3 position;
    actor->GetPosition(position);
    const CVector3 move = Axis(axis, Amount(args));
    actor->SetPosition(position + move);
    TranslationNotify(actor, move);
    return 0;
}

int32_t CVoskarGOD::DeltaLocal(CValueList& args, int axis)
{
    if (args.GetCount() >= 4) return kCommandWrongArgumentCount;
    if (CActor* actor = FindActor(args.GetAt(0))) MoveLocal(actor, Axis(axis, Amount(args)));
    return 0;
}

int32_t CVoskarGOD::DeltaX(CValueList& args) { return DeltaWorld(args, 0); }
int32_t CVoskarGOD::DeltaY(CValueList& args) { return DeltaWorld(args, 1); }
int32_t CVoskarGOD::DeltaZ(CValueList& args) { return DeltaWorld(args, 2); }
int32_t CVoskarGOD::DeltaXLocal(CValueList& args) { return DeltaLocal(args, 0); }
int32_t CVoskarGOD::DeltaYLocal(CValueList& args) { return DeltaLocal(args, 1); }
int32_t CVoskarGOD::DeltaZLocal(CValueList& args) { return DeltaLocal(args, 2); }

int32_t CVoskarGOD::RotateActor(CValueList& args)
{
    if (args.GetCount() != 4) return kCommandWrongArgumentCount;
    CActor* actor = FindActor(args.GetAt(0));
    if (!actor) return 0;
    const float a1 = args.GetAt(1).AsFloat() * kDegreesToRadians;
    const float a2 = args.GetAt(2).AsFloat() * kDegreesToRadians;
    const float a3 = args.GetAt(3).AsFloat() * kDegreesToRadians;
    CVector3 r0(1, 0, 0), r1(0, 1, 0), r2(0, 0, 1);
    if (-a2 != 0.0f) {
        const float c = FastCos(-a2), s = FastSin(-a2);
        const CVector3 old0 = r0, old2 = r2;
        r0 = old0 * c - old2 * s;
        r2 = old2 * c + old0 * s;
    }
    if (a1 != 0.0f) {
        const float c = FastCos(a1), s = FastSin(a1);
        const CVector3 old1 = r1, old2 = r2;
        r1 = old1 * c + old2 * s;
        r2 = old2 * c - old1 * s;
    }
    if (a3 != 0.0f) {
        const float c = FastCos(a3), s = FastSin(a3);
        const CVector3 old0 = r0, old1 = r1;
        r0 = old0 * c + old1 * s;
        r1 = old1 * c - old0 * s;
    }
    CMatrix3 rotation;
    rotation.SetRow(0, r0);
    rotation.SetRow(1, r1);
    rotation.SetRow(2, r2);
    actor->SetRotation(rotation);
    return 0;
}

int32_t CVoskarGOD::Turn(CValueList& args, ETurn turn)
{
    if (args.GetCount() >= 4) return kCommandWrongArgumentCount;
    CActor* actor = FindActor(args.GetAt(0));
    if (!actor) return 0;
    const float angle = Amount(args) * kDegreesToRadians;
    switch (turn) {
    case ETurn::kPitch: actor->Pitch(angle); break;
    case ETurn::kYaw: actor->Yaw(angle); break;
    case ETurn::kRoll: actor->Roll(angle); break;
    }
    return 0;
}

int32_t CVoskarGOD::PitchActor(CValueList& args) { return Turn(args, ETurn::kPitch); }
int32_t CVoskarGOD::YawActor(CValueList& args) { return Turn(args, ETurn::kYaw); }
int32_t CVoskarGOD::RollActor(CValueList& args) { return Turn(args, ETurn::kRoll); }

int32_t CVoskarGOD::Warp(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    CActor* actor = FindActor(args.GetAt(0));
    if (!actor) return 0;
    CActor* target = FindActor(args.GetAt(1));
    if (!target) return 0;
    CVector3 before, position;
    actor->GetPosition(before);
    target->GetPosition(position);
    if (CSGNode* node = target->GetNode()) {
        node->Refresh(0x0F);
        actor->SetWorldRotation(node->GetWorldRotation());
    }
    actor->SetPosition(position);
    TranslationNotify(actor, position - before);
    return 0;
}

int32_t CVoskarGOD::Face(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    CActor* actor = FindActor(args.GetAt(0));
    if (!actor) return 0;
    if (CActor* target = FindActor(args.GetAt(1))) actor->LookAtActor(target);
    return 0;
}

int32_t CVoskarGOD::DistanceBetween(CValueList& args)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    CActor* first = FindActor(args.GetAt(0));
    if (!first) return 0;
    CActor* second = FindActor(args.GetAt(1));
    if (!second) return 0;
    CVector3 a, b;
    first->GetPosition(a);
    second->GetPosition(b);
    LogInfo("Distance between actor \"%s\" and actor \"%s\" is %f.", host::CShownText(Text(args, 0)).c_str(),
        host::CShownText(Text(args, 1)).c_str(), static_cast<double>((a - b).Length()));
    return 0;
}
