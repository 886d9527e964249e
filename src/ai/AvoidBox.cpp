#include "ai/AvoidBox.h"

#include "ai/AISupport.h"
#include "ai/AITask.h"

namespace {
const char kWaterAvoid[] = "wateravoid";
const char kAirAvoid[] = "airavoid";

const struct {
    const char* name;
    uint8_t bit;
} kFaceKeys[] = {
    {"avoidbottom", CAvoidBox::kFaceBottom}, {"avoidtop", CAvoidBox::kFaceTop},
    {"avoidleft", CAvoidBox::kFaceLeft},     {"avoidright", CAvoidBox::kFaceRight},
    {"avoidfront", CAvoidBox::kFaceFront},   {"avoidback", CAvoidBox::kFaceBack},
};

// The face bit of the key; 0 for other keys.
uint8_t FaceBit(const std::string& name)
{
    for (const auto& key : kFaceKeys)
        if (name == key.name) return key.bit;
    return 0;
}
}  // namespace

CAvoidBox::CAvoidBox()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kWaterAvoid);
        msBuiltinNames.insert(kAirAvoid);
        for (const auto& key : kFaceKeys) msBuiltinNames.insert(key.name);
        CProceduralBox::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

void CAvoidBox::OnAddedToDatabase()
{
    CProceduralBox::OnAddedToDatabase();
    if (CAITask* task = FindAITask()) task->AddAvoidBox(this);
}

void CAvoidBox::OnRemovedFromDatabase()
{
    CProceduralBox::OnRemovedFromDatabase();
    if (CAITask* task = FindAITask()) task->RemoveAvoidBox(this);
}

CPropertyNameSet& CAvoidBox::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CAvoidBox::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kWaterAvoid) value.SetBool(mbWaterAvoid);
    else if (name == kAirAvoid) value.SetBool(mbAirAvoid);
    else if (const uint8_t bit = FaceBit(name)) value.SetBool((mFaceFlags & bit) != 0);
    else return CProceduralBox::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CAvoidBox::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kWaterAvoid) mbWaterAvoid = value.AsBool();
    else if (name == kAirAvoid) mbAirAvoid = value.AsBool();
    else if (const uint8_t bit = FaceBit(name))
        mFaceFlags = value.AsBool() ? (mFaceFlags | bit) : (mFaceFlags & ~bit);
    else return CProceduralBox::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CAvoidBox::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kWaterAvoid] = CValue(mbWaterAvoid);
    properties[kAirAvoid] = CValue(mbAirAvoid);
    for (const auto& key : kFaceKeys) properties[key.name] = CValue((mFaceFlags & key.bit) != 0);
    CProceduralBox::GetBuiltinProperties(properties);
}

int32_t CAvoidBox::LoadDefaultModel()
{
    GiveBareNode();
    return GetNode() ? 0 : 1;
}
