#include "engine3d/Scenegraph.h"

#include "core/Factory.h"
#include "engine3d/Abs3DEngine.h"
#include "god/AbsGameObjectDB.h"

namespace {
const char* const kFlagNames[] = {"overlay", "terrain", "water"};
} // namespace

CScenegraph::CScenegraph() = default;

CScenegraph::~CScenegraph() { LeaveEngine(); }

void CScenegraph::LeaveEngine() {
    CAbs3DEngine* engine = mpEngine;
    mpEngine = nullptr;
    if (engine) engine->RemoveScenegraph(this);
}

void CScenegraph::Cleanup() {
    LeaveEngine();
    CSGGameObject::Cleanup();
}

bool* CScenegraph::FindFlag(const std::string& name) {
    if (name == "overlay") return &mbOverlay;
    if (name == "terrain") return &mbTerrain;
    if (name == "water") return &mbWater;
    return nullptr;
}

uint8_t CScenegraph::GetBuiltinProperty(const std::string& name, CValue& value) {
    if (bool* flag = FindFlag(name)) {
        value.SetBool(*flag);
        return kPropertyHandled;
    }
    return CSGGameObject::GetBuiltinProperty(name, value);
}

uint8_t CScenegraph::SetBuiltinProperty(const std::string& name, const CValue& value) {
    if (bool* flag = FindFlag(name)) {
        *flag = value.AsBool();
        return kPropertyHandled;
    }
    return CSGGameObject::SetBuiltinProperty(name, value);
}

uint8_t CScenegraph::AddBuiltinProperty(const std::string& name, const CValue& value) {
    // A stored property of the same name would hide the built-in flag.
    if (FindFlag(name)) return kPropertyRefused;
    return CSGGameObject::AddBuiltinProperty(name, value);
}

void CScenegraph::GetPropertyNames(CPropertyNameSet& names) {
    for (const char* name : kFlagNames) names.insert(name);
    CSGGameObject::GetPropertyNames(names);
}

void CScenegraph::GetBuiltinProperties(CPropertyMap& properties) {
    properties["overlay"] = CValue(mbOverlay);
    properties["terrain"] = CValue(mbTerrain);
    properties["water"] = CValue(mbWater);
    CSGGameObject::GetBuiltinProperties(properties);
}
