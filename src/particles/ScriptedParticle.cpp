#include "particles/ScriptedParticle.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/SGNode.h"
#include "particles/script/ParticleModel.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleModelScript.h"
#include "particles/script/ParticleParser.h"
#include "particles/script/ParticleSystemScript.h"
#include "storage/ResourceManager.h"

namespace {
const char kHoldScriptName[] = "holdscript";
const char kScriptName[] = "script";
const char kAutoplayName[] = "autoplay";
const char kCountName[] = "count";

template <void (CScriptedParticle::*Method)()>
int32_t Dispatch(CImplementsDispatchMethods* target, const CValueList&)
{
    if (auto* particle = dynamic_cast<CScriptedParticle*>(target)) (particle->*Method)();
    return 0;
}

struct SMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SMethod kMethods[] = {
    {"Play", &Dispatch<&CScriptedParticle::Play>},
    {"Stop", &Dispatch<&CScriptedParticle::Stop>},
    {"Reset", &Dispatch<&CScriptedParticle::Reset>},
};

bool IsNumber(const CValue& value)
{
    switch (value.GetType()) {
    case kValueShort:
    case kValueUShort:
    case kValueLong:
    case kValueULong:
    case kValueFloat: return true;
    default: return false;
    }
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string FormatVector(const char* format, const SParticleVector& v)
{
    char text[200];
    std::snprintf(text, sizeof(text), format, double(v.v[0]), double(v.v[1]), double(v.v[2]), double(v.v[3]));
    return text;
}
}  // namespace

CScriptedParticle::CScriptedParticle()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CScriptedParticle::~CScriptedParticle()
{
    mRecorded.clear();
    if (mpModel) DestroyParticleModel(mpModel);
    mpModel = nullptr;
    Give(mpScript);
    Give(mpHoldScript);
}

void CScriptedParticle::Give(CParticleSystemScript*& script)
{
    if (!script) return;
    CResource* resource = script;
    if (CResourceManager* manager = ParticleResourceManager()) manager->ReleaseResource(resource);
    script = nullptr;
}

void CScriptedParticle::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kHoldScriptName, kScriptName, kAutoplayName, kCountName}) names.insert(name);
    if (const CParticleModelScript* script = mpModel ? mpModel->GetScript() : nullptr)
        for (size_t i = 0; i < script->mSingleNames.size(); ++i)
            if (script->mSingleIsProperty[i]) names.insert(Lower(script->mSingleNames[i]));
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CScriptedParticle::GetBuiltinPropertyNames() { return msBuiltinNames; }

int32_t CScriptedParticle::RegisterDispatchMethods()
{
    for (const SMethod& method : kMethods) RegisterMethod(method.name, method.handler);
    return CParticleSystem::RegisterDispatchMethods();
}

int32_t CScriptedParticle::UnregisterDispatchMethods()
{
    for (const SMethod& method : kMethods) UnregisterMethod(method.name);
    return CParticleSystem::UnregisterDispatchMethods();
}

void CScriptedParticle::Play()
{
    if (mpModel) mpModel->Play();
}

void CScriptedParticle::Stop()
{
    if (mpModel) mpModel->Stop();
}

void CScriptedParticle::Reset()
{
    if (mpModel) mpModel->Reset();
}

CParticleSystemScript* CScriptedParticle::LoadSystem(const std::string& name)
{
    CResourceManager* manager = ParticleResourceManager();
    if (!manager) return nullptr;
    CResource* resource = nullptr;
    if (manager->GetResource(name, resource, nullptr, nullptr) != 0 || !resource) return nullptr;
    auto* system = dynamic_cast<CParticleSystemScript*>(resource);
    if (!system || !system->mpModel) {
        manager->ReleaseResource(resource);
        return nullptr;
    }
    return system;
}

int32_t CScriptedParticle::PropertySingle(const std::string& name) const
{
    const CParticleModelScript* script = mpModel ? mpModel->GetScript() : nullptr;
    if (!script) return -1;
    const int32_t index = script->FindSingle(name);
    if (index < 0 || static_cast<size_t>(index) >= script->mSingleIsProperty.size()) return -1;
    if (!script->mSingleIsProperty[static_cast<size_t>(index)]) return -1;
    return static_cast<size_t>(index) < mpModel->GetSingles().size() ? index : -1;
}

uint8_t CScriptedParticle::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kHoldScriptName) {
        value.SetString(mstrHoldScript);
    } else if (name == kScriptName) {
        value.SetString(mstrScript);
    } else if (name == kAutoplayName) {
        value.SetBool((mulFlags & kAutoplay) != 0);
    } else if (name == kCountName) {
        if (!mpModel || !mpModel->GetSystem()) return kPropertyRefused;
        value.SetULong(mpModel->GetSystem()->mulCount);
    } else if (const int32_t single = PropertySingle(name); single >= 0) {
        value.SetString(FormatVector("{ %.4f, %.4f, %.4f, %.4f }", mpModel->GetSingles()[size_t(single)]));
    } else {
        const uint8_t result = CParticleSystem::GetBuiltinProperty(name, value);
        // While recording, a name nobody knows yet reads as true.
        if (result == kPropertyPassOn && !mpModel && (mulFlags & kRecordUnknown)) {
            value.SetBool(true);
            return kPropertyHandled;
        }
        return result;
    }
    return kPropertyHandled;
}

uint8_t CScriptedParticle::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kHoldScriptName) {
        mstrHoldScript = value.AsString();
        CParticleSystemScript* system = LoadSystem(mstrHoldScript);
        if (!system) return kPropertyRefused;
        Give(mpHoldScript);
        mpHoldScript = system;
        return kPropertyHandled;
    }
    if (name == kScriptName) {
        mstrScript = value.AsString();
        CParticleSystemScript* system = LoadSystem(mstrScript);
        if (!system) return kPropertyRefused;
        if (!mpModel) mpModel = CreateParticleModel(CParticleModelSTD::kClassID);
        if (mpModel) mpModel->SetSystem(system);
        Give(mpScript);
        mpScript = system;
        if (!mpModel) return kPropertyHandled;
        if (mulFlags & kNodesAttached) Rebuild();
        std::vector<SRecorded> recorded;
        recorded.swap(mRecorded);
        for (const SRecorded& entry : recorded) SetBuiltinProperty(entry.name, entry.value);
        if (mulFlags & kAutoplay) mpModel->Play();
        return kPropertyHandled;
    }
    if (name == kAutoplayName) {
        const bool on = value.AsBool();
        mulFlags = on ? (mulFlags | kAutoplay) : (mulFlags & ~kAutoplay);
        // Turning it off leaves a playing effect playing.
        if (mpModel && on) mpModel->Play();
        return kPropertyHandled;
    }
    if (name == kCountName) {
        CParticleSystemScript* system = mpModel ? mpModel->GetSystem() : nullptr;
        if (!system) return kPropertyRefused;
        const uint32_t count = value.AsULong();
        if (!CParticleSystemScriptGenerator::CountFits(*system, count)) return kPropertyRefused;
        // Every other model of the script makes its storage again at its
        // next run; this one at once.
        system->mulCount = count;
        mpModel->RefreshStorage();
        return kPropertyHandled;
    }
    if (const int32_t single = PropertySingle(name); single >= 0) {
        SParticleVector vector = mpModel->GetSingles()[size_t(single)];
        if (IsNumber(value)) {
            const float f = value.AsFloat();
            for (float& c : vector.v) c = f;
        } else {
            CParticleParser parser;
            const std::string text = value.AsString();
            const char* pos = text.c_str();
            parser.ParseVector(pos, vector.v);
        }
        // A value that is not a finite number is not given to the model.
        for (float c : vector.v)
            if (!std::isfinite(c)) return kPropertyHandled;
        mpModel->GetSingles()[size_t(single)] = vector;
        return kPropertyHandled;
    }
    if (!mpModel && (mulFlags & kRecordUnknown)) {
        mRecorded.push_back(SRecorded{name, value});
        return kPropertyHandled;
    }
    return CParticleSystem::SetBuiltinProperty(name, value);
}

void CScriptedParticle::GetBuiltinProperties(CPropertyMap& properties)
{
    CParticleSystem::GetBuiltinProperties(properties);
    properties[kHoldScriptName] = CValue(mstrHoldScript);
    properties[kScriptName] = CValue(mstrScript);
    properties[kAutoplayName] = CValue((mulFlags & kAutoplay) != 0);
    const CParticleModelScript* script = mpModel ? mpModel->GetScript() : nullptr;
    if (!script) return;
    for (size_t i = 0; i < script->mSingleNames.size() && i < mpModel->GetSingles().size(); ++i)
        if (script->mSingleIsProperty[i])
            properties[Lower(script->mSingleNames[i])] =
                CValue(FormatVector("( %.6f, %.6f, %.6f, %.6f )", mpModel->GetSingles()[i]));
}

void CScriptedParticle::SetTransparency(uint32_t opacity, uint8_t flag, bool recursive)
{
    CParticleSystem::SetTransparency(opacity, flag, recursive);
    if (mpModel && mpModel->GetNode() && mpModel->GetSystem() && (mpModel->GetSystem()->mulFlags & kSystemTop))
        mpModel->GetNode()->SetAlpha(static_cast<uint8_t>(opacity > 255 ? 255 : opacity), flag, recursive);
}

bool CScriptedParticle::Update(float frameMs)
{
    if (IsHidden() || frameMs == 0.0f || !IsEnabled() || !mpModel) return true;
    const float seconds = frameMs * 0.001f;
    CSGNode* node = GetNode();
    CParticleSystemScript* system = mpModel->GetSystem();
    if (node) {
        const float* position = GetNodeWorldPosition(node);
        const bool top = system && (system->mulFlags & kSystemTop);
        if (top && mpModel->GetNode())
            mpModel->GetNode()->SetBoundingSphere(position[0], position[1], position[2], system->mfRadius);
        if (top) {
            // Under the world root the particles live in world space.
            const CVector3 normal = GetNodeWorldOrientation(node)->GetRow(1);
            const float n[3] = {normal.x, normal.y, normal.z};
            mpModel->SetEmitter(position, n);
        } else {
            // Under the object's own node its transform places them: a world
            // position here would count the object's place twice.
            const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
            mpModel->SetEmitter(origin, up);
        }
    }
    return mpModel->Update(seconds);
}

void CScriptedParticle::PrepareView(const CPanelDrawEvent& event)
{
    if (event.phase == kPanelDrawBefore && mpModel) mpModel->BuildViewGeometry(event.view, event.panel);
}

void CScriptedParticle::AttachModel(CParticleModel* model)
{
    CSGNode* node = model->GetNode();
    if (!node) return;
    if (CSGNode* parent = node->GetParent()) parent->RemoveChild(node);
    CParticleSystemScript* system = model->GetSystem();
    const bool top = system && (system->mulFlags & kSystemTop);
    CSGNode* parent = nullptr;
    if (top) {
        if (CAbs3DEngine* engine = ParticleEngine()) parent = engine->GetWorldRootNode();
    } else {
        parent = GetNode();
    }
    if (parent) parent->AddChild(node);
    node->SetBoundingSphere(0.0f, 0.0f, 0.0f, system ? system->mfRadius : 0.0f);
}

void CScriptedParticle::Rebuild()
{
    mulFlags |= kNodesAttached;
    if (!mpModel) return;
    for (CParticleModel* model = mpModel; model; model = model->GetChild()) AttachModel(model);
    if (GetNode()) GetNode()->RecalcBound();
}
