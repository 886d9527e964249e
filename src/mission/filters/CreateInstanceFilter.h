#pragma once
// "createinstance": a mission-file node that makes one game object while the
// file is read. It chooses the class (the player-one replacement may stand
// in for a player craft of a one-player story mission), names the object,
// copies the node's other fields into its properties ("position" and
// "orientation" place an actor instead), adds it to the database and binds
// an actor: the player's controls, or an AI brain with its flight model and
// turrets. Objects named "ucl_..." are made hidden, disabled and outside
// collision with their models preloaded, and only while the database has
// no bookmark "ucl_bookmark"; the bookmark is set just before the first
// object of another name, so that returning to it keeps the "ucl_" objects.
//
// The node builds nothing the mission manager owns and hands no child
// context: it answers 0, 17100 for a node without a "class" or "name"
// string (the file stops), or 1 when the object could not be added or the
// binding failed (the object then stays with the bindings made so far).
#include <cstdint>
#include <string>
#include <vector>

#include "core/NamedObjectCache.h"
#include "gameflow/MissionPlayerInfo.h"
#include "script/classes/Metabase.h"
#include "storage/VrmlFilter.h"

class CActor;
class CAbsGameObjectDB;
class CFlightModelInfo;
class CGameObject;
class CVrmlField;

class CCreateInstanceFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 19017;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }
    void GetKeyword(std::string& keyword) const override { keyword = "createinstance"; }
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;

    // The turrets of an actor, each from the actor's property of that name
    // (a turret text), their problems logged and never failing the node:
    // - AttachTurret: a turret of an AI-driven actor, its sub-brain serving
    //   the actor's brain (or, with an owner suffix, the brain so named);
    // - AttachPlayerTurret: a turret attached in every case, whose file may
    //   build a plain brain (registered and activated on its own) or a
    //   sub-brain serving the brain of the owner the suffix names;
    // - SetTurretNoDirector: marks the turret's craft "nodirector".
    void AttachTurret(CActor& actor, const std::string& key);
    void AttachPlayerTurret(CActor& actor, const std::string& key);
    void SetTurretNoDirector(CActor& actor, const std::string& key);

private:
    // The class name after the player-one replacement, for an AI name.
    std::string ChooseClass(const std::string& className, const std::string& ai);
    // The node's fields other than "class" and "name" into the object.
    void ApplyFields(CVrmlNode& node, CGameObject& object);
    void ApplyProperty(const std::string& name, const CVrmlField& field, CGameObject& object);
    // The models of a "ucl_" actor into the template manager.
    void PreloadModels(CActor& actor, CAbsGameObjectDB& database);
    // The player's controls or the AI brain, and the turrets.
    int32_t Bind(CActor& actor, CAbsGameObjectDB& database, bool player);
    // One line through the script engine: its answer; 1 without an engine.
    static int32_t RunLine(const std::string& line);

    CNamedObjectCache<CMetabase> mMetabase{"Metabase"};
    CNamedObjectCache<CMissionPlayerInfo> mPlayerInfo{"MissionPlayerInfo"};
};
