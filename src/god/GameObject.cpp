#include "god/GameObject.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "core/KeptList.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "god/GameObjectClass.h"
#include "god/LinkEdits.h"
#include "platform/host/ShownText.h"

namespace {
constexpr uint32_t kMaxSerial = 0xFFFFFF;
constexpr int32_t kResultBadArgumentCount = 702;

// Built-in names are recognised by the h = h * 5 + c hash of the name.
constexpr uint32_t kHashAffiliation = 0x47530D8A;
constexpr uint32_t kHashHidden = 0x000632E0;
constexpr uint32_t kHashEnabled = 0x001E7CE7;

constinit uint32_t g_netIDCounter = 0;
constinit CStaticNameSet* g_pFirstNameSet = nullptr;

const char* const kAffiliationTexts[] = {
    "Unaffiliated", "UnknownAffiliation", "Friendly", "Hostile", "Neutral", "Team1", "Team2",
    "Team3",        "Team4",              "Team5",    "Team6",   "Team7",   "Team8",
};

// The words a designer may set, in the order they are tried.
struct SAffiliationWord {
    const char* word;
    uint8_t affiliation;
};
const SAffiliationWord kAffiliationWords[] = {
    {"unaffiliated", kAffiliationUnaffiliated},
    {"friendly", kAffiliationFriendly},
    {"hostile", kAffiliationHostile},
    {"neutral", kAffiliationNeutral},
    {"unknown", kAffiliationUnknown},
    {"team1", 5}, {"team2", 6}, {"team3", 7}, {"team4", 8},
    {"team5", 9}, {"team6", 10}, {"team7", 11}, {"team8", 12},
};

int32_t AddPropHandler(CImplementsDispatchMethods* target, const CValueList& args)
{
    CGameObject* object = dynamic_cast<CGameObject*>(target);
    if (!object) return kResultMethodNotFound;
    if (args.GetCount() != 2) return kResultBadArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    if (object->AddProperty(name, args.GetAt(1)) != 0) {
        Log(kLogError, "Property \"%s\" already exists.", host::CShownText(name).c_str());
        return 1;
    }
    return 0;
}

int32_t UpdatePropHandler(CImplementsDispatchMethods* target, const CValueList& args)
{
    CGameObject* object = dynamic_cast<CGameObject*>(target);
    if (!object) return kResultMethodNotFound;
    if (args.GetCount() != 2) return kResultBadArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    if (object->SetProperty(name, args.GetAt(1)) != 0) {
        Log(kLogError, "Could not update property \"%s\" with value \"%s\".", host::CShownText(name).c_str(),
            host::CShownText(args.GetAt(1).ToString()).c_str());
        return 1;
    }
    return 0;
}
}  // namespace

const char* GetAffiliationText(uint8_t affiliation)
{
    return affiliation <= kAffiliationTeam8 ? kAffiliationTexts[affiliation] : nullptr;
}

// --- Static name sets ---

CStaticNameSet::CStaticNameSet() { RegisterStaticNameSet(*this); }

CStaticNameSet::~CStaticNameSet()
{
    if (mpPrevSet) mpPrevSet->mpNextSet = mpNextSet;
    else if (g_pFirstNameSet == this) g_pFirstNameSet = mpNextSet;
    if (mpNextSet) mpNextSet->mpPrevSet = mpPrevSet;
}

CStaticNameSet& RegisterStaticNameSet(CStaticNameSet& set)
{
    if (g_pFirstNameSet == &set || set.mpPrevSet) return set;  // already on the list
    set.mpPrevSet = nullptr;
    set.mpNextSet = g_pFirstNameSet;
    if (g_pFirstNameSet) g_pFirstNameSet->mpPrevSet = &set;
    g_pFirstNameSet = &set;
    return set;
}

void ClearStaticNameSets()
{
    for (CStaticNameSet* set = g_pFirstNameSet; set; set = set->mpNextSet) set->clear();
}

// The game object's own set; derived classes keep theirs beside their code.
CStaticNameSet CGameObject::msBuiltinNames;

// --- Construction ---

CGameObject::CGameObject()
{
    if (g_netIDCounter == kMaxSerial) g_netIDCounter = 0;
    mNetID = ++g_netIDCounter;
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CGameObject::~CGameObject() { CGameObject::Cleanup(); }

uint32_t CGameObject::GetClassID() const { return kClassID; }

bool CGameObject::IsKindOf(uint32_t classID) const { return classID == kClassID || CZOVObject::IsKindOf(classID); }

uint32_t CGameObject::PeekNextNetID() { return g_netIDCounter == kMaxSerial ? 1 : g_netIDCounter + 1; }

void CGameObject::SetNetIDCounter(uint32_t counter) { g_netIDCounter = counter & kMaxSerial; }

void CGameObject::Cleanup()
{
    if (mpParent) {
        mpParent->RemoveChild(this);
        mpParent = nullptr;
    }
    if (mpChildren) {
        for (CGameObject* child : *mpChildren) child->mpParent = nullptr;
        mpChildren.reset();
    }
    SetRefCount(0);
    mName.clear();
    mbVolatile = true;
    mbInDatabase = false;
    mAffiliation = kAffiliationUnknown;
    // The object is going away (or coming back as another): no copy that
    // names it may be used again.
    CLinkEdits::Note();
}

// --- Hooks ---

void CGameObject::AppendDispatchName(std::string& text)
{
    if (mpClass && mpClass->GetClassName()) text += mpClass->GetClassName();
}

void CGameObject::OnCreate() {}

int32_t CGameObject::OnSetParent(CGameObject*) { return 0; }

void CGameObject::OnAddedToDatabase() { mbInDatabase = true; }

void CGameObject::OnRemovedFromDatabase() { mbInDatabase = false; }

void CGameObject::SetHidden(bool hide)
{
    if (hide) {
        ++mHideCount;
        if (mHideCount == 1) SendAttributeChange("hidden");
    } else {
        if (mHideCount == 0) return;
        --mHideCount;
        if (mHideCount == 0) SendAttributeChange("hidden");
    }
    if (!mpChildren) return;
    // A listener may re-arrange the tree; walk a copy. The copies of the
    // whole descent share one stack kept by the thread, so hiding and
    // showing a tree in play takes nothing from the heap.
    WalkOverStackCopy(HideWalkStack(), *mpChildren, [hide](CGameObject* child) { child->SetHidden(hide); });
}

std::vector<CGameObject*>& CGameObject::HideWalkStack()
{
    thread_local std::vector<CGameObject*> stack = [] {
        std::vector<CGameObject*> made;
        made.reserve(kHideWalkReserve);
        return made;
    }();
    return stack;
}

void CGameObject::Enable()
{
    if (mbEnabled) return;
    mbEnabled = true;
    CLinkEdits::Note();
    OnPropertyChanged("enabled", CValue(true));
}

void CGameObject::Disable()
{
    if (!mbEnabled) return;
    mbEnabled = false;
    CLinkEdits::Note();
    OnPropertyChanged("enabled", CValue(false));
}

int32_t CGameObject::RegisterDispatchMethods()
{
    RegisterMethod("AddProp", &AddPropHandler);
    RegisterMethod("UpdateProp", &UpdatePropHandler);
    CImplementsDispatchMethods::RegisterDispatchMethods();
    return 0;
}

int32_t CGameObject::UnregisterDispatchMethods()
{
    UnregisterMethod("AddProp");
    UnregisterMethod("UpdateProp");
    CImplementsDispatchMethods::UnregisterDispatchMethods();
    return 0;
}

void CGameObject::OnPropertyChanged(const std::string& name, const CValue&) { SendAttributeChange(name); }

void CGameObject::SendAttributeChange(const std::string& name)
{
    if (!HasSinks()) return;
    CAttributeChangeEvent event;
    event.pObject = this;
    event.name = name;
    SendEvent(event);
}

uint8_t CGameObject::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (SecondaryHashString(name)) {
    case kHashAffiliation:
        if (const char* text = GetAffiliationText(mAffiliation)) value.SetEnum(mAffiliation, text);
        else value.Clear();
        return kPropertyHandled;
    case kHashHidden:
        value.SetBool(mHideCount != 0);
        return kPropertyHandled;
    case kHashEnabled:
        value.SetBool(mbEnabled);
        return kPropertyHandled;
    default:
        return kPropertyPassOn;
    }
}

uint8_t CGameObject::GetDefaultProperty(const std::string& name, CValue& value)
{
    if (!mpClass) return kPropertyPassOn;
    // Asked with the key in its normal form: a long key is not copied to be
    // normalised again.
    value = mpClass->GetNormalProperty(name);
    return value.IsEmpty() ? kPropertyPassOn : kPropertyHandled;
}

uint8_t CGameObject::AddBuiltinProperty(const std::string& name, const CValue&)
{
    if (GetBuiltinPropertyNames().count(name)) return kPropertyRefused;
    if (mpClass && !mpClass->GetProperty(name).IsInvalid()) return kPropertyRefused;
    return kPropertyPassOn;
}

uint8_t CGameObject::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    switch (SecondaryHashString(name)) {
    case kHashAffiliation: {
        const std::string word = NormalizedKey(value.ToString());
        for (const SAffiliationWord& entry : kAffiliationWords) {
            if (word == entry.word) {
                mAffiliation = entry.affiliation;
                CLinkEdits::Note();
                return kPropertyHandled;
            }
        }
        return kPropertyRefused;
    }
    case kHashHidden: {
        const bool hide = value.AsBool();
        SetHidden(hide);
        if (!hide && !mpParent) {
            while (mHideCount != 0) SetHidden(false);
        }
        return kPropertyHandled;
    }
    case kHashEnabled:
        if (value.AsBool()) Enable();
        else Disable();
        return kPropertyHandled;
    default:
        return kPropertyPassOn;
    }
}

void CGameObject::GetPropertyNames(CPropertyNameSet& names)
{
    const CPropertyNameSet& builtins = GetBuiltinPropertyNames();
    names.insert(builtins.begin(), builtins.end());
    if (mpClass) {
        CPropertyNameSet classNames;
        mpClass->GetAllPropertyNames(classNames);
        names.insert(classNames.begin(), classNames.end());
    }
}

void CGameObject::GetBuiltinProperties(CPropertyMap& properties)
{
    const char* text = GetAffiliationText(mAffiliation);
    properties["affiliation"] = CValue(text ? text : "");
    properties["hidden"] = CValue(mHideCount != 0);
    properties["enabled"] = CValue(mbEnabled);
    if (mpClass) {
        CPropertyMap defaults;
        mpClass->GetProperties(defaults);
        for (const auto& entry : defaults) properties.emplace(entry.first, entry.second);
    }
}

void CGameObject::GetDebugInfo(CPropertyMap& info)
{
    info.clear();
    char netID[16];
    std::snprintf(netID, sizeof netID, "0x%08" PRIX32, mNetID);
    info["Net ID"] = CValue(netID);
    info["Name"] = CValue("\"" + host::ShownText(mName) + "\"");
    const std::string className = GetDispatchName();
    info["Class"] = CValue(className.empty() ? std::string("Unknown") : className);
    info["Ref Count"] = CValue(static_cast<uint32_t>(GetRefCount()));
    info["Parent"] = CValue(mpParent ? "\"" + host::ShownText(mpParent->mName) + "\"" : std::string("None"));
    info["Volatile"] = CValue(mbVolatile);

    CPropertyMap properties;
    GetProperties(properties);
    for (const auto& entry : properties) {
        std::string key = entry.first;
        if (!key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        info.emplace(key, entry.second.IsEmpty() ? CValue("NULL") : entry.second);
    }
}

CPropertyNameSet& CGameObject::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CGameObject::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert("affiliation");
    names.insert("hidden");
    names.insert("enabled");
}

// --- Names ---

std::string CGameObject::GetName() const { return GetPathFileName(mName, '\\'); }

void CGameObject::SetName(const std::string& name) { NormalizedKeyInto(name, mName); }

std::string CGameObject::ResolveRelativeName(const std::string& relativeName) const
{
    const CGameObject* object = this;
    std::string rest = relativeName;
    while (rest.compare(0, 2, "..") == 0) {
        object = object->mpParent;
        if (!object) return std::string();
        rest.erase(0, rest.size() > 2 && rest[2] == '\\' ? 3 : 2);
    }
    return rest.empty() ? object->mName : object->mName + "\\" + rest;
}

// --- State and tree ---

void CGameObject::SetAffiliation(uint8_t affiliation)
{
    if (affiliation == mAffiliation) return;
    mAffiliation = affiliation;
    CLinkEdits::Note();
    SendAttributeChange("affiliation");
}

void CGameObject::ReserveChildSet()
{
    if (!mpChildren) mpChildren = std::make_unique<ChildSet>();
}

void CGameObject::AddChild(CGameObject* child)
{
    if (!child || child == this) return;
    ReserveChildSet();
    if (mpChildren->insert(child).second) NoteChildEdit();
    child->mpParent = this;
    if (child->mAffiliation != mAffiliation) {
        child->mAffiliation = mAffiliation;
        CLinkEdits::Note();
        child->SendAttributeChange("affiliation");
    }
    if (mHideCount != 0 && child->mHideCount == 0) child->SetHidden(true);
}

int32_t CGameObject::RemoveChild(CGameObject* child)
{
    if (!mpChildren) return 1;
    const auto found = mpChildren->find(child);
    if (found == mpChildren->end()) return 1;
    child->mpParent = nullptr;
    mpChildren->erase(found);
    NoteChildEdit();
    return 0;
}

bool CGameObject::IsAncestorOf(const CGameObject* other) const
{
    for (const CGameObject* object = other; object; object = object->mpParent) {
        if (object == this) return true;
    }
    return false;
}
