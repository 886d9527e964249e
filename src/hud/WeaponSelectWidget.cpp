#include "hud/WeaponSelectWidget.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "hud/StateIcon.h"
#include "media/catalog/CatalogManager.h"
#include "powers/ZenthHost.h"

namespace {

constexpr const char* kSelectXPos = "xpos";
constexpr const char* kSelectYPos = "ypos";
constexpr const char* kSelectSelectable = "selectable";
constexpr const char* kSelectNumStates = "numstates";
constexpr const char* kSelectIconInfo = "iconinfo";
constexpr const char* kSelectItem = "selectitem";
constexpr const char* kUnselectableItem = "unselectableitem";
constexpr const char* kMaxSelectable = "maxselectablesecondary";
constexpr const char* kSelectMethod = "Select";
constexpr const char* kSelectAcceptingInput = "AcceptingInput";

std::string SelectTrimmed(std::string text)
{
    TrimLeft(text);
    TrimRight(text);
    return text;
}

constexpr uint32_t kSelectActive = 0;
constexpr uint32_t kSelectInactive = 1;
constexpr uint32_t kSelectHidden = 2;

int32_t SelectMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    auto* widget = dynamic_cast<CWeaponSelectWidget*>(object);
    if (widget && args.GetCount() == 1) widget->RequestSelect(args.GetAt(0).AsULong());
    return 0;
}

int32_t SelectAcceptingInputMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (auto* widget = dynamic_cast<CWeaponSelectWidget*>(object))
        widget->SetAcceptingInput(args.GetCount() == 1 ? args.GetAt(0).AsBool() : true);
    return 0;
}

} // namespace

CWeaponSelectWidget::CWeaponSelectWidget()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : {kSelectXPos, kSelectYPos, kSelectSelectable}) msBuiltinNames.insert(name);
        CScreenWidget::AddBuiltinPropertyNames(msBuiltinNames);
    }
}

CWeaponSelectWidget::~CWeaponSelectWidget()
{
    for (IconEntry& entry : mIcons)
        if (!entry.taken) GetClassManager()->DestroyObject(entry.mpIcon);
}

void CWeaponSelectWidget::OnAddedToDatabase()
{
    // The base's operation is not called: CGameObject's only marks the
    // object, which the database's own bookkeeping does for this class too.
    CGameObject::OnAddedToDatabase();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    for (IconEntry& entry : mIcons) {
        if (entry.taken || database->FindObjectByNetID(entry.mpIcon->GetNetID()) == entry.mpIcon) continue;
        entry.taken = database->AddObject(entry.mpIcon, this) == 0;
    }
}

int32_t CWeaponSelectWidget::RegisterDispatchMethods()
{
    RegisterMethod(kSelectMethod, &SelectMethod);
    RegisterMethod(kSelectAcceptingInput, &SelectAcceptingInputMethod);
    return CScreenWidget::RegisterDispatchMethods();
}

int32_t CWeaponSelectWidget::UnregisterDispatchMethods()
{
    UnregisterMethod(kSelectMethod);
    UnregisterMethod(kSelectAcceptingInput);
    return CScreenWidget::UnregisterDispatchMethods();
}

// --- Properties ---

uint8_t CWeaponSelectWidget::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kSelectXPos) value.SetFloat(mfX);
    else if (name == kSelectYPos) value.SetFloat(mfY);
    else if (name == kSelectSelectable && mbSelectableCount <= mbIconCount) value.SetUChar(mbSelectableCount);
    else if (name == kSelectSelectable || name == kSelectNumStates) return kPropertyPassOn;
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CWeaponSelectWidget::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kSelectXPos || name == kSelectYPos) {
        const float number = value.AsFloat();
        if (!std::isfinite(number)) return kPropertyRefused;
        (name == kSelectXPos ? mfX : mfY) = number;
        SetPosition(mfX, mfY);
    } else if (name == kSelectSelectable) {
        const uint8_t count = value.AsByte();
        if (count <= mbIconCount) mbSelectableCount = count;
    } else if (name == kSelectNumStates) {
        mbIconCount = value.AsByte();
    } else {
        return CScreenWidget::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CWeaponSelectWidget::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kSelectXPos] = CValue(mfX);
    properties[kSelectYPos] = CValue(mfY);
    if (mbSelectableCount <= mbIconCount) properties[kSelectSelectable] = CValue(mbSelectableCount);
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CWeaponSelectWidget::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Layout ---

int32_t CWeaponSelectWidget::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    mfX = x;
    mfY = y;
    for (IconEntry& entry : mIcons) entry.mpIcon->SetPosition(x + entry.mfOffsetX, y + entry.mfOffsetY);
    return 0;
}

int32_t CWeaponSelectWidget::Show(int32_t panel)
{
    const int32_t viewports = CScreenWidget::Show(panel);
    for (IconEntry& entry : mIcons) entry.mpIcon->Show(panel);
    return viewports;
}

void CWeaponSelectWidget::Hide(int32_t panel)
{
    CScreenWidget::Hide(panel);
    for (IconEntry& entry : mIcons) entry.mpIcon->Hide(panel);
}

void CWeaponSelectWidget::ApplyProperties()
{
    if (mbIconCount == 0 || !mIcons.empty()) return;
    for (uint8_t i = 0; i < mbIconCount; ++i) mIcons.push_back(IconEntry{new CStateIcon(), 0.0f, 0.0f, false});
    auto* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    const CViewport* viewport = engine ? engine->GetViewport(0) : nullptr;
    const float scaleX = viewport ? static_cast<float>(viewport->width) / kDesignWidth : 1.0f;
    const float scaleY = viewport ? static_cast<float>(viewport->height) / kDesignHeight : 1.0f;
    for (uint32_t i = 0; i < mIcons.size(); ++i) {
        const CValue& info = GetProperty(kSelectIconInfo + std::to_string(i + 1));
        if (info.IsEmpty()) continue;
        CValueList items;
        items.Split(info.ToString(), ',', 0, 0);
        const bool threeStates = items.GetCount() == 5;
        CStateIcon& icon = *mIcons[i].mpIcon;
        icon.ResizeStates(threeStates ? 3 : 2);
        icon.SetStateEntry(kSelectActive, "active", SelectTrimmed(items.GetAt(0).ToString()));
        icon.SetStateEntry(kSelectInactive, "inactive", SelectTrimmed(items.GetAt(1).ToString()));
        if (threeStates) icon.SetStateEntry(kSelectHidden, "hidden", SelectTrimmed(items.GetAt(4).ToString()));
        icon.SetState(threeStates && i >= mbSelectableCount ? kSelectHidden : kSelectInactive);
        icon.SetName("icon" + std::to_string(i));
        float x = items.GetAt(2).AsFloat();
        float y = items.GetAt(3).AsFloat();
        if (!std::isfinite(x)) x = 0.0f;
        if (!std::isfinite(y)) y = 0.0f;
        mIcons[i].mfOffsetX = scaleX * x;
        mIcons[i].mfOffsetY = scaleY * y;
        icon.SetPosition(mfX + mIcons[i].mfOffsetX, mfY + mIcons[i].mfOffsetY);
    }
    mbSelected = 0;
    mIcons[0].mpIcon->SetState(kSelectActive);
}

// --- Selection ---

void CWeaponSelectWidget::SetCraft(CCraft* craft)
{
    mpCraft = craft;
    if (!craft) return;
    const CValue& value = craft->GetProperty(kMaxSelectable);
    if (value.IsEmpty()) return;
    const auto count = static_cast<uint8_t>(value.AsULong() & 0xFF);
    if (count >= mbIconCount) return;
    mbSelectableCount = count;
    if (count == 0) {
        mbSelected = kNoSelection;
        craft->ClearWeaponSelection();
    }
    for (uint32_t i = 0; i < mIcons.size(); ++i) {
        CStateIcon& icon = *mIcons[i].mpIcon;
        icon.SetState(icon.GetStates().size() >= 3 && i >= count ? kSelectHidden : kSelectInactive);
    }
    if (count != 0 && !mIcons.empty()) {
        mbSelected = 0;
        mIcons[0].mpIcon->SetState(kSelectActive);
    }
}

int32_t CWeaponSelectWidget::SelectIcon(uint32_t index)
{
    if (index >= mbIconCount || index >= mIcons.size()) return 1;
    if (mpCraft && mpCraft->GetZenthHost() && mpCraft->GetZenthHost()->IsCoalescing()) return 1;
    if (index == mbSelected) return 0;
    if (mbSelected < mIcons.size()) {
        CStateIcon& old = *mIcons[mbSelected].mpIcon;
        old.SetState(kSelectInactive);
        Animate(old, "unselect");
    }
    CStateIcon& icon = *mIcons[index].mpIcon;
    icon.SetState(kSelectActive);
    Animate(icon, "select");
    PlayItem(kSelectItem);
    mbSelected = static_cast<uint8_t>(index);
    if (mpCraft) mpCraft->SelectWeaponGroup(mbSelected);
    return 0;
}

void CWeaponSelectWidget::RequestSelect(uint32_t index)
{
    if (!mbAcceptingInput) return;
    index &= 0xFF;
    if (index >= mbSelectableCount) PlayItem(kUnselectableItem);
    else SelectIcon(index);
}

void CWeaponSelectWidget::Animate(const CStateIcon& icon, const char* animation)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    auto* actor = dynamic_cast<CActor*>(database->FindObjectByName(icon.GetName() + "\\" + animation));
    auto* animator = actor ? dynamic_cast<CAnimationCtrl*>(database->FindObjectByName("_Animator")) : nullptr;
    if (animator) animator->AnimateActor(actor, animation, false, true, true, false);
}

void CWeaponSelectWidget::PlayItem(const char* property)
{
    const CValue& item = GetProperty(property);
    if (item.IsEmpty()) return;
    const std::string id = item.ToString();
    auto* catalogs = FindNamedObject<CCatalogManager>("CatalogMgr");
    int32_t playId = 0;
    if (catalogs) catalogs->ActivateItemByID(id, playId, nullptr, "");
}
