#include "craft/Targeter.h"

#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "craft/TargetManager.h"
#include "craft/TargetSet.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"
#include "weapons/Destructible.h"
#include "weapons/TargetEntryWalk.h"
#include "weapons/WeaponsManager.h"

namespace {

// Bound once; a manager that goes away unbinds itself.
struct SServices {
    CTargetManager* pTargetMgr = nullptr;
    CWeaponsManager* pWeaponsMgr = nullptr;
    CAbsTargetSetMgr* pTargetSetMgr = nullptr;
};
SServices sServices;

float sBoresightAngle = CTargeter::kDefaultBoresightAngle;
float sAutoTargetLag = CTargeter::kDefaultAutoTargetLag;

const char* const kTarget = "target";
const char* const kRevengeDropTime = "revengedroptime";
const char* const kMaxTargetDistance = "maxtargetdistance";
const uint32_t kTargetHash = SecondaryHashString(kTarget);
const uint32_t kRevengeDropTimeHash = SecondaryHashString(kRevengeDropTime);
const uint32_t kMaxTargetDistanceHash = SecondaryHashString(kMaxTargetDistance);

float GameMilliseconds()
{
    CGameClock* clock = FindNamedObject<CGameClock>("GameClock");
    return clock ? clock->GetGameTime() : 0.0f;
}

CDestructible* FindDestructible(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? dynamic_cast<CDestructible*>(database->FindObjectByName(name)) : nullptr;
}

bool IsPlayerObject(const CGameObject* object)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return object && database && database->IsPlayer(object);
}

}  // namespace

// --- Construction and services ---

CTargeter::CTargeter() { LookUpTargetingServices(); }

CTargeter::~CTargeter()
{
    if (mpCurrentEntry) RemoveTargeterFromEntry(mpCurrentEntry, this);
    SetCurrentEntry(nullptr);
    // Whatever destroys the owner, no record is left pointing here.
    if (CAbsTargetSetMgr* sets = GetTargetSetMgr()) sets->RemoveTargeter(this);
    mpIncludeFilter = nullptr;
    mpExcludeFilter = nullptr;
    CLinkEdits::Note();
}

void CTargeter::LookUpTargetingServices()
{
    if (sServices.pTargetMgr) return;
    sServices.pTargetMgr = FindNamedObject<CTargetManager>("TargetMgr");
    sServices.pWeaponsMgr = FindNamedObject<CWeaponsManager>("WeaponsMgr");
    sServices.pTargetSetMgr = FindNamedObject<CAbsTargetSetMgr>("TargetSetMgr");
}

void CTargeter::ForgetTargetManager(const CTargetManager* manager)
{
    if (sServices.pTargetMgr == manager) sServices = SServices{};
}

void CTargeter::ForgetTargetSetMgr(const CAbsTargetSetMgr* manager)
{
    if (sServices.pTargetSetMgr == manager) sServices.pTargetSetMgr = nullptr;
}

void CTargeter::ForgetWeaponsManager(const CWeaponsManager* manager)
{
    if (sServices.pWeaponsMgr == manager) sServices.pWeaponsMgr = nullptr;
}

CWeaponsManager* CTargeter::GetWeaponsManager()
{
    if (!sServices.pWeaponsMgr) sServices.pWeaponsMgr = FindNamedObject<CWeaponsManager>("WeaponsMgr");
    return sServices.pWeaponsMgr;
}

CTargetManager* CTargeter::GetTargetManager()
{
    LookUpTargetingServices();
    return sServices.pTargetMgr;
}

CAbsTargetSetMgr* CTargeter::GetTargetSetMgr()
{
    if (!sServices.pTargetSetMgr) sServices.pTargetSetMgr = FindNamedObject<CAbsTargetSetMgr>("TargetSetMgr");
    return sServices.pTargetSetMgr;
}

void CTargeter::SetBoresightTargetAngle(float radians) { sBoresightAngle = radians; }
float CTargeter::GetBoresightTargetAngle() { return sBoresightAngle; }
void CTargeter::SetAutoTargetLagValue(float ms) { sAutoTargetLag = ms; }
float CTargeter::GetAutoTargetLagValue() { return sAutoTargetLag; }

CGameObject* CTargeter::CurrentObject() const { return mpCurrentEntry ? mpCurrentEntry->pObject : nullptr; }
CGameObject* CTargeter::GetTarget() const { return CurrentObject(); }

uint8_t CTargeter::OpponentOf(uint8_t affiliation)
{
    if (affiliation == kAffiliationHostile) return kAffiliationFriendly;
    if (affiliation == kAffiliationFriendly) return kAffiliationHostile;
    return kAffiliationUnaffiliated;
}

uint8_t CTargeter::AllyOf(uint8_t affiliation)
{
    return OpponentOf(affiliation) != kAffiliationUnaffiliated ? affiliation : uint8_t{kAffiliationUnaffiliated};
}

float CTargeter::GameSeconds() const { return 0.001f * GameMilliseconds(); }

// --- Choosing by object and name ---

CGameObject* CTargeter::SetTarget(CGameObject* object)
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    manager->ChangeTarget(this, manager->FindEntry(object));
    return CurrentObject();
}

void CTargeter::ReleaseTarget()
{
    if (!mpCurrentEntry) return;
    LogDebug("%s releasing target.", GetName().c_str());
    RemoveTargeterFromEntry(mpCurrentEntry, this);
    SetCurrentEntry(nullptr);
    CTargetChangeEvent event;
    event.pTargeter = this;
    HandleTargetChangeEvent(event, nullptr);
}

int32_t CTargeter::SetTargetByName(const CValueList& args)
{
    if (args.GetCount() != 1) {
        LogString("Destructible object name not specified.", kLogError);
        return 1;
    }
    const std::string text = args.GetAt(0).ToString();
    std::string key = text;
    NormalizeKey(key);
    if (key == "none") {
        ReleaseTarget();
        return 0;
    }
    CDestructible* object = FindDestructible(key);
    if (!object) {
        Log(kLogError, "Could not find game object \"%s\", or game object is not a Destructible.",
            host::CShownText(text).c_str());
        return 1;
    }
    CTargetManager* manager = GetTargetManager();
    if (!manager) return 0;
    // Refused with or without a current target: the owner never aims at
    // itself, whatever it is told. The refusal still answers 0, with a line
    // that says why nothing is aimed at.
    const char* why = nullptr;
    if (object == GetDestructible())
        why = "it is the targeter's own object";
    else if (!(object->GetTargetFlags() & CDestructible::kTargetAuto))
        why = "it is not auto-targetable";
    else if ((object->GetTargetFlags() & CDestructible::kTargetAIOnly) && IsPlayerObject(GetDestructible()))
        why = "only AI may target it";
    const bool refused = why != nullptr;
    if (refused) Log(kLogWarning, "Game object \"%s\" not targeted: %s.", host::CShownText(text).c_str(), why);
    if (!refused)
        manager->ChangeTarget(this, manager->FindEntry(object));
    else if (mpCurrentEntry)
        manager->MoveTargeter(this, nullptr, true);
    return 0;
}

// --- Cycling ---

CGameObject* CTargeter::Walk(bool forward, uint8_t affiliation)
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    if (mpCurrentEntry) {
        if (affiliation == kAffiliationUnaffiliated)
            forward ? FindNextTargetEntry(mpCurrentEntry, this) : FindPrevTargetEntry(mpCurrentEntry, this);
        else
            forward ? FindNextTargetEntryOfKind(mpCurrentEntry, affiliation, this)
                    : FindPrevTargetEntryOfKind(mpCurrentEntry, affiliation, this);
    } else if (affiliation == kAffiliationUnaffiliated) {
        manager->SelectFirstAny(this);
    } else {
        manager->SelectFirstInList(affiliation, this);
    }
    return CurrentObject();
}

CGameObject* CTargeter::NextOrPrevOpponent(bool forward)
{
    const uint8_t opposing = OpponentOf(GetAffiliation());
    if (opposing != kAffiliationUnaffiliated) return Walk(forward, opposing);
    if (CTargetManager* manager = GetTargetManager()) manager->ClearTarget(this);
    return nullptr;
}

CGameObject* CTargeter::NextOrPrevAlly(bool forward)
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    const uint8_t own = GetAffiliation();
    if (mpCurrentEntry) {
        forward ? FindNextTargetEntryOfKind(mpCurrentEntry, own, this)
                : FindPrevTargetEntryOfKind(mpCurrentEntry, own, this);
    } else {
        manager->SelectFirstOfOwnSide(this);
    }
    return CurrentObject();
}

CGameObject* CTargeter::TargetNext() { return Walk(true, kAffiliationUnaffiliated); }
CGameObject* CTargeter::TargetPrev() { return Walk(false, kAffiliationUnaffiliated); }
CGameObject* CTargeter::TargetNextFriendly() { return Walk(true, kAffiliationFriendly); }
CGameObject* CTargeter::TargetNextHostile() { return Walk(true, kAffiliationHostile); }
CGameObject* CTargeter::TargetNextNeutral() { return Walk(true, kAffiliationNeutral); }
CGameObject* CTargeter::TargetNextUnknown() { return Walk(true, kAffiliationUnknown); }
CGameObject* CTargeter::TargetNextOpponent() { return NextOrPrevOpponent(true); }
CGameObject* CTargeter::TargetNextAlly() { return NextOrPrevAlly(true); }
CGameObject* CTargeter::TargetPrevFriendly() { return Walk(false, kAffiliationFriendly); }
CGameObject* CTargeter::TargetPrevHostile() { return Walk(false, kAffiliationHostile); }
CGameObject* CTargeter::TargetPrevNeutral() { return Walk(false, kAffiliationNeutral); }
CGameObject* CTargeter::TargetPrevUnknown() { return Walk(false, kAffiliationUnknown); }
CGameObject* CTargeter::TargetPrevOpponent() { return NextOrPrevOpponent(false); }
CGameObject* CTargeter::TargetPrevAlly() { return NextOrPrevAlly(false); }

// --- Nearest and random ---

CGameObject* CTargeter::Nearest(uint8_t affiliation, float distance)
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    if (affiliation != kAffiliationUnaffiliated) manager->FindNearestInList(affiliation, this, DistanceOr(distance));
    return CurrentObject();
}

CGameObject* CTargeter::Random(uint8_t affiliation, float distance)
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    if (affiliation != kAffiliationUnaffiliated) manager->FindRandomInList(affiliation, this, DistanceOr(distance));
    return CurrentObject();
}

CGameObject* CTargeter::TargetNearFriendly(float d) { return Nearest(kAffiliationFriendly, d); }
CGameObject* CTargeter::TargetNearHostile(float d) { return Nearest(kAffiliationHostile, d); }
CGameObject* CTargeter::TargetNearNeutral(float d) { return Nearest(kAffiliationNeutral, d); }
CGameObject* CTargeter::TargetNearUnknown(float d) { return Nearest(kAffiliationUnknown, d); }
CGameObject* CTargeter::TargetNearOpponent(float d) { return Nearest(OpponentOf(GetAffiliation()), d); }
CGameObject* CTargeter::TargetNearAlly(float d)
{
    return Nearest(AllyOf(GetAffiliation()), d);
}
CGameObject* CTargeter::TargetRandomFriendly(float d) { return Random(kAffiliationFriendly, d); }
CGameObject* CTargeter::TargetRandomHostile(float d) { return Random(kAffiliationHostile, d); }
CGameObject* CTargeter::TargetRandomNeutral(float d) { return Random(kAffiliationNeutral, d); }
CGameObject* CTargeter::TargetRandomUnknown(float d) { return Random(kAffiliationUnknown, d); }
CGameObject* CTargeter::TargetRandomOpponent(float d) { return Random(OpponentOf(GetAffiliation()), d); }
CGameObject* CTargeter::TargetRandomAlly(float d)
{
    return Random(AllyOf(GetAffiliation()), d);
}

void CTargeter::GetPlayers(CDestructible*& first, CDestructible*& second)
{
    first = second = nullptr;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    first = dynamic_cast<CDestructible*>(database->GetPlayer(0));
    second = dynamic_cast<CDestructible*>(database->GetPlayer(1));
}

CGameObject* CTargeter::TargetNearPlayer(float distance)
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    const float limit = DistanceOr(distance);
    CDestructible* first = nullptr;
    CDestructible* second = nullptr;
    GetPlayers(first, second);
    CActor* own = GetDestructible();
    CDestructible* chosen = nullptr;
    if (own && own == first)
        chosen = second;
    else if (own && own == second)
        chosen = first;
    else if (!first || !second)
        chosen = first ? first : second;
    else {
        const float toFirst = GetDistanceTo(first);
        const float toSecond = GetDistanceTo(second);
        if (toFirst <= toSecond) {
            if (toFirst < limit) chosen = first;
        } else if (toSecond < limit) {
            chosen = second;
        }
    }
    if (chosen) manager->SelectObject(chosen, this);
    return CurrentObject();
}

CGameObject* CTargeter::TargetRandomPlayer()
{
    CTargetManager* manager = GetTargetManager();
    if (!manager) return nullptr;
    CDestructible* first = nullptr;
    CDestructible* second = nullptr;
    GetPlayers(first, second);
    CActor* own = GetDestructible();
    CDestructible* chosen = nullptr;
    if (own && own == first)
        chosen = second;
    else if (own && own == second)
        chosen = first;
    else if (!first || !second)
        chosen = first ? first : second;
    else {
        CRandom* random = FindNamedObject<CRandom>("Random");
        chosen = (random ? random->GetRange(0, 1) : 0) == 0 ? first : second;
    }
    if (chosen) manager->SelectObject(chosen, this);
    return CurrentObject();
}

// --- Boresight ---

void CTargeter::TargetBoresightOfAffiliation(uint8_t affiliation, float angle, float distance)
{
    if (CTargetManager* manager = GetTargetManager())
        manager->SelectBoresightInList(affiliation, this, false, angle, DistanceOr(distance));
}

int32_t CTargeter::TargetBoresightFriendly()
{
    TargetBoresightOfAffiliation(kAffiliationFriendly, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

int32_t CTargeter::TargetBoresightHostile()
{
    TargetBoresightOfAffiliation(kAffiliationHostile, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

int32_t CTargeter::TargetBoresightNeutral()
{
    TargetBoresightOfAffiliation(kAffiliationNeutral, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

int32_t CTargeter::TargetBoresightUnknown()
{
    TargetBoresightOfAffiliation(kAffiliationUnknown, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

int32_t CTargeter::TargetBoresightOpponent()
{
    const uint8_t opposing = OpponentOf(GetAffiliation());
    if (opposing != kAffiliationUnaffiliated)
        TargetBoresightOfAffiliation(opposing, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

int32_t CTargeter::TargetBoresightAlly()
{
    const uint8_t own = AllyOf(GetAffiliation());
    if (own != kAffiliationUnaffiliated) TargetBoresightOfAffiliation(own, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

int32_t CTargeter::TargetBoresight()
{
    if (CTargetManager* manager = GetTargetManager())
        manager->SelectBoresightTarget(this, false, true, sBoresightAngle, mfMaxTargetDistance);
    return 0;
}

CGameObject* CTargeter::PickBoresightTarget()
{
    if (CTargetManager* manager = GetTargetManager())
        manager->SelectBoresightTarget(this, false, false, sBoresightAngle, mfMaxTargetDistance);
    return CurrentObject();
}

// --- Automatic choice and revenge ---

int32_t CTargeter::BeginAutoTarget()
{
    if (CTargetManager* manager = GetTargetManager())
        manager->SelectBoresightTarget(this, false, true, sBoresightAngle, mfMaxTargetDistance);
    if (CWeaponsManager* weapons = GetWeaponsManager()) weapons->BeginAutoTarget(this);
    return 0;
}

int32_t CTargeter::EndAutoTarget()
{
    if (CWeaponsManager* weapons = GetWeaponsManager()) weapons->EndAutoTarget(this);
    return 0;
}

CGameObject* CTargeter::AutoTarget(float distance)
{
    if (CGameObject* revenge = TryRevengeTarget()) return revenge;
    const float limit = DistanceOr(distance);
    const float now = GameMilliseconds();
    if (mfLastAutoTargetTime == 0.0f || mfLastAutoTargetTime + sAutoTargetLag < now || !mpCurrentEntry)
        TargetNearOpponent(limit);
    else
        FindNearestOpponentTargetEntry(mpCurrentEntry, this, limit);
    mfLastAutoTargetTime = now;
    return CurrentObject();
}

void CTargeter::SetRevengeTarget(CGameObject* attacker)
{
    if (!attacker) return;
    mRevengeName = attacker->GetName();
    mfRevengeTime = GameSeconds();
}

CGameObject* CTargeter::TryRevengeTarget()
{
    CGameObject* result = nullptr;
    if (!mRevengeName.empty() && GameSeconds() < mfRevengeTime + mfRevengeDropTime) {
        CTargetManager* manager = GetTargetManager();
        if (CDestructible* object = FindDestructible(mRevengeName); object && manager) {
            manager->SelectObject(object, this);
            // An object that is no target is no revenge.
            if (CurrentObject() == object) result = object;
        }
    }
    mRevengeName.clear();
    return result;
}

int32_t CTargeter::TargetRevengeTarget()
{
    if (CGameObject* object = TryRevengeTarget())
        LogDebug("Revenge target %s targeted.", object->GetName().c_str());
    else
        LogDebugString("No revenge target (or revenge target does not exist).");
    return 0;
}

// --- Filters ---

bool CTargeter::IsAllowedByFilters(CGameObject* object) const
{
    if (mpIncludeFilter && !mpIncludeFilter->GetMembers().empty()) return mpIncludeFilter->Contains(object);
    if (mpExcludeFilter) return !mpExcludeFilter->Contains(object);
    return true;
}

int32_t CTargeter::ApplyFilter(CTargetSet*& filter, CTargetSet* set, bool check)
{
    if (set == filter && set) return 0;
    CAbsTargetSetMgr* sets = GetTargetSetMgr();
    CTargetSet* other = &filter == &mpIncludeFilter ? mpExcludeFilter : mpIncludeFilter;
    // One pair stands for both filters on one set: it stays while either
    // uses the set, so the set's going always reaches this targeter.
    if (filter && sets && filter != other) sets->UnlinkTargeter(this, filter, true);
    filter = set;
    CLinkEdits::Note();
    if (!set) return 0;
    if (sets && !sets->HasTargeterSet(this, set)) {
        sets->AddTargeterSet(this, set);
        sets->AddSetTargeter(set, this);
    }
    if (check && mpCurrentEntry && !IsTargetAllowed(CurrentObject())) ReleaseTarget();
    return 0;
}

int32_t CTargeter::ApplyIncludeFilter(CTargetSet* set, bool check) { return ApplyFilter(mpIncludeFilter, set, check); }
int32_t CTargeter::ApplyExcludeFilter(CTargetSet* set, bool check) { return ApplyFilter(mpExcludeFilter, set, check); }

int32_t CTargeter::SetFilterByName(const CValueList& args, bool include)
{
    CTargetSet*& filter = include ? mpIncludeFilter : mpExcludeFilter;
    if (args.GetCount() == 0) return ApplyFilter(filter, nullptr, true);
    const std::string name = args.GetAt(0).ToString();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* set = database ? dynamic_cast<CTargetSet*>(database->FindObjectByName(name)) : nullptr;
    if (!set) {
        LogInfo("Unable to find target set %s.", name.c_str());
        return 0;
    }
    return ApplyFilter(filter, set, args.GetCount() >= 2 ? args.GetAt(1).AsBool() : true);
}

int32_t CTargeter::SetIncludeTargetFilter(const CValueList& args) { return SetFilterByName(args, true); }
int32_t CTargeter::SetExcludeTargetFilter(const CValueList& args) { return SetFilterByName(args, false); }

void CTargeter::ForgetTargetSet(CTargetSet* set)
{
    if (mpIncludeFilter != set && mpExcludeFilter != set) return;
    if (mpIncludeFilter == set) mpIncludeFilter = nullptr;
    if (mpExcludeFilter == set) mpExcludeFilter = nullptr;
    CLinkEdits::Note();
}

// --- Properties ---

uint8_t CTargeter::GetTargeterProperty(const std::string& name, CValue& value)
{
    const uint32_t hash = SecondaryHashString(name);
    if (hash == kTargetHash) {
        CGameObject* target = CurrentObject();
        value.SetString(target ? target->GetName() : std::string("None"));
    } else if (hash == kRevengeDropTimeHash) {
        value.SetFloat(mfRevengeDropTime);
    } else if (hash == kMaxTargetDistanceHash) {
        value.SetFloat(mfMaxTargetDistance);
    } else {
        return 1;
    }
    return 0;
}

uint8_t CTargeter::SetTargeterProperty(const std::string& name, const CValue& value)
{
    const uint32_t hash = SecondaryHashString(name);
    if (hash == kTargetHash)
        SetTargetByName(CValueList(value.ToString(), ','));
    else if (hash == kRevengeDropTimeHash)
        mfRevengeDropTime = value.AsFloat();
    else if (hash == kMaxTargetDistanceHash)
        mfMaxTargetDistance = value.AsFloat();
    else
        return 1;
    return 0;
}

void CTargeter::GetTargeterProperties(CPropertyMap& properties)
{
    for (const char* name : {kTarget, kRevengeDropTime, kMaxTargetDistance}) GetTargeterProperty(name, properties[name]);
}

void CTargeter::GetTargeterPropertyNames(std::vector<std::string>& names)
{
    names.insert(names.end(), {kTarget, kRevengeDropTime, kMaxTargetDistance});
}

// --- Events ---

bool CTargeter::HandleTargetChangeEvent(CTargetChangeEvent& event, CTargetChangeSource*)
{
    if (CWeaponsManager* weapons = GetWeaponsManager()) weapons->AimWeapons(this, event.pTarget);
    return true;
}

bool CTargeter::HandleTargetingEvent(CTargetingEvent& event)
{
    if (!event.pEntry || event.pEntry != mpCurrentEntry) return true;
    CTargetManager* manager = GetTargetManager();
    switch (event.ucKind) {
    case CTargetingEvent::kLeftAffiliations:
        LogInfo("Targeted Destructible \"%s\" changed affiliation.",
            host::CShownText(event.pEntry->pObject->GetName()).c_str());
        // The manager frees the entry with its set right after.
        SetCurrentEntry(nullptr);
        if (CWeaponsManager* weapons = GetWeaponsManager()) weapons->AimWeapons(this, nullptr);
        break;
    case CTargetingEvent::kLeftLists: {
        STargetEntry* old = mpCurrentEntry;
        const uint8_t opposing = OpponentOf(GetAffiliation());
        if (manager && opposing != kAffiliationUnaffiliated)
            manager->FindNearestInList(opposing, this, mfMaxTargetDistance);
        else if (manager)
            manager->MoveTargeter(this, nullptr, true);
        if (mpCurrentEntry == old) {
            RemoveTargeterFromEntry(old, this);
            SetCurrentEntry(nullptr);
            if (CWeaponsManager* weapons = GetWeaponsManager()) weapons->AimWeapons(this, nullptr);
        }
        break;
    }
    default:
        break;
    }
    return true;
}
