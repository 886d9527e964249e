#include "hud/StateIcon.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/WorldNode.h"
#include "hud/AbsGauge.h"

namespace {

constexpr const char* kIconBlinkTime = "blinktime";
constexpr const char* kIconBlinkState = "blinkstate";
constexpr const char* kIconDeferredLoading = "deferredloading";
constexpr const char* kIconDepth = "depth";
constexpr const char* kIconCurrentState = "CurrentState";
constexpr const char* kIconNoState = "none";
constexpr const char* kIconStatePrefix = "state";
constexpr const char* kShowStates = "ShowStates";

int32_t ShowStatesMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    auto* icon = dynamic_cast<CStateIcon*>(object);
    return icon ? icon->ShowStates() : 1;
}

void SetModelHidden(CWorldNode* model, bool hidden)
{
    if (model) model->SetHiddenFlag(hidden);
}

} // namespace

CStateIcon::CStateIcon()
{
    AddProperty(kIconCurrentState, CValue(kIconNoState));
    if (msBuiltinNames.empty()) {
        for (const char* name : {kIconBlinkTime, kIconBlinkState, kIconDeferredLoading}) msBuiltinNames.insert(name);
        CScreenWidget::AddBuiltinPropertyNames(msBuiltinNames);
    }
    if (CClassManager* manager = GetClassManager()) {
        if (auto* node = dynamic_cast<CWorldNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
            SetNode(node);
    }
}

CStateIcon::~CStateIcon() { ReleaseStates(); }

void CStateIcon::ReleaseStates()
{
    for (StateEntry& entry : mStates) ReleaseNodeReference(entry.pModel);
    mStates.clear();
    mCurrent = kNoState;
    mBlink = kNoState;
}

void CStateIcon::Cleanup()
{
    ReleaseStates();
    SetProperty(kIconCurrentState, CValue(kIconNoState));
    CScreenWidget::Cleanup();
}

int32_t CStateIcon::RegisterDispatchMethods()
{
    RegisterMethod(kShowStates, &ShowStatesMethod);
    return CScreenWidget::RegisterDispatchMethods();
}

int32_t CStateIcon::UnregisterDispatchMethods()
{
    UnregisterMethod(kShowStates);
    return CScreenWidget::UnregisterDispatchMethods();
}

void CStateIcon::OnPropertyChanged(const std::string& name, const CValue& value)
{
    if (name != NormalizedKey(kIconCurrentState)) return;
    const size_t index = FindIndex(NormalizedKey(value.ToString()));
    if (index != kNoState) SetState(static_cast<uint32_t>(index));
}

// --- Properties ---

uint8_t CStateIcon::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kIconBlinkTime) value.SetFloat(mfBlinkTime);
    else if (name == kIconBlinkState) {
        if (const StateEntry* blink = GetBlinkState()) value.SetString(blink->name);
        else value.Clear();
    } else if (name == kIconDeferredLoading) value.SetBool(mbDeferredLoading != 0);
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CStateIcon::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kIconBlinkTime || name == kIconDepth) {
        float number = 0.0f;
        if (!CAbsGauge::ReadFiniteFloat(value, number)) return kPropertyRefused;
        if (name == kIconDepth) {
            SetDepth(number);
            return kPropertyHandled;
        }
        mfBlinkTime = number;
        if (number <= 0.0f && mCurrent < mStates.size()) {
            // A stopped blink leaves the current model alone on show.
            SetModelHidden(mStates[mCurrent].pModel, false);
            if (mBlink != mCurrent) SetModelHidden(ModelAt(mBlink), true);
            mbBlinkPhase = 1;
            mfBlinkTimer = 0.0f;
        }
    } else if (name == kIconBlinkState) {
        SetModelHidden(ModelAt(mBlink), true);
        mstrBlinkState = NormalizedKey(value.ToString());
        mBlink = FindIndex(mstrBlinkState);
        if (mBlink != kNoState && !mStates[mBlink].pModel)
            mStates[mBlink].pModel = LoadStateModel(mStates[mBlink].modelID, false);
    } else if (name == kIconDeferredLoading) {
        mbDeferredLoading = value.AsBool() ? 1 : 0;
    } else {
        return CScreenWidget::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CStateIcon::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kIconBlinkTime] = CValue(mfBlinkTime);
    properties[kIconBlinkState] = CValue(mstrBlinkState);
    properties[kIconDeferredLoading] = CValue(mbDeferredLoading != 0);
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CStateIcon::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Widget operations ---

int32_t CStateIcon::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    if (auto* node = dynamic_cast<CWorldNode*>(GetNode())) node->SetLocalPosition(x, y, GetDepth());
    return 0;
}

void CStateIcon::SetDepth(float depth)
{
    CScreenWidget::SetDepth(depth);
    auto* node = dynamic_cast<CWorldNode*>(GetNode());
    if (!node) return;
    const float* p = node->GetLocalPosition();
    node->SetLocalPosition(p[0], p[1], depth);
}

CWorldNode* CStateIcon::LoadStateModel(const std::string& modelID, bool hidden)
{
    CWorldNode* model = LoadModelNode(modelID);
    if (!model) return nullptr;
    model->AddRef();
    SetModelHidden(model, hidden);
    if (CSGNode* node = GetNode()) node->AddChild(model);
    return model;
}

void CStateIcon::ApplyProperties()
{
    const std::string current = NormalizedKey(GetProperty(kIconCurrentState).ToString());
    for (uint32_t i = 1;; ++i) {
        const std::string key = kIconStatePrefix + std::to_string(i);
        const std::string text = GetProperty(key).ToString();
        if (text.empty()) break;
        CValueList parts;
        parts.Split(text, ',', 0, 0);
        if (parts.GetCount() < 2) break;
        const std::string modelID = parts.GetAt(0).ToString();
        const std::string written = parts.GetAt(1).ToString();
        const std::string name = NormalizedKey(written);
        if (mbDeferredLoading && written != current && written != mstrBlinkState) {
            mStates.push_back(StateEntry{nullptr, name, modelID});
            RemoveProperty(key);
            continue;
        }
        CWorldNode* model = LoadStateModel(modelID, name != current);
        if (!model) break;
        mStates.push_back(StateEntry{model, name, std::string()});
        RemoveProperty(key);
    }
    mBlink = FindIndex(mstrBlinkState);
    mCurrent = FindIndex(current);
    SetDepth(GetDepth());
}

// --- The icon's operations ---

size_t CStateIcon::FindIndex(const std::string& normalName) const
{
    for (size_t i = 0; i < mStates.size(); ++i)
        if (mStates[i].name == normalName) return i;
    return kNoState;
}

CStateIcon::StateEntry* CStateIcon::FindState(const std::string& name)
{
    const size_t index = FindIndex(NormalizedKey(name));
    return index == kNoState ? nullptr : &mStates[index];
}

int32_t CStateIcon::SetStateByName(const std::string& name)
{
    const size_t index = FindIndex(NormalizedKey(name));
    return index == kNoState ? 1 : SetState(static_cast<uint32_t>(index));
}

int32_t CStateIcon::SetState(uint32_t index)
{
    if (index >= mStates.size()) return 1;
    CWorldNode* oldModel = ModelAt(mCurrent);
    mCurrent = index;
    for (StateEntry& entry : mStates) SetModelHidden(entry.pModel, true);
    StateEntry& entry = mStates[index];
    if (!entry.pModel) {
        entry.pModel = LoadStateModel(entry.modelID, true);
        if (!entry.pModel) return 1;
    }
    if (mbBlinkPhase) SetModelHidden(entry.pModel, false);
    else SetModelHidden(ModelAt(mBlink), false);
    if (const ChildSet* children = GetChildren()) {
        for (CGameObject* child : *children) {
            auto* object = dynamic_cast<CSGGameObject*>(child);
            if (!object || !object->GetNode()) continue;
            if (object->GetNode() == oldModel) child->SetHidden(true);
            else if (object->GetNode() == entry.pModel) child->SetHidden(false);
        }
    }
    return 0;
}

int32_t CStateIcon::ResizeStates(uint32_t count)
{
    if (count > kMaxStates) return 1;
    for (size_t i = count; i < mStates.size(); ++i) ReleaseNodeReference(mStates[i].pModel);
    mStates.resize(count);
    if (mCurrent >= count) mCurrent = kNoState;
    if (mBlink >= count) mBlink = kNoState;
    return 0;
}

int32_t CStateIcon::SetStateEntry(uint32_t index, const std::string& name, const std::string& modelID)
{
    if (index >= mStates.size()) return 1;
    StateEntry& entry = mStates[index];
    const StateEntry* current = GetCurrentState();
    const bool needed = (current && current->name == name) || mstrBlinkState == name;
    CWorldNode* model = nullptr;
    if (!mbDeferredLoading || needed) {
        model = LoadStateModel(modelID, true);
        if (!model) return 1;
    }
    ReleaseNodeReference(entry.pModel);
    entry = StateEntry{model, NormalizedKey(name), modelID};
    return 0;
}

int32_t CStateIcon::ShowStates()
{
    Log(kLogInfo, "Possible states for state icon %s:", GetName().c_str());
    for (const StateEntry& entry : mStates) Log(kLogInfo, "%s", entry.name.c_str());
    return 0;
}

void CStateIcon::Update(float, float gameMs)
{
    if (mfBlinkTime <= 0.0f || gameMs == 0.0f || !std::isfinite(gameMs) || IsHidden() || mCurrent >= mStates.size())
        return;
    mfBlinkTimer += 0.001f * gameMs;
    if (!(mfBlinkTimer >= mfBlinkTime)) return;
    mfBlinkTimer = 0.0f;
    CWorldNode* current = mStates[mCurrent].pModel;
    if (mCurrent == mBlink) {
        SetModelHidden(current, false);
    } else {
        SetModelHidden(current, mbBlinkPhase != 0);
        SetModelHidden(ModelAt(mBlink), mbBlinkPhase == 0);
    }
    mbBlinkPhase = mbBlinkPhase ? 0 : 1;
}
