#include "ai/filters/BrainFilter.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <new>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "god/AbsGameObjectDB.h"

namespace {

// The integer at the start of the text, saturated at the 32-bit bounds.
int32_t LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > (int64_t{1} << 31)) value = int64_t{1} << 31;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t WholeNumber(float number)
{
    if (!std::isfinite(number)) return 0;
    const double whole = std::trunc(static_cast<double>(number));
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(whole < kLow ? kLow : whole > kHigh ? kHigh : whole);
}

}  // namespace

std::string CBrainFilter::ReadBrainName(CVrmlNode& node, const std::string& objectName)
{
    std::string name = objectName;
    if (name.empty()) aifilter::ReadString(node, "name", name);
    NormalizeKey(name, 0);
    return name;
}

CGameObject* CBrainFilter::ParentObject(CZOVObject* context, CZOVObject* parent)
{
    if (parent) return aifilter::ParentAs<CGameObject>(parent);
    return dynamic_cast<CGameObject*>(context);
}

std::string CBrainFilter::ReadWeaponNumber(CVrmlNode& node)
{
    int32_t number = 0;
    if (const CVrmlField* field = aifilter::FindField(node, "weaponnumber")) {
        if (field->GetKind() == kVrmlFieldNumber)
            number = WholeNumber(field->GetFloat());
        else
            number = LeadingInteger(field->GetString());
    }
    std::string text;
    UnsignedToString(text, static_cast<uint32_t>(number));
    return text;
}

void CBrainFilter::ReadFiringRange(CVrmlNode& node, CBrain& brain)
{
    float range = 0.0f;
    if (!aifilter::ReadFloat(node, "firingRange", range)) return;
    brain.GetBrainState().mFiringRange = range;
    brain.GetBrainState().mFiringRangeSquared = range * range;
}

int32_t CBrainFilter::HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                                 CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children,
                                 CZOVObject*& childContext, CZOVObject* parent, CZOVObject*& childParent)
{
    childContext = nullptr;
    childParent = nullptr;
    const std::string name = ReadBrainName(node, objectName);
    if (name.empty()) return 1;
    const bool hasThinkers = aifilter::FindField(node, "thinkers") != nullptr;
    if (!hasThinkers && aifilter::HasNodes(node, "transitions")) return kTransitionsWithoutThinkers;
    // Nothing could own a brain without the database.
    if (!database) return 1;

    auto* brain = new (std::nothrow) CBrain();
    if (!brain) return 100;
    brain->SetName(name);

    ReadFiringRange(node, *brain);
    std::string group;
    const std::string number = ReadWeaponNumber(node);
    if (!aifilter::ReadString(node, "weapongroup", group)) {
        brain->SetWeaponGroupText("TOP|0");
    } else if (group.compare(0, 2, "..") == 0) {
        // A brain stands at the top: there is nothing to climb from.
        Log(kLogWarning, "Brain %s has the relative weapon group %s; the topmost craft's is used.", name.c_str(),
            group.c_str());
        brain->SetWeaponGroupText("TOP|" + number);
    } else if (group == "THIS") {
        brain->SetWeaponGroupText("THIS|" + number);
    } else {
        brain->SetWeaponGroupText("TOP|" + number);
    }

    // A brain the database refuses could hold nothing of the file.
    if (database->AddObject(brain, ParentObject(context, parent)) != 0) {
        delete brain;
        return 1;
    }
    CAITask* task = FindNamedObject<CAITask>("AITask");
    if (!task || task->AddBrain(brain) != 0) Log(kLogDebug, "Unable to add brain %s to AI task.", name.c_str());

    aifilter::AppendNodes(node, "metaBehaviors", children);
    aifilter::AppendNodes(node, "behaviors", children);
    aifilter::AppendNodes(node, "thinkers", children);
    aifilter::AppendNodes(node, "transitions", children);
    aifilter::AppendNodes(node, "movers", children);
    childParent = brain;
    return 0;
}
