#include "mission/filters/PropertyFilters.h"

#include "core/Utilities.h"
#include "mission/DamageConditions.h"
#include "mission/PropertyConditions.h"
#include "mission/TargetingConditions.h"
#include "mission/TimeConditions.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

int32_t ComparisonCode(const std::string& text)
{
    if (text == "<") return propertycompare::kLess;
    if (text == ">") return propertycompare::kGreater;
    if (text == "<=") return propertycompare::kLessEqual;
    if (text == ">=") return propertycompare::kGreaterEqual;
    return propertycompare::kEqual;
}

#define ZOV_MISSION_NODE_ARGS                                                                                  \
    CVrmlNode &node, CZOVObject *, const std::string &, CAbsGameObjectDB *, std::vector<CVrmlNode *> &children, \
        CZOVObject *&childContext, CZOVObject *parent, CZOVObject *&childParent

int32_t COnPropertyCompareFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnPropertyCompare;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* object = RequiredField(node, "gameobject", kVrmlFieldString);
        if (!object) return false;
        const CVrmlField* property = RequiredField(node, "property", kVrmlFieldString);
        if (!property) return false;
        const CVrmlField* comparison = RequiredField(node, "comparison", kVrmlFieldString);
        if (!comparison) return false;
        const CVrmlField* value = RequiredField(node, "value", kVrmlFieldNumber);
        if (!value) return false;
        condition->SetObjectName(object->GetString());
        condition->SetProperty(property->GetString());
        condition->SetOperator(ComparisonCode(comparison->GetString()));
        condition->SetValue(value->GetFloat());
        return true;
    });
}

int32_t COnPropertyCompare2Filter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnPropertyCompare2;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* fields[5] = {};
        const char* names[5] = {"gameobject1", "gameobject2", "property1", "property2", "comparison"};
        for (int i = 0; i < 5; ++i) {
            fields[i] = RequiredField(node, names[i], kVrmlFieldString);
            if (!fields[i]) return false;
        }
        condition->SetObjectNames(fields[0]->GetString(), fields[1]->GetString());
        condition->SetProperties(fields[2]->GetString(), fields[3]->GetString());
        condition->SetOperator(ComparisonCode(fields[4]->GetString()));
        return true;
    });
}

int32_t COnTargettedFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnCraftTargetted;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "targets", kNamesAsWritten,
                           [&](const std::string& name) { condition->AddTarget(name); }))
            return false;
        // Without targeters the condition never fires.
        if (const CVrmlField* targeters = OptionalField(node, "targeters", kVrmlFieldString))
            ReadNameList(*targeters, kNamesAsWritten, [&](const std::string& name) { condition->AddTargeter(name); });
        return true;
    });
}

int32_t COnTractorBeamFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnTractorBeamEvent;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "target", kNamesNormalized | kNamesAnyPlayer,
                           [&](const std::string& name) { condition->AddTarget(name); }))
            return false;
        const CVrmlField* beam = RequiredField(node, "tractorbeam", kVrmlFieldString);
        if (!beam) return false;
        condition->SetTractorBeam(beam->GetString());
        return true;
    });
}

namespace {

template <class Base>
int32_t HandleTractorBeamNode(Base& filter, uint8_t kind, CVrmlNode& node, CZOVObject* context,
                              const std::string& objectName, CAbsGameObjectDB* database,
                              std::vector<CVrmlNode*>& children, CZOVObject*& childContext, CZOVObject* parent,
                              CZOVObject*& childParent)
{
    const int32_t result = filter.COnTractorBeamFilter::HandleNode(node, context, objectName, database, children,
                                                                   childContext, parent, childParent);
    if (auto* condition = dynamic_cast<COnTractorBeamEvent*>(childParent)) condition->SetAwaitedKind(kind);
    return result;
}

}  // namespace

int32_t COnTractorBeamCatchFilter::HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                                              CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children,
                                              CZOVObject*& childContext, CZOVObject* parent, CZOVObject*& childParent)
{
    return HandleTractorBeamNode(*this, CTractorBeamEvent::kCaught, node, context, objectName, database, children,
                                 childContext, parent, childParent);
}

int32_t COnTractorBeamReleaseFilter::HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                                                CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children,
                                                CZOVObject*& childContext, CZOVObject* parent,
                                                CZOVObject*& childParent)
{
    return HandleTractorBeamNode(*this, CTractorBeamEvent::kReleased, node, context, objectName, database, children,
                                 childContext, parent, childParent);
}

int32_t COnWingDestroyedFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnWingDestroyed;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* wing = RequiredField(node, "wing", kVrmlFieldString);
        if (!wing) return false;
        condition->SetWing(wing->GetString());
        return true;
    });
}

int32_t COnTimerFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnMissionTimer;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* time = RequiredField(node, "time", kVrmlFieldNumber);
        if (!time) return false;
        const CVrmlField* name = RequiredField(node, "timerName", kVrmlFieldString);
        if (!name) return false;
        condition->SetTime(time->GetFloat());
        condition->SetTimerName(name->GetString());
        condition->SetVariance(OptionalNumber(node, "variance", 0.0f));
        return true;
    });
}

int32_t COnMissionClockFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnMissionClock;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* time = RequiredField(node, "time", kVrmlFieldNumber);
        if (!time) return false;
        condition->SetTime(time->GetFloat());
        return true;
    });
}

int32_t COnMissionStartFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnMissionClock;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        condition->SetTime(0.0f);
        return true;
    });
}

int32_t COnMissionLoadFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    // Its actions reach COnMissionLoad::AddAction after the common fields.
    return BuildCondition(new COnMissionLoad, node, children, childContext, parent, childParent,
                          [](CMissionCondition&) { return true; });
}

int32_t COnItemEndFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnItemEnd;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* item = RequiredField(node, "item", kVrmlFieldString);
        if (!item) return false;
        condition->SetItem(NormalizedKey(item->GetString()));
        return true;
    });
}

int32_t COnPlayerDeathFilter::HandleNode(ZOV_MISSION_NODE_ARGS)
{
    auto* condition = new COnActorDamaged;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        condition->AddActor("_player");
        condition->SetPercentageThreshold(0.0f, 0.0f);
        return true;
    });
}

#undef ZOV_MISSION_NODE_ARGS
