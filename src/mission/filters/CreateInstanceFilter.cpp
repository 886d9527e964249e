#include "mission/filters/CreateInstanceFilter.h"

#include <algorithm>
#include <string_view>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "ai/TurretAttachment.h"
#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "geometry/AnimationCtrl.h"
#include "geometry/math/Matrix3.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "mission/MissionMgrTask.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "platform/host/ShownText.h"
#include "powers/XGClassDetails.h"
#include "script/ScriptEngine.h"
#include "script/scene/TemplateManager.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace {

constexpr const char* kKeepMark = "ucl_bookmark";
constexpr std::string_view kKeptPrefix = "ucl_";
// Collision flags with neither the collider nor the collidee bit.
constexpr uint8_t kOutsideCollision = 4;
constexpr int kPlayerTurrets = 4;

bool IsKept(const std::string& name) { return name.starts_with(kKeptPrefix); }

// The field's first string when it holds strings; null otherwise.
const std::string* FieldText(CVrmlNode& node, std::string_view name)
{
    const CVrmlField* field = node.FindField(name);
    if (!field || field->GetKind() != kVrmlFieldString || field->GetStrings().empty()) return nullptr;
    return &field->GetStrings().front();
}

// An object the database never took, with the children its creation made
// (a model's emitters): nothing else would ever destroy them.
void DestroyUnregistered(CClassManager& classes, CGameObject* object)
{
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        const std::vector<CGameObject*> copy(children->begin(), children->end());
        for (CGameObject* child : copy)
            if (child->GetParent() == object) DestroyUnregistered(classes, child);
    }
    classes.DestroyObject(object);
}

CTurretAttachment MakeAttachment(CAbsGameObjectDB& database)
{
    return CTurretAttachment(FindNamedObject<CResourceManager>("ResMgr"), FindNamedObject<CFilterManager>("FilterMgr"),
                             database);
}

}  // namespace

int32_t CCreateInstanceFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB* database,
                                          std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject*,
                                          CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    const std::string* classField = FieldText(node, "class");
    if (!classField) return 17100;
    std::string ai;
    if (const std::string* aiField = FieldText(node, "ai")) {
        ai = *aiField;
    } else if (CMetabase* metabase = mMetabase.Get()) {
        CValue value;
        if (metabase->GetClassVariable(*classField, "ai", value) == 0 && !value.IsEmpty()) ai = value.ToString();
    }
    const bool player = ai.starts_with("player");
    const std::string className = player ? ChooseClass(*classField, ai) : *classField;

    const std::string* nameField = FieldText(node, "name");
    if (!nameField) return 17100;
    const std::string name = NormalizedKey(*nameField);
    if (!database) {
        Log(kLogError, "No object database to create %s in.", host::CShownText(name).c_str());
        return 1;
    }

    const bool marked = database->HasBookmark(kKeepMark) != 0;
    if (IsKept(name) && marked) return 0;
    if (!IsKept(name) && !marked) {
        uint32_t mark = 0;
        database->SetBookmark(kKeepMark, mark);
    }
    if (database->FindObjectByName(name)) return 0;

    CClassManager* classes = GetClassManager();
    CZOVObject* made = classes ? classes->CreateObjectByName(className, nullptr) : nullptr;
    auto* object = dynamic_cast<CGameObject*>(made);
    if (!object) {
        if (made) classes->DestroyObject(made);
        Log(kLogError, "Unable to create object of type %s.", host::CShownText(className).c_str());
        return 0;
    }
    object->SetName(name);
    ApplyFields(node, *object);
    auto* actor = dynamic_cast<CActor*>(object);
    if (actor && IsKept(name)) {
        actor->SetCollision(kOutsideCollision);
        actor->Disable();
        actor->SetHidden(true);
    }
    if (database->AddObject(object, nullptr) != 0) {
        DestroyUnregistered(*classes, object);
        return 1;
    }
    if (!actor) return 0;
    if (IsKept(name)) PreloadModels(*actor, *database);
    return Bind(*actor, *database, player);
}

std::string CCreateInstanceFilter::ChooseClass(const std::string& className, const std::string& ai)
{
    if (ai != "player") return className;
    // Without the player information the game counts as one player in a
    // story mission.
    if (const CMissionPlayerInfo* info = mPlayerInfo.Get();
        info && (info->GetNumPlayers() != 1 || info->IsBonusMission() || info->IsTrainingMission()))
        return className;
    const auto* missions = FindNamedObject<CMissionMgrTask>("MissionMgrTask");
    if (!missions) return className;
    const std::string replacement = missions->GetPlayer1Replacement();
    return replacement.empty() ? className : replacement;
}

void CCreateInstanceFilter::ApplyFields(CVrmlNode& node, CGameObject& object)
{
    auto* actor = dynamic_cast<CActor*>(&object);
    for (const auto& [name, field] : node.GetFields()) {
        if (name == "name" || name == "class") continue;
        if (name == "position") {
            if (!actor) continue;
            const auto numbers = field.GetFloats();
            if (numbers.size() < 3) {
                Log(kLogWarning, "Warning: position of object %s needs three numbers; it is ignored.",
                    object.GetFullName().c_str());
                continue;
            }
            actor->SetLocalPosition(CVector3(numbers[0], numbers[1], numbers[2]));
        } else if (name == "orientation") {
            if (!actor) continue;
            const auto numbers = field.GetFloats();
            if (numbers.size() != 9) {
                Log(kLogWarning, "Warning: orientation of object %s needs nine numbers; it is ignored.",
                    object.GetFullName().c_str());
                continue;
            }
            // The numbers are the matrix's columns, one after the other.
            CMatrix3 rotation;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row) rotation.m[row][column] = numbers[3 * column + row];
            actor->SetRotation(rotation);
        } else {
            ApplyProperty(name, field, object);
        }
    }
}

void CCreateInstanceFilter::ApplyProperty(const std::string& name, const CVrmlField& field, CGameObject& object)
{
    CValue value;
    if (field.GetKind() == kVrmlFieldString && !field.GetStrings().empty()) {
        if (field.GetStrings().size() > 1)
            Log(kLogWarning, "Warning: property %s in object %s is a list of strings. Putting in first item as property.",
                host::CShownText(name).c_str(), host::CShownText(object.GetFullName()).c_str());
        value = CValue(field.GetStrings().front());
    } else if (field.GetKind() == kVrmlFieldNumber && !field.GetFloats().empty()) {
        value = CValue(field.GetFloats().front());
    } else if (field.GetKind() == kVrmlFieldBool && field.GetValueCount() > 0) {
        value = CValue(field.GetBool());
    } else {
        Log(kLogWarning, "Warning: property %s in object %s is an unsupported type.", host::CShownText(name).c_str(),
            host::CShownText(object.GetFullName()).c_str());
    }
    object.SetProperty(name, value);
}

void CCreateInstanceFilter::PreloadModels(CActor& actor, CAbsGameObjectDB& database)
{
    auto* templates = FindNamedObject<CTemplateManager>("TemplateMgr");
    const CGameObjectClass* objectClass = actor.GetClass();
    const std::string& model = CXGClassDetails::ModelNameOfClass(objectClass ? objectClass->GetClassInfo() : nullptr);
    if (templates && !model.empty()) templates->LoadTemplateResource(model);
    if (auto* animator = dynamic_cast<CAnimationCtrl*>(database.FindObjectByName("_animator")))
        animator->RemoveAnimation(&actor, true);
    if (!templates) return;

    const std::string viewer = CTurretAttachment::PropertyText(actor, "modelviewer");
    std::vector<std::string> models;
    for (size_t start = 0; !viewer.empty() && start <= viewer.size();) {
        const size_t end = std::min(viewer.find('|', start), viewer.size());
        std::string item = viewer.substr(start, end - start);
        const size_t colon = item.find(':');
        if (colon != std::string::npos && colon + 1 < item.size()) item.erase(0, colon + 1);
        if (!item.empty() && std::find(models.begin(), models.end(), item) == models.end()) models.push_back(item);
        start = end + 1;
    }
    for (const std::string& model : models) templates->LoadTemplateResource(model);
    const std::string shadow = CTurretAttachment::PropertyText(actor, "shadowmodel");
    if (!shadow.empty()) templates->LoadTemplateResource(shadow);
}

int32_t CCreateInstanceFilter::RunLine(const std::string& line)
{
    auto* script = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!script) return 1;
    std::string errorText;
    int32_t errorArgument = 0;
    return script->ExecuteLine(line, errorText, errorArgument, nullptr);
}

int32_t CCreateInstanceFilter::Bind(CActor& actor, CAbsGameObjectDB& database, bool player)
{
    const CValue& aiValue = actor.GetValue("ai");
    if (aiValue.IsEmpty()) return 0;
    std::string ai = aiValue.ToString();
    NormalizeKey(ai, 0);
    if (ai.empty() || ai == "none") return 0;
    const std::string name = actor.GetFullName();

    CHeldResources held(FindNamedObject<CResourceManager>("ResMgr"));
    CFlightModelInfo* info = nullptr;
    if (!held.GetActorInfo(actor, info)) return 1;
    if (ai.starts_with("player2")) {
        // The second player's craft is flown like an AI craft, through
        // "player2.ai" or the file named after the colon.
        const size_t colon = ai.find(':');
        const bool twoParts = colon != std::string::npos && ai.find(':', colon + 1) == std::string::npos;
        ai = twoParts ? ai.substr(colon + 1) : std::string("player2.ai");
        player = false;
    }

    if (player) {
        int32_t result = RunLine("setplayeractor " + name);
        if (result == 0) result = RunLine("ctrl+ _fm, " + name);
        auto* controls = result == 0 ? dynamic_cast<CFlightModel*>(database.FindObjectByName("_fm")) : nullptr;
        if (result == 0 && !controls) result = 1;
        if (result != 0) {
            Log(kLogError, "Error processing player bindings for %s.", host::CShownText(name).c_str());
            return result;
        }
        controls->SetFlightInfo(info);
    } else {
        std::string line = "bindai " + name + ", " + ai;
        if (info) line += ", " + info->className;
        const int32_t result = RunLine(line);
        if (result != 0) {
            Log(kLogError, "Error processing AI bindings for %s.", host::CShownText(name).c_str());
            return result;
        }
        if (info) {
            auto* model = dynamic_cast<CFlightModel*>(database.FindObjectByName(name + "fm"));
            if (!model) {
                Log(kLogError, "Error processing AI flight model bindings for %s.", host::CShownText(name).c_str());
                return 1;
            }
            model->SetFlightInfo(info);
        }
        for (uint32_t n = 1;; ++n) {
            const std::string key = "turrethack" + std::to_string(n);
            if (actor.GetProperty(key).IsEmpty()) break;
            AttachTurret(actor, key);
        }
    }
    held.ReleaseInfo();

    for (int n = 1; n <= kPlayerTurrets; ++n) AttachPlayerTurret(actor, "playerturrethack" + std::to_string(n));
    SetTurretNoDirector(actor, "playerturrethack2");
    SetTurretNoDirector(actor, "playerturrethack4");
    return 0;
}

void CCreateInstanceFilter::AttachTurret(CActor& actor, const std::string& key)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    CTurretAttachment turret = MakeAttachment(*database);
    CTurretAttachment::SOptions options;
    options.missingChildFormat = "Child %s of actor %s is not a craft or does not exist; unable to attach turret.";
    if (!turret.Prepare(actor, key, options)) return;

    const std::string& actorName = turret.GetActorName();
    auto* subBrain = static_cast<CSubBrain*>(turret.GetBrain());
    if (turret.GetParts().GetCount() == 4) {
        const std::string ownerName = actorName + turret.GetParts().GetAt(3).ToString();
        if (auto* owner = dynamic_cast<CBrain*>(database->FindObjectByName(ownerName)))
            owner->AddSubBrain(subBrain);
        else
            Log(kLogWarning, "Unable to find brain %s in AI task.", host::CShownText(ownerName).c_str());
        return;
    }
    auto* task = FindNamedObject<CAITask>("AITask");
    if (!task) {
        Log(kLogWarning, "Unable to get AI Task to activate subbrain %s for turret %s.",
            host::CShownText(turret.GetBrainName()).c_str(),
            host::CShownText(turret.GetTurretName()).c_str());
        return;
    }
    if (CBrain* owner = task->FindBrain(actor.GetNetID()))
        owner->AddSubBrain(subBrain);
    else
        Log(kLogWarning, "Unable to find brain for actor %s in AI task.", host::CShownText(actorName).c_str());
}

void CCreateInstanceFilter::AttachPlayerTurret(CActor& actor, const std::string& key)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    CTurretAttachment turret = MakeAttachment(*database);
    CTurretAttachment::SOptions options;
    options.missingChildFormat = "Child %s of actor %s is not a craft; unable to attach turret.";
    options.acceptPlainBrain = true;
    options.brainKeepsFile = false;
    if (!turret.Prepare(actor, key, options)) return;

    auto* task = FindNamedObject<CAITask>("AITask");
    if (!task) {
        Log(kLogWarning, "Unable to get AI Task to activate subbrain %s for turret %s.",
            host::CShownText(turret.GetBrainName()).c_str(),
            host::CShownText(turret.GetTurretName()).c_str());
        return;
    }
    CBrain* brain = turret.GetBrain();
    if (auto* subBrain = dynamic_cast<CSubBrain*>(brain)) {
        if (turret.GetParts().GetCount() != 4) {
            Log(kLogWarning, "Unable to determine brain to which subbrain %s for turret %s should be subservient.",
                host::CShownText(turret.GetBrainName()).c_str(), host::CShownText(turret.GetTurretName()).c_str());
            return;
        }
        const std::string ownerName = turret.GetActorName() + turret.GetParts().GetAt(3).ToString();
        CGameObject* owner = database->FindObjectByName(ownerName);
        CBrain* ownerBrain = owner ? task->FindBrain(owner->GetNetID()) : nullptr;
        if (ownerBrain)
            ownerBrain->AddSubBrain(subBrain);
        else
            Log(kLogWarning, "Unable to find brain for actor %s in AI task.", host::CShownText(ownerName).c_str());
        return;
    }
    if (task->RegisterBrain(brain->GetFullName(), true) != 0)
        Log(kLogError, "Unable to activate the brain %s.", host::CShownText(brain->GetFullName()).c_str());
}

void CCreateInstanceFilter::SetTurretNoDirector(CActor& actor, const std::string& key)
{
    const std::string text = CTurretAttachment::PropertyText(actor, key);
    if (text.empty()) return;
    CValueList parts;
    parts.Split(text, '|', 0, 1);
    if (parts.GetCount() != 3 && parts.GetCount() != 4) {
        Log(kLogWarning, "Unable to comprehend the property %s on %s.", host::CShownText(key).c_str(),
            host::CShownText(actor.GetFullName()).c_str());
        return;
    }
    const std::string turretName = actor.GetFullName() + parts.GetAt(0).ToString();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* turret = database ? dynamic_cast<CCraft*>(database->FindObjectByName(turretName)) : nullptr;
    if (turret)
        turret->SetProperty("nodirector", CValue(true));
    else
        Log(kLogInfo, "No actor of name %s to set NoDirector true on.", turretName.c_str());
}
