#pragma once
// CVoskarGOD is the game's game-object database: the engine's database
// with a class ID of its own and 38 console commands for looking at and
// changing the objects it holds (listings, creation and removal, hiding,
// bookmarks, moving and turning actors). The game creates exactly one with
// CreateGOD, which installs it as the global database, and deletes it with
// DeleteGOD. The listing hook counts the listed objects by kind.
#include <cstdint>
#include <set>
#include <string>

#include "core/ImplementsCommands.h"
#include "core/Value.h"
#include "geometry/math/Vector3.h"
#include "god/GameObjectDB.h"

class CActor;
class CValueList;

class CVoskarGOD : public CGameObjectDB, public CImplementsCommands {
public:
    static constexpr uint32_t kClassID = 22002;

    CVoskarGOD() = default;
    ~CVoskarGOD() override = default;

    // Asserts that no database is installed, then installs a new one.
    static void CreateGOD();
    static void DeleteGOD();

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CGameObjectDB::IsKindOf(classID); }

    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    // Counts an object of the full listing (kind 1) by class; every listed
    // object counts in the total.
    void OnDumpObject(uint8_t dumpKind, CGameObject* object) override;

    // What the last "ShowGameDB" counted.
    uint32_t GetActorCount() const { return m_ulActors; }
    uint32_t GetProjectileCount() const { return m_ulProjectiles; }
    uint32_t GetThinkerCount() const { return m_ulThinkers; }
    uint32_t GetFlightModelCount() const { return m_ulFlightModels; }
    uint32_t GetListedCount() const { return m_ulTotal; }

    // --- The commands, one per row of the table ---
    int32_t ShowGameDB(CValueList& args);
    int32_t ShowNetIDs(CValueList& args);
    int32_t ShowClasses(CValueList& args);
    int32_t ClearGameDB(CValueList& args);
    int32_t RollbackGameDB(CValueList& args);
    int32_t CreateGOB(CValueList& args);
    int32_t CreateAIGOB(CValueList& args);
    int32_t Dispatch(CValueList& args);
    int32_t UnloadGOB(CValueList& args);
    int32_t DumpGOB(CValueList& args);
    int32_t HideGOB(CValueList& args);
    int32_t HideClass(CValueList& args);
    // Watch or unwatch an object on the on-screen debug text ("DebugOut").
    int32_t StartGOBDebug(CValueList& args);
    int32_t StopGOBDebug(CValueList& args);
    int32_t GOBDebug(CValueList& args, bool start);
    int32_t Reparent(CValueList& args);
    int32_t Rename(CValueList& args);
    int32_t SetMachineIDCommand(CValueList& args);
    int32_t UnhideGOB(CValueList& args);
    int32_t SetBookmarkCommand(CValueList& args);
    int32_t RemoveBookmarkCommand(CValueList& args);
    int32_t ClearBookmarksCommand(CValueList& args);
    int32_t RollbackToBookmark(CValueList& args);
    int32_t ShowBookmarks(CValueList& args);
    // Forwards a move of the actor (world units) to those that follow it:
    // the collision task places the actor's record again.
    void TranslationNotify(CActor* actor, const CVector3& move);

    int32_t MoveActor(CValueList& args);
    int32_t MoveActorLocal(CValueList& args);
    int32_t DeltaX(CValueList& args);
    int32_t DeltaY(CValueList& args);
    int32_t DeltaZ(CValueList& args);
    int32_t DeltaXLocal(CValueList& args);
    int32_t DeltaYLocal(CValueList& args);
    int32_t DeltaZLocal(CValueList& args);
    int32_t RotateActor(CValueList& args);
    int32_t PitchActor(CValueList& args);
    int32_t YawActor(CValueList& args);
    int32_t RollActor(CValueList& args);
    int32_t Warp(CValueList& args);
    int32_t Face(CValueList& args);
    int32_t DistanceBetween(CValueList& args);

private:
    // The named object when it is an actor with a place in the world (a
    // scene node); else logs the refusal.
    CActor* FindActor(const CValue& name);
    // Creates, names and adds an object of the class; an object the
    // database refuses is destroyed and reported at once. 0 or the code.
    int32_t CreateAndAdd(const std::string& className, const std::string& name, CGameObject*& created);
    // The amount of a delta or turn command: the second argument, or with
    // three arguments a random amount between the second and the third.
    static float Amount(const CValueList& args);
    int32_t DeltaWorld(CValueList& args, int axis);
    int32_t DeltaLocal(CValueList& args, int axis);
    void MoveLocal(CActor* actor, const CVector3& offset);
    enum class ETurn { kPitch, kYaw, kRoll };
    int32_t Turn(CValueList& args, ETurn turn);

    uint32_t m_ulProjectiles = 0;
    uint32_t m_ulThinkers = 0;
    uint32_t m_ulActors = 0;
    uint32_t m_ulFlightModels = 0;
    uint32_t m_ulTotal = 0;
    // The object names "Dispatch" was called on without an object, each
    // reported once (normalised); at most 64, then no new name is reported.
    std::set<std::string> m_unknownCallNames;
};
