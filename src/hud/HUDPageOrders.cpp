// The HUD page's wingman orders, objectives and script methods. Orders
// leave as console lines to the wing object of the page's panel.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/DispatchMethods.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/TargetSet.h"
#include "hud/CraftTracker.h"
#include "hud/HUDPage.h"
#include "hud/ObjectiveTracker.h"
#include "hud/WeaponSelectWidget.h"
#include "media/catalog/CatalogManager.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "weapons/Destructible.h"

namespace {

CHUDPage* HudPageOf(CImplementsDispatchMethods* object) { return dynamic_cast<CHUDPage*>(object); }

int32_t AddObjectiveMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CHUDPage* page = HudPageOf(object);
    return page ? page->AddObjective(args) : 1;
}
int32_t RemoveObjectiveMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CHUDPage* page = HudPageOf(object);
    return page ? page->RemoveObjective(args) : 1;
}
int32_t ActivateWingCommsMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CHUDPage* page = HudPageOf(object);
    return page ? page->ActivateWingComms() : 1;
}
int32_t DeactivateWingCommsMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CHUDPage* page = HudPageOf(object);
    return page ? page->DeactivateWingComms() : 1;
}
int32_t ClearWingCommsMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    CHUDPage* page = HudPageOf(object);
    return page ? page->ClearWingComms() : 1;
}
int32_t ShowWingCommsMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    CHUDPage* page = HudPageOf(object);
    return page ? page->ShowWingComms(args) : 1;
}

constexpr const char* kHudPageMethodNames[] = {"AddObjective",         "RemoveObjective", "ActivateWingComms",
                                        "DeactivateWingComms", "ClearWingComms",  "ShowWingComms"};
constexpr PFNDispatchMethod kHudPageMethods[] = {&AddObjectiveMethod,        &RemoveObjectiveMethod,
                                          &ActivateWingCommsMethod,   &DeactivateWingCommsMethod,
                                          &ClearWingCommsMethod,      &ShowWingCommsMethod};

// Both friendly or both hostile; other sides are never the same.
bool SameSideForOrders(uint8_t a, uint8_t b)
{
    return (a == kAffiliationFriendly && b == kAffiliationFriendly) ||
           (a == kAffiliationHostile && b == kAffiliationHostile);
}
bool OpposingSidesForOrders(uint8_t a, uint8_t b)
{
    return (a == kAffiliationFriendly && b == kAffiliationHostile) ||
           (a == kAffiliationHostile && b == kAffiliationFriendly);
}

// The destructible that the single argument names; null (and the line
// logged) when it names none. An empty name gives null without a line.
CDestructible* FindObjectiveNamed(const CValueList& arguments, const char* failure, bool& failed)
{
    failed = false;
    if (arguments.GetCount() == 0) return nullptr;
    const std::string text = arguments.GetAt(0).ToString();
    const std::string name = NormalizedKey(text);
    if (name.empty()) return nullptr;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    auto* destructible = object && object->IsKindOf(CDestructible::kClassID) ? dynamic_cast<CDestructible*>(object)
                                                                               : nullptr;
    if (!destructible) {
        Log(kLogError, failure, host::CShownText(text).c_str());
        failed = true;
    }
    return destructible;
}

}  // namespace

int32_t CHUDPage::RegisterDispatchMethods()
{
    for (size_t i = 0; i < std::size(kHudPageMethodNames); ++i) RegisterMethod(kHudPageMethodNames[i], kHudPageMethods[i]);
    return CPage::RegisterDispatchMethods();
}

int32_t CHUDPage::UnregisterDispatchMethods()
{
    for (const char* name : kHudPageMethodNames) UnregisterMethod(name);
    return CPage::UnregisterDispatchMethods();
}

std::string CHUDPage::GetWingName() const
{
    const int32_t panel = GetPanel();
    return panel == 0 ? std::string("_wingmen") : "_wingmen" + std::to_string(panel + 1);
}

int32_t CHUDPage::RunLine(const std::string& line)
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return 1;
    std::string errorText;
    int32_t errorArgument = 0;
    return engine->ExecuteLine(line, errorText, errorArgument, nullptr);
}

// --- Objectives ---

int32_t CHUDPage::AddObjective(const CValueList& arguments)
{
    if (arguments.GetCount() > 1) return 1;
    bool failed = false;
    CDestructible* object = FindObjectiveNamed(arguments, "Could not add objective \"%s\"", failed);
    if (failed) return 1;
    if (mpObjectiveTracker && object) {
        if (mpObjectiveTracker->GetObjectiveCount() == 0) mObjectiveWatch.WatchClass(CDestructible::kClassID, this);
        mpObjectiveTracker->AddObjective(object);
    }
    return 0;
}

int32_t CHUDPage::RemoveObjective(const CValueList& arguments)
{
    if (arguments.GetCount() > 1) return 1;
    bool failed = false;
    CDestructible* object = FindObjectiveNamed(arguments, "Could not remove objective \"%s\"", failed);
    if (failed) return 1;
    if (mpObjectiveTracker) {
        mpObjectiveTracker->RemoveObjective(object);
        if (mpObjectiveTracker->GetObjectiveCount() == 0 && mObjectiveWatch.IsWatching()) mObjectiveWatch.Release();
    }
    return 0;
}

// --- Wingman orders ---

int32_t CHUDPage::ActivateWingComms()
{
    if (mbWingCommsActive != 1) {
        if (CWingmanCommands* pad = mRoles.mpWingmanCommands) {
            pad->SetHidden(false);
            if (!mbListeningToPad) {
                pad->GetCommandSource().AddSink(this);
                mbListeningToPad = true;
            }
            pad->SetDirection(CWingmanCommands::kDown);
        }
        SetCommandedTarget(nullptr);
        mbWingCommsActive = 1;
    }
    SetWingCommsShown(false);
    return 0;
}

int32_t CHUDPage::ShutDownWingComms()
{
    if (mbWingCommsActive != 0) {
        if (CWingmanCommands* pad = mRoles.mpWingmanCommands) {
            pad->ClearDirection();
            if (pad->GetHideCount() == 0) pad->SetHidden(true);
            pad->GetCommandSource().RemoveSink(this);
            mbListeningToPad = false;
        }
        SetCommandedTarget(nullptr);
        mbWingCommsActive = 0;
    }
    return 0;
}

int32_t CHUDPage::DeactivateWingComms()
{
    ShutDownWingComms();
    SetWingCommsShown(false);
    return 0;
}

int32_t CHUDPage::ClearWingComms()
{
    if (mbWingCommsActive != 0) {
        if (mRoles.mpWingmanCommands) mRoles.mpWingmanCommands->ClearDirection();
        SetCommandedTarget(nullptr);
    }
    return 0;
}

int32_t CHUDPage::ShowWingComms(const CValueList& arguments)
{
    if (arguments.GetCount() != 1) return 1;
    return SetWingCommsShown(arguments.GetAt(0).AsBool());
}

namespace {

// Storage kept from call to call for the lines the orders run and the
// property names their items are read by; given room as the page binds,
// so the first order of play finds it. A call made while the kept storage
// is in use (a line run from inside a line) builds its own.
thread_local std::string tOrderLine;
thread_local bool tOrderLineInUse = false;
thread_local std::string tQueryLine;
thread_local bool tQueryLineInUse = false;
thread_local std::string tItemKey;
constexpr size_t kOrderLineRoom = 128;
constexpr size_t kItemKeyRoom = 64;

// Takes the kept line, or the caller's own while the kept one is in use;
// gives it back as it goes.
class CKeptLine {
public:
    CKeptLine(std::string& kept, bool& inUse) : mInUse(inUse), mNested(inUse), mLine(mNested ? mOwn : kept)
    {
        mInUse = true;
    }
    ~CKeptLine()
    {
        if (!mNested) mInUse = false;
    }
    CKeptLine(const CKeptLine&) = delete;
    CKeptLine& operator=(const CKeptLine&) = delete;
    std::string& Get() { return mLine; }

private:
    bool& mInUse;
    bool mNested;
    std::string mOwn;
    std::string& mLine;
};

}  // namespace

void CHUDPage::KeepOrderRoom()
{
    tOrderLine.reserve(kOrderLineRoom);
    tQueryLine.reserve(kOrderLineRoom);
    tItemKey.reserve(kItemKeyRoom);
}

int32_t CHUDPage::SetWingCommsShown(bool show)
{
    CWingmanCommands* pad = mRoles.mpWingmanCommands;
    CWeaponSelectWidget* select = mRoles.mpWeaponSelect;
    if (!show) {
        if (pad && pad->GetHideCount() == 0) pad->SetHidden(true);
        if (select) select->SetHidden(false);
        return 0;
    }
    if (mbWingCommsActive == 0) return 0;
    if (!FindNamedObject<CScriptEngine>("ScriptEngine")) return 1;
    CKeptLine query(tQueryLine, tQueryLineInUse);
    std::string& line = query.Get();
    line.assign(GetWingName());
    line.append(".notempty");
    if (RunLine(line) == 0) {
        if (pad) pad->SetHidden(false);
        if (select) select->SetHidden(true);
    }
    return 0;
}

namespace {

// The property names the orders read, made once: a name past the short
// string's room would otherwise be built anew at every order.
const std::string kPlayerVoBeforeWingmen = "playervobeforewingmen";
const std::string kReportInVoItems = "reportinvoitems";
const std::string kAttackTargetItems = "attacktargetitems";
const std::string kAttackTargetVoItems = "attacktargetvoitems";
const std::string kProtectTargetItems = "protecttargetitems";
const std::string kGuardTargetVoItems = "guardtargetvoitems";
const std::string kProtectOwnerItems = "protectowneritems";
const std::string kGuardPlayerVoItems = "guardplayervoitems";

// An order's line built into the given storage.
const std::string& OrderLine(std::string& line, const std::string& wing, const char* verb, std::string_view argument)
{
    line.assign(wing);
    line.append(verb);
    line.append(argument);
    return line;
}

}  // namespace

bool CHUDPage::HandleWingmanCommandEvent(const CWingmanCommandEvent& event)
{
    if (!FindNamedObject<CScriptEngine>("ScriptEngine") || mbWingCommsActive != 1) return true;
    const std::string wing = GetWingName();
    const CValue* voValue = mpCraft ? &mpCraft->GetNormalProperty(kPlayerVoBeforeWingmen) : nullptr;
    const bool voFirst = voValue && !voValue->IsEmpty() && voValue->AsBool();
    // Lines are built into storage kept from order to order, so that giving
    // orders in play allocates no text. An order given while a line runs
    // builds its own, as the engine still reads the first.
    CKeptLine kept(tOrderLine, tOrderLineInUse);
    std::string& buffer = kept.Get();

    // The order's line, the items, the voice line and the wing's
    // acknowledgement in the order the craft's setting asks for. The line
    // is run before the acknowledgement reuses its storage.
    const auto give = [&](const std::string& line, CGameObject* target, const std::string& pageItems,
                          const std::string& voiceItems, const char* acknowledgement, bool targetFirst) {
        RunLine(line);
        if (targetFirst) SetCommandedTarget(target);
        PlayPageItem(pageItems);
        PlayBeepSound();
        if (!targetFirst) SetCommandedTarget(nullptr);
        if (voFirst) PlayCraftItem(voiceItems);
        RunLine(OrderLine(buffer, wing, ".acknowledge ", acknowledgement));
        if (!voFirst) PlayCraftItem(voiceItems);
    };

    CGameObject* target = mCurrentTarget.Get();
    bool refused = false;
    switch (event.mbDirection) {
    case CWingmanCommands::kRight:
        if (voFirst) PlayCraftItem(kReportInVoItems);
        RunLine(OrderLine(buffer, wing, ".acknowledge ", "reportinitems"));
        if (!voFirst) PlayCraftItem(kReportInVoItems);
        break;
    case CWingmanCommands::kUp:
        if (target && mpCraft && !SameSideForOrders(mpCraft->GetAffiliation(), target->GetAffiliation()))
            give(OrderLine(buffer, wing, ".AttackTargetPush ", target->GetName()), target, kAttackTargetItems,
                 kAttackTargetVoItems, "acknowledgeattackitems", true);
        else
            refused = true;
        break;
    case CWingmanCommands::kLeft: {
        bool allowed = target && mpCraft && !OpposingSidesForOrders(mpCraft->GetAffiliation(), target->GetAffiliation());
        if (allowed) {
            CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
            CGameObject* wingObject = database ? database->FindObjectByName(wing) : nullptr;
            auto* set = dynamic_cast<CTargetSet*>(wingObject);
            if (set && set->Contains(target)) allowed = false;
        }
        if (allowed)
            give(OrderLine(buffer, wing, ".GuardTargetPush ", target->GetName()), target, kProtectTargetItems,
                 kGuardTargetVoItems, "acknowledgeguarditems", true);
        else
            refused = true;
        break;
    }
    case CWingmanCommands::kDown:
        // The wing sends each member's brain to the guard-me node; the page
        // looks at no order's answer.
        if (mpCraft)
            give(OrderLine(buffer, wing, ".setcurrentnode guardplayer", GetPanel() == 0 ? "1" : ""), nullptr,
                 kProtectOwnerItems, kGuardPlayerVoItems, "acknowledgeguardplayeritems", false);
        else
            refused = true;
        break;
    default:
        break;
    }
    if (refused) {
        if (mbWingCommsActive != 0) {
            if (mRoles.mpWingmanCommands) mRoles.mpWingmanCommands->ClearDirection();
            SetCommandedTarget(nullptr);
        }
        PlayErrorSound();
    }
    return true;
}

void CHUDPage::SetCommandedTarget(CGameObject* target)
{
    if (mCommandedTarget.IsSet()) mCommandedTargetWatch.Release();
    mCommandedTarget = CGameObjectHandle(target);
    if (mRoles.mpDirectiveTracker) mRoles.mpDirectiveTracker->SetTarget(dynamic_cast<CActor*>(target));
    if (target) mCommandedTargetWatch.Watch(target, this);
}

// --- Sounds ---

namespace {

void PlayRandomItemOf(CCatalogManager* catalog, CGameObject* owner, const std::string& property)
{
    if (!catalog || !owner) return;
    // The name's normal form is made in a kept buffer, as the property
    // read would otherwise copy a name longer than a short string's room.
    NormalizedKeyInto(property, tItemKey);
    const CValue& value = owner->GetNormalProperty(tItemKey);
    if (value.IsEmpty()) return;
    // A play can reach a sink that plays an item again while the first
    // call's ID is still in use: a nested call works on lists of its own.
    thread_local bool inUse = false;
    if (inUse) {
        CValueList nestedItems;
        nestedItems.Split(std::string_view(value.TextInPlace()), '|', 1, 0);
        if (nestedItems.GetCount() == 0) return;
        std::vector<std::string> nestedIds;
        nestedItems.GetStringArray(nestedIds);
        int32_t playID = 0;
        catalog->ActivateRandomItemFrom(nestedIds, playID, nullptr, std::string());
        return;
    }
    // The item list is split, and its IDs copied, into storage kept from
    // call to call; IDs past the list's length wait in a spare list rather
    // than being freed, so a longer list later finds their buffers.
    thread_local CValueList items;
    thread_local std::vector<std::string> ids;
    thread_local std::vector<std::string> spare;
    items.Split(std::string_view(value.TextInPlace()), '|', 1, 0);
    const size_t count = items.GetCount();
    if (count == 0) return;
    while (ids.size() > count) {
        spare.push_back(std::move(ids.back()));
        ids.pop_back();
    }
    while (ids.size() < count) {
        if (spare.empty()) {
            ids.emplace_back();
        } else {
            ids.push_back(std::move(spare.back()));
            spare.pop_back();
        }
    }
    for (size_t i = 0; i < count; ++i) ids[i].assign(items.GetAt(static_cast<uint32_t>(i)).AsString());
    int32_t playID = 0;
    inUse = true;
    catalog->ActivateRandomItemFrom(ids, playID, nullptr, std::string());
    inUse = false;
}

}  // namespace

void CHUDPage::PlayPageItem(const std::string& property) { PlayRandomItemOf(mCatalogManager.Get(), this, property); }

void CHUDPage::PlayCraftItem(const std::string& property)
{
    PlayRandomItemOf(mCatalogManager.Get(), mpCraft, property);
}

void CHUDPage::PlayBeepSound()
{
    if (CCatalogManager* catalog = mCatalogManager.Get()) {
        int32_t playID = 0;
        catalog->ActivateItemByID("CMN_UI_BEEP", playID, nullptr, std::string());
    }
}

void CHUDPage::PlayErrorSound()
{
    if (CCatalogManager* catalog = mCatalogManager.Get()) {
        int32_t playID = 0;
        catalog->ActivateItemByID("CMN_UI_ERR", playID, nullptr, std::string());
    }
}
