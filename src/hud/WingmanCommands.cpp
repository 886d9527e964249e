#include "hud/WingmanCommands.h"

#include <cmath>
#include <numbers>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Matrix3.h"

namespace {

constexpr const char* kWingCancelTimeout = "canceltimeout";
constexpr const char* kWingCancelDirection = "canceldirection";
constexpr const char* kWingFadeDirection = "fadedirection";
constexpr const char* kWingButtonModel = "buttonmodel";
constexpr const char* kWingHighlightModel = "highlightmodel";
constexpr const char* kWingmanAcceptingInput = "AcceptingInput";

struct SWingmanButton {
    const char* method;
    PFNDispatchMethod handler;
};

template <uint8_t Direction>
int32_t WingmanPressMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (auto* widget = dynamic_cast<CWingmanCommands*>(object)) widget->Press(Direction);
    return 0;
}

constexpr SWingmanButton kWingmanButtons[] = {
    {"RightButtonPressed", &WingmanPressMethod<CWingmanCommands::kRight>},
    {"UpButtonPressed", &WingmanPressMethod<CWingmanCommands::kUp>},
    {"LeftButtonPressed", &WingmanPressMethod<CWingmanCommands::kLeft>},
    {"DownButtonPressed", &WingmanPressMethod<CWingmanCommands::kDown>},
};

int32_t WingmanAcceptingInputMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (auto* widget = dynamic_cast<CWingmanCommands*>(object))
        widget->SetAcceptingInput(args.GetCount() == 1 ? args.GetAt(0).AsBool() : true);
    return 0;
}

CWorldNode* WingmanNode(CSGGameObject& object) { return dynamic_cast<CWorldNode*>(object.GetNode()); }

} // namespace

const char* CWingmanCommands::DirectionText(uint8_t direction)
{
    static constexpr const char* kTexts[] = {"Right", "Up", "Left", "Down", "None"};
    return kTexts[direction < kNone ? direction : uint8_t{kNone}];
}

uint8_t CWingmanCommands::DirectionCode(const std::string& text)
{
    std::string key = text;
    NormalizeKey(key);
    for (uint8_t code = 0; code < kNone; ++code) {
        std::string word = DirectionText(code);
        MakeLower(word);
        if (key == word) return code;
    }
    return kNone;
}

CWingmanCommands::CWingmanCommands()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : {kWingFadeDirection, kWingCancelDirection, kWingCancelTimeout}) msBuiltinNames.insert(name);
        CScreenWidget::AddBuiltinPropertyNames(msBuiltinNames);
    }
    if (CClassManager* manager = GetClassManager()) {
        if (auto* node = dynamic_cast<CWorldNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
            SetNode(node);
    }
    SetDepth(GetDepth());
}

CWingmanCommands::~CWingmanCommands()
{
    ReleaseNodeReference(mpButtonNode);
    ReleaseNodeReference(mpHighlightNode);
}

int32_t CWingmanCommands::RegisterDispatchMethods()
{
    for (const SWingmanButton& button : kWingmanButtons) RegisterMethod(button.method, button.handler);
    RegisterMethod(kWingmanAcceptingInput, &WingmanAcceptingInputMethod);
    return CScreenWidget::RegisterDispatchMethods();
}

int32_t CWingmanCommands::UnregisterDispatchMethods()
{
    for (const SWingmanButton& button : kWingmanButtons) UnregisterMethod(button.method);
    UnregisterMethod(kWingmanAcceptingInput);
    return CScreenWidget::UnregisterDispatchMethods();
}

// --- Properties ---

uint8_t CWingmanCommands::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kWingCancelTimeout) value.SetFloat(mfCancelTimeout);
    else if (name == kWingCancelDirection) value.SetString(DirectionText(mbCancelDirection));
    else if (name == kWingFadeDirection) value.SetString(DirectionText(mbFadeDirection));
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CWingmanCommands::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kWingCancelTimeout) {
        // A time-out that is no number would never expire (or always).
        const float seconds = value.AsFloat();
        if (std::isnan(seconds)) return kPropertyRefused;
        mfCancelTimeout = seconds;
    } else if (name == kWingCancelDirection) {
        mbCancelDirection = DirectionCode(value.ToString());
    } else if (name == kWingFadeDirection) {
        mbFadeDirection = DirectionCode(value.ToString());
    } else {
        return CScreenWidget::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CWingmanCommands::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kWingCancelTimeout] = CValue(mfCancelTimeout);
    properties[kWingCancelDirection] = CValue(DirectionText(mbCancelDirection));
    properties[kWingFadeDirection] = CValue(DirectionText(mbFadeDirection));
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CWingmanCommands::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Layout ---

void CWingmanCommands::SetScale(const CVector3& scale, bool recursive)
{
    mScale = scale;
    CSGGameObject::SetScale(scale, recursive);
    SetDirection(mbDirection);
}

int32_t CWingmanCommands::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    mfX = x;
    mfY = y;
    if (CWorldNode* node = WingmanNode(*this)) node->SetLocalPosition(x, y, GetDepth());
    return 0;
}

void CWingmanCommands::SetDepth(float depth)
{
    if (!std::isfinite(depth)) return;
    CScreenWidget::SetDepth(depth);
    CWorldNode* node = WingmanNode(*this);
    if (!node) return;
    const float* p = node->GetLocalPosition();
    node->SetLocalPosition(p[0], p[1], depth);
}

void CWingmanCommands::ApplyProperties()
{
    CWorldNode* own = WingmanNode(*this);
    const auto load = [&](const char* property) -> CWorldNode* {
        const CValue& id = GetProperty(property);
        CWorldNode* model = id.IsEmpty() ? nullptr : LoadModelNode(id.ToString());
        if (!model) return nullptr;
        model->AddRef();
        if (own) own->AddChild(model);
        return model;
    };
    if (!mpButtonNode) mpButtonNode = load(kWingButtonModel);
    if (!mpHighlightNode) {
        mpHighlightNode = load(kWingHighlightModel);
        if (mpHighlightNode) mpHighlightNode->SetLocalPosition(0.0f, 0.0f, -0.1f);
    }
    SetDirection(kNone);
}

// --- Directions ---

void CWingmanCommands::TurnHighlight(uint8_t direction)
{
    if (!mpHighlightNode) return;
    CMatrix3 rotation;
    if (direction != kRight && direction != kNone) {
        const float a = -0.5f * std::numbers::pi_v<float> * static_cast<float>(direction);
        rotation.Set(std::cos(a), -std::sin(a), 0.0f, std::sin(a), std::cos(a), 0.0f, 0.0f, 0.0f, 1.0f);
    }
    mpHighlightNode->SetLocalRotation(rotation);
    mpHighlightNode->SetHiddenFlag(direction == kNone);
}

void CWingmanCommands::SetDirection(uint8_t direction)
{
    mbDirection = direction < kNone ? direction : uint8_t{kNone};
    TurnHighlight(mbDirection);
}

void CWingmanCommands::Press(uint8_t direction)
{
    if (!mbAcceptingInput || IsHidden() || direction >= kNone) return;
    if (direction == mbCancelDirection) {
        if (mbDirection != direction) mbPreviousDirection = mbDirection;
        mfCancelTimer = 0.0f;
    }
    SetDirection(direction);
    CWingmanCommandEvent event;
    event.mbDirection = direction;
    CWingmanCommandSource::SendEvent(event);
}

void CWingmanCommands::Update(float, float gameMs)
{
    if (gameMs == 0.0f || !std::isfinite(gameMs) || IsHidden()) return;
    if (mbDirection != mbCancelDirection || mbCancelDirection == kNone) return;
    mfCancelTimer += 0.001f * gameMs;
    if (mfCancelTimer > mfCancelTimeout) SetDirection(mbPreviousDirection);
}
