#include "mission/filters/DamageFilters.h"

#include "core/Utilities.h"
#include "mission/AmmoAnimationConditions.h"
#include "mission/DamageConditions.h"
#include "mission/DistanceConditions.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace {

// What a damage node answers without either threshold.
constexpr int32_t kMissingThreshold = 17100;

}  // namespace

bool CDamageNodeFilter::ReadThreshold(CVrmlNode& node, SThreshold& threshold) const
{
    if (const CVrmlField* field = OptionalField(node, "hitpoints", kVrmlFieldNumber)) {
        threshold = {true, field->GetFloat()};
        return true;
    }
    if (const CVrmlField* field = OptionalField(node, "percentage", kVrmlFieldNumber)) {
        threshold = {false, field->GetFloat()};
        return true;
    }
    return false;
}

template <class Condition>
int32_t CDamageNodeFilter::ReadDistanceFields(CVrmlNode& node, Condition& condition) const
{
    if (!RequiredNames(node, "actor1", kPlayerNames, [&](const std::string& name) { condition.AddActor1(name); }))
        return 2;
    const CVrmlField* actor2 = RequiredField(node, "actor2", kVrmlFieldString);
    if (!actor2) return 2;
    const CVrmlField* distance = RequiredField(node, "distance", kVrmlFieldNumber);
    if (!distance) return 2;
    condition.SetActor2(actor2->GetString());
    const float d = distance->GetFloat();
    condition.SetSquaredDistance(d * d);
    return 0;
}

int32_t COnActorDamagedFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                          std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                          CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnActorDamaged;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "target", kPlayerNames,
                           [&](const std::string& name) { condition->AddActor(name); }))
            return 2;
        const float minimum = OptionalNumber(node, "minimum", 0.0f);
        SThreshold threshold;
        if (!ReadThreshold(node, threshold)) return kMissingThreshold;
        if (threshold.hitpoints)
            condition->SetHitpointThreshold(threshold.value, minimum);
        else
            condition->SetPercentageThreshold(threshold.value, minimum);
        if (const CVrmlField* type = OptionalField(node, "hptype", kVrmlFieldString)) {
            const std::string measure = NormalizedKey(type->GetString());
            condition->SetMeasure(measure == "hull"     ? COnActorDamaged::kMeasureHull
                                  : measure == "shield" ? COnActorDamaged::kMeasureShield
                                                        : COnActorDamaged::kMeasureTotal);
        }
        return 0;
    });
}

int32_t COnActorDestroyedFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                            std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                            CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnActorDamaged;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "target", kPlayerNames,
                           [&](const std::string& name) { condition->AddActor(name); }))
            return false;
        condition->SetPercentageThreshold(0.0f, 0.0f);
        condition->SetMeasure(COnActorDamaged::kMeasureTotal);
        return true;
    });
}

int32_t COnAmmoChangeFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                        CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnAmmoChange;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "source", kPlayerNames,
                           [&](const std::string& name) { condition->AddSource(name); }))
            return false;
        if (const CVrmlField* group = OptionalField(node, "weaponnum", kVrmlFieldNumber))
            condition->SetWeaponNumber(ToUnsigned(group->GetFloat()));
        condition->SetMinFraction(OptionalNumber(node, "minpercentage", 0.0f) / 100.0f);
        condition->SetMaxFraction(OptionalNumber(node, "maxpercentage", 100.0f) / 100.0f);
        return true;
    });
}

int32_t COnAnimationStatusFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                             std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                             CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnAnimationStatus;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* actor = RequiredField(node, "actor", kVrmlFieldString);
        if (!actor) return false;
        const CVrmlField* animation = RequiredField(node, "animation", kVrmlFieldString);
        if (!animation) return false;
        condition->SetActor(actor->GetString());
        condition->SetAnimationName(NormalizedKey(animation->GetString()));
        if (const CVrmlField* status = OptionalField(node, "status", kVrmlFieldString))
            condition->SetStatus(status->GetString());
        return true;
    });
}

int32_t COnCloserThanFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                        std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                        CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnCloserThan;
    return BuildCondition(condition, node, children, childContext, parent, childParent,
                          [&](CMissionCondition&) { return ReadDistanceFields(node, *condition); });
}

int32_t COnFurtherThanFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                         std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                         CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnFurtherThan;
    return BuildCondition(condition, node, children, childContext, parent, childParent,
                          [&](CMissionCondition&) { return ReadDistanceFields(node, *condition); });
}

int32_t COnCumulativeDamageFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                              std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                              CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnCumulativeDamage;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        const CVrmlField* damager = RequiredField(node, "damager", kVrmlFieldString);
        if (!damager) return false;
        const CVrmlField* damagee = RequiredField(node, "damagee", kVrmlFieldString);
        if (!damagee) return false;
        condition->SetDamager(damager->GetString());
        condition->SetDamagee(damagee->GetString());
        condition->SetTotalThreshold(OptionalNumber(node, "damageDealt", 100.0f));
        return true;
    });
}

int32_t COnDamagedByFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                                       std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                       CZOVObject* parent, CZOVObject*& childParent)
{
    auto* condition = new COnDamagedBy;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        // The damagers are names as written; "_anyplayer" still expands.
        if (!RequiredNames(node, "damager", kNamesAnyPlayer,
                           [&](const std::string& name) { condition->AddDamager(name); }))
            return 2;
        if (!RequiredNames(node, "damagee", kPlayerNames,
                           [&](const std::string& name) { condition->AddDamagee(name); }))
            return 2;
        SThreshold threshold;
        if (!ReadThreshold(node, threshold)) return kMissingThreshold;
        if (threshold.hitpoints)
            condition->SetHitpointThreshold(threshold.value);
        else
            condition->SetPercentageThreshold(threshold.value);
        return 0;
    });
}

int32_t COnDamagedByProjectileFilter::HandleNode(CVrmlNode& node, CZOVObject* context,
                                                 const std::string& objectName, CAbsGameObjectDB* database,
                                                 std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                                                 CZOVObject* parent, CZOVObject*& childParent)
{
    const int32_t result = COnDamagedByFilter::HandleNode(node, context, objectName, database, children,
                                                          childContext, parent, childParent);
    if (auto* condition = dynamic_cast<COnDamagedBy*>(childParent)) condition->SetProjectileOnly(true);
    return result;
}

int32_t COnPercentageDestroyedFilter::HandleNode(CVrmlNode& node, CZOVObject*, const std::string&,
                                                 CAbsGameObjectDB*, std::vector<CVrmlNode*>& children,
                                                 CZOVObject*& childContext, CZOVObject* parent,
                                                 CZOVObject*& childParent)
{
    auto* condition = new COnFractionDestroyed;
    return BuildCondition(condition, node, children, childContext, parent, childParent, [&](CMissionCondition&) {
        if (!RequiredNames(node, "targets", kNamesAsWritten,
                           [&](const std::string& name) { condition->AddTarget(name); }))
            return false;
        condition->SetThreshold(OptionalNumber(node, "percentageDestroyed", 100.0f) * 0.01f);
        if (const CVrmlField* destroyer = OptionalField(node, "destroyer", kVrmlFieldString))
            condition->SetDestroyer(destroyer->GetString());
        return true;
    });
}
