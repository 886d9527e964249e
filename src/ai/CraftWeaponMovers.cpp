#include "ai/CraftWeaponMovers.h"

#include <string>

#include "ai/AISupport.h"
#include "ai/Brain.h"
#include "ai/ConeBasedWeaponFirer.h"
#include "ai/SecondaryTriggerMover.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "craft/Craft.h"

namespace {

// The property's value, removed from the craft; false (nothing removed)
// when the craft has no such property.
bool TakeProperty(CCraft& craft, const std::string& name, CValue& value)
{
    const CValue& stored = craft.GetProperty(name);
    if (stored.IsInvalid()) return false;
    value = stored;
    craft.RemoveProperty(name);
    return true;
}

// A weapon number names its group counting from 1 in its low byte; 0 stays 0.
uint8_t WeaponGroupOf(const CValue& value)
{
    const uint8_t number = static_cast<uint8_t>(value.AsULong() & 0xFFu);
    return number ? static_cast<uint8_t>(number - 1) : 0;
}

// Comma-separated floats.
CValueList SplitNumbers(const CValue& value)
{
    CValueList fields;
    fields.Split(value.ToString(), ',', 0, 0);
    return fields;
}

CVector3 VectorOf(const CValueList& fields)
{
    return CVector3(fields.GetAt(0).AsFloat(), fields.GetAt(1).AsFloat(), fields.GetAt(2).AsFloat());
}

CConeBasedWeaponFirer* MakeConeFirer(CCraft& craft, const std::string& index, const CValue& weapon)
{
    auto* firer = new CConeBasedWeaponFirer();
    firer->SetWeaponGroup(WeaponGroupOf(weapon));
    CValue value;
    if (TakeProperty(craft, "weaponconeaxis" + index, value)) {
        const CVector3 axis = VectorOf(SplitNumbers(value));
        firer->SetConeAxis(axis.LengthSquared() <= 0.000001f ? CVector3(0.0f, 1.0f, 0.0f) : CVector3::Normalize(axis));
    }
    if (TakeProperty(craft, "weaponconemindistance" + index, value)) {
        const float d = value.AsFloat();
        firer->SetMinDistanceSquared(d * d);
    }
    if (TakeProperty(craft, "weaponconemaxdistance" + index, value)) {
        const float d = value.AsFloat();
        firer->SetMaxDistanceSquared(d * d);
    }
    if (TakeProperty(craft, "weaponconeangle" + index, value)) {
        const float degrees = value.AsFloat();
        firer->SetConeCosine(degrees < 180.0f ? FastCos(aimath::kRadiansPerDegree * degrees) : -1.0f);
    }
    if (TakeProperty(craft, "weaponconeoffset" + index, value)) {
        const CValueList fields = SplitNumbers(value);
        if (fields.GetCount() == 3) firer->SetWeaponOffset(VectorOf(fields));
        if (TakeProperty(craft, "weaponconedistanceisoffsetrelative" + index, value))
            firer->SetDistanceFromOffset(value.AsBool());
    }
    return firer;
}

struct SRuleWord {
    const char* word;
    uint8_t flag;
};
constexpr SRuleWord kRuleWords[] = {
    {"ground", CSecondaryTriggerMover::kRuleGround},       {"air", CSecondaryTriggerMover::kRuleAir},
    {"small", CSecondaryTriggerMover::kRuleSmall},         {"large", CSecondaryTriggerMover::kRuleLarge},
    {"hitpoints", CSecondaryTriggerMover::kRuleHitPoints}, {"continuous", CSecondaryTriggerMover::kRuleContinuous},
    {"test", CSecondaryTriggerMover::kRuleTest},           {"lowhealth", CSecondaryTriggerMover::kRuleLowHealth},
};

// Rules are "word" or "word:value", separated by bars; unknown words are
// ignored. Only the hit-point and health rules use their value.
void AddRules(CSecondaryTriggerMover& trigger, const std::string& text)
{
    CValueList rules;
    rules.Split(text, '|', 0, 0);
    for (uint32_t i = 0; i < rules.GetCount(); ++i) {
        CValueList parts;
        parts.SplitPair(rules.GetAt(i).ToString(), ':');
        std::string word = parts.GetAt(0).ToString();
        NormalizeKey(word);
        const float value = parts.GetCount() > 1 ? parts.GetAt(1).AsFloat() : 0.0f;
        for (const SRuleWord& rule : kRuleWords)
            if (word == rule.word) trigger.AddRule(rule.flag, value);
    }
}

}  // namespace

void AddCraftWeaponMovers(CBrain& brain, CCraft& craft)
{
    CValue weapon;
    for (uint32_t n = 0; TakeProperty(craft, "coneweapon" + std::to_string(n), weapon); ++n)
        brain.AddMover(MakeConeFirer(craft, std::to_string(n), weapon));

    for (uint32_t n = 0; TakeProperty(craft, "secondaryweapon" + std::to_string(n), weapon); ++n) {
        auto* trigger = new CSecondaryTriggerMover();
        // A group the craft does not have leaves the default group.
        trigger->SetWeaponGroup(WeaponGroupOf(weapon), &craft);
        CValue rules;
        if (TakeProperty(craft, "secondaryweaponrules" + std::to_string(n), rules)) AddRules(*trigger, rules.ToString());
        brain.AddMover(trigger);
    }
}
