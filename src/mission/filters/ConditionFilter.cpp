#include "mission/filters/ConditionFilter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "gameflow/MissionPlayerInfo.h"
#include "core/Utilities.h"
#include "mission/AbsMissionMgr.h"
#include "mission/MissionCondition.h"
#include "platform/host/ShownText.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace {

const char* KindName(uint8_t kind)
{
    switch (kind) {
    case kVrmlFieldBool: return "TRUE or FALSE";
    case kVrmlFieldNumber: return "number";
    case kVrmlFieldNode: return "node";
    default: return "string";
    }
}

bool IsOfKind(const CVrmlField& field, uint8_t kind)
{
    if (field.GetKind() != kind) return false;
    return kind == kVrmlFieldString ? !field.GetStrings().empty() : field.GetValueCount() != 0;
}

// The field found under the name when present and of the kind; otherwise
// null, with a line at the level when the field is there (or, required, when
// it is missing).
const CVrmlField* FieldOfKind(const CVrmlFilter& filter, const CVrmlField* field, const char* name, uint8_t kind,
                              bool required)
{
    if (field && IsOfKind(*field, kind)) return field;
    if (!field && !required) return nullptr;
    std::string keyword;
    filter.GetKeyword(keyword);
    if (required)
        Log(kLogError, "Mission node %s: field \"%s\" is %s (%s expected); node skipped.",
            host::CShownText(keyword).c_str(), host::CShownText(name).c_str(), field ? "of another kind" : "missing",
            KindName(kind));
    else
        Log(kLogWarning, "Mission node %s: field \"%s\" holds no %s; taken as absent.",
            host::CShownText(keyword).c_str(), host::CShownText(name).c_str(), KindName(kind));
    return nullptr;
}

const CVrmlField* FindFieldOfKind(const CVrmlFilter& filter, CVrmlNode& node, const char* name, uint8_t kind,
                                  bool required)
{
    return FieldOfKind(filter, node.FindField(name), name, kind, required);
}

// The common fields in the order they are read (and reported).
enum ECommonField : size_t { kName, kEnabled, kDelay, kRepeats, kValidity, kInterval, kPercentage, kCommonFields };
constexpr std::string_view kCommonNames[kCommonFields] = {
    "name", "enabled", "delay", "repeats", "numplayervalidity", "executeinterval", "executepercentage",
};

}  // namespace

// --- CConditionFilter ---

uint32_t CConditionFilter::ToUnsigned(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return 4294967295u;
    return static_cast<uint32_t>(std::trunc(value));
}

const CVrmlField* CConditionFilter::OptionalField(CVrmlNode& node, const char* name, uint8_t kind) const
{
    return FindFieldOfKind(*this, node, name, kind, false);
}

const CVrmlField* CConditionFilter::RequiredField(CVrmlNode& node, const char* name, uint8_t kind) const
{
    return FindFieldOfKind(*this, node, name, kind, true);
}

float CConditionFilter::OptionalNumber(CVrmlNode& node, const char* name, float absent) const
{
    const CVrmlField* field = OptionalField(node, name, kVrmlFieldNumber);
    return field ? field->GetFloat() : absent;
}

uint32_t CConditionFilter::GetPlayerCount()
{
    const auto* info = FindNamedObject<CMissionPlayerInfo>("MissionPlayerInfo");
    return info ? info->GetNumPlayers() : 1;
}

void CConditionFilter::AppendNodes(const CVrmlField& field, std::vector<CVrmlNode*>& children)
{
    // Room for the whole list at once, still growing geometrically.
    const size_t needed = children.size() + field.GetValueCount();
    if (needed > children.capacity()) children.reserve(std::max(needed, 2 * children.capacity()));
    for (size_t i = 0; i < field.GetValueCount(); ++i)
        if (CVrmlNode* nested = field.GetNode(i)) children.push_back(nested);
}

void CConditionFilter::ReadCommonFields(CMissionCondition& condition, CVrmlNode& node) const
{
    // One walk over the node's fields finds them all (a node holds a name
    // once); each is then checked in the order of the table.
    const CVrmlField* found[kCommonFields] = {};
    for (const auto& [fieldName, field] : node.GetFields()) {
        for (size_t i = 0; i < kCommonFields; ++i) {
            if (fieldName == kCommonNames[i]) {
                found[i] = &field;
                break;
            }
        }
    }
    const auto common = [&](ECommonField which, uint8_t kind) {
        return FieldOfKind(*this, found[which], kCommonNames[which].data(), kind, false);
    };
    if (const CVrmlField* field = common(kName, kVrmlFieldString)) {
        const std::string name = NormalizedKey(field->GetString());
        if (!name.empty()) condition.SetName(name);
    }
    if (const CVrmlField* field = common(kEnabled, kVrmlFieldBool); field && !field->GetBool()) condition.Disable();
    const CVrmlField* delay = common(kDelay, kVrmlFieldNumber);
    condition.SetDelay(delay ? delay->GetFloat() : 0.0f);
    if (const CVrmlField* field = common(kRepeats, kVrmlFieldNumber))
        condition.SetRepeats(static_cast<uint8_t>(ToUnsigned(field->GetFloat()) & 0xFF));
    if (const CVrmlField* field = common(kValidity, kVrmlFieldNumber)) {
        const uint32_t validity = ToUnsigned(field->GetFloat());
        if (validity <= 2) condition.SetNumPlayerValidity(static_cast<uint8_t>(validity));
    }
    if (const CVrmlField* field = common(kInterval, kVrmlFieldNumber))
        condition.SetExecuteInterval(ToUnsigned(field->GetFloat()));
    if (const CVrmlField* field = common(kPercentage, kVrmlFieldNumber)) {
        const float percentage = std::fmin(std::fmax(field->GetFloat(), 0.0f), 100.0f);
        condition.SetExecutePercentage(static_cast<uint8_t>(ToUnsigned(percentage)));
    }
}

int32_t CConditionFilter::RegisterCondition(CMissionCondition* condition, CZOVObject* parent) const
{
    CAbsMissionMgr* manager = FindMissionMgr();
    if (!manager) {
        std::string keyword;
        GetKeyword(keyword);
        Log(kLogError, "Mission node %s: no mission manager to register its condition with; node skipped.",
            host::CShownText(keyword).c_str());
        return 1;
    }
    if (auto* owner = dynamic_cast<CMissionMgrObject*>(parent)) {
        condition->SetName(owner->GetName() + "\\" + condition->GetName());
        // A parent that refuses it (a simple condition) leaves it registered
        // and never activated.
        if (manager->AddCondition(condition) == 0) owner->AddChildCondition(condition);
        return 0;
    }
    manager->ActivateCondition(condition, 1);
    return 0;
}

void CConditionFilter::ReadActions(CVrmlNode& node, std::vector<CVrmlNode*>& children) const
{
    if (const CVrmlField* field = OptionalField(node, "actions", kVrmlFieldNode)) AppendNodes(*field, children);
}

// --- CActionFilter ---

CMissionCondition* CActionFilter::GetParentCondition(CZOVObject* parent)
{
    return dynamic_cast<CMissionCondition*>(parent);
}

CMissionCondition* CActionFilter::RequireParentCondition(CZOVObject* parent) const
{
    CMissionCondition* condition = GetParentCondition(parent);
    if (!condition) {
        std::string keyword;
        GetKeyword(keyword);
        Log(kLogError, "Mission node %s: an action outside a condition's actions; node skipped.",
            host::CShownText(keyword).c_str());
    }
    return condition;
}

const CVrmlField* CActionFilter::RequiredField(CVrmlNode& node, const char* name, uint8_t kind) const
{
    return FindFieldOfKind(*this, node, name, kind, true);
}

const CVrmlField* CActionFilter::OptionalField(CVrmlNode& node, const char* name, uint8_t kind) const
{
    return FindFieldOfKind(*this, node, name, kind, false);
}

bool CActionFilter::RequiredString(CVrmlNode& node, const char* name, std::string& out) const
{
    const CVrmlField* field = RequiredField(node, name, kVrmlFieldString);
    if (!field) return false;
    out = field->GetString();
    return true;
}
