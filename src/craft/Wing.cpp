#include "craft/Wing.h"

#include <algorithm>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/ExplosionManager.h"

namespace {

constexpr const char* kWingMembers = "members";
constexpr const char* kWingAllowChildren = "allowchildren";

// The members a wing has nodes made for from the start.
constexpr size_t kPreparedMembers = 4;

CVector3 WingNodePosition(CSGNode* node) { return CVector3::FromArray(GetNodeWorldPosition(node)); }

}  // namespace

CWing::CWing()
{
    CActorChangeSource::AddSink(this);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CCraft::kClassID, this) == 0) mpSinkDatabase = database;
    if (CExplosionManager* explosions = mExplosionMgr.Get()) explosions->GetKilledSource().AddSink(this);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    GetAITask();
    // Wings are made as their mission loads; crafts join them in play.
    ReserveMembers(kPreparedMembers);
    mKilledMembers.reserve(kPreparedMembers);
}

CWing::~CWing()
{
    CActorChangeSource::RemoveSink(this);
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) mpSinkDatabase->RemoveLifecycleSink(this);
    while (!GetMembers().empty()) CTargetSet::RemoveMember(*GetMembers().begin());
    mKilledMembers.clear();
    if (CExplosionManager* explosions = mExplosionMgr.Get()) explosions->GetKilledSource().RemoveSink(this);
}

CAITask* CWing::GetAITask()
{
    static CNamedObjectCache<CAITask> task("AITask");
    return task.Get();
}

int32_t CWing::LoadDefaultModel()
{
    if (GetNode()) return 0;
    CClassManager* manager = GetClassManager();
    CZOVObject* made = manager ? manager->CreateObject(CWorldNode::kClassID, nullptr) : nullptr;
    if (!made || !made->IsKindOf(CWorldNode::kClassID)) {
        if (made) manager->DestroyObject(made);
        return 1;
    }
    auto* node = static_cast<CWorldNode*>(made);
    if (auto* engine = FindNamedObject<CAbs3DEngine>("3DEngine"))
        if (CSGNode* root = engine->GetWorldRootNode()) root->AddChild(node);
    node->SetHiddenFlag(true);
    SetNode(node);
    return 0;
}

// --- Members ---

bool CWing::MayJoin(const CCraft* craft) const { return mbAllowChildren || !craft->GetParent(); }

bool CWing::IsMember(const CGameObject* object) const
{
    return GetMembers().count(const_cast<CGameObject*>(object)) != 0;
}

bool CWing::Contains(CGameObject* object) const { return IsMember(object) || IsKilledMember(object); }

bool CWing::IsKilledMember(const CGameObject* object) const
{
    return std::find(mKilledMembers.begin(), mKilledMembers.end(), object) != mKilledMembers.end();
}

void CWing::AddMember(CCraft* craft)
{
    if (!craft || IsMember(craft)) return;
    CTargetSet::AddMember(craft);
    SendAttributeChangeEvent(kWingMembers);
    CenterOnMembers();
}

void CWing::RemoveMember(CCraft* craft)
{
    if (!craft || !IsMember(craft)) return;
    CTargetSet::RemoveMember(craft);
    SendAttributeChangeEvent(kWingMembers);
    CenterOnMembers();
}

CVector3 CWing::MembersCentre() const
{
    CVector3 sum;
    uint32_t count = 0;
    for (CGameObject* member : GetMembers()) {
        auto* craft = static_cast<CCraft*>(member);
        if (CSGNode* node = craft->GetNode()) sum += WingNodePosition(node);
        ++count;
    }
    return count ? sum * (1.0f / static_cast<float>(count)) : sum;
}

void CWing::CenterOnMembers()
{
    mbUpdatingPosition = true;
    SetLocalPosition(MembersCentre());
    mbUpdatingPosition = false;
}

std::string CWing::GetMemberNames() const
{
    std::string names;
    for (CGameObject* member : GetMembers()) {
        if (!names.empty()) names += '|';
        names += member->GetName();
    }
    return names;
}

void CWing::SetMembersFromText(const std::string& text)
{
    while (!GetMembers().empty()) CTargetSet::RemoveMember(*GetMembers().begin());
    CValueList names;
    names.Split(text, '|', 0, 0);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const std::string name = names.GetAt(i).ToString();
        CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
        auto* craft = object && object->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(object) : nullptr;
        if (!craft) {
            mPendingMemberNames.push_back(name);
            continue;
        }
        if (MayJoin(craft)) AddMember(craft);
    }
}

// --- The target set ---

uint32_t CWing::GetCurrentOrder()
{
    CAITask* task = GetAITask();
    if (!task) return kOrderNone;
    for (CGameObject* member : GetMembers()) {
        CBrain* brain = task->FindBrain(member->GetNetID());
        if (!brain) continue;
        std::string thinker;
        brain->GetCurrentThinkerName(thinker);
        // The thinker's own name, without the brain's path before it.
        thinker.erase(0, thinker.find_last_of('\\') + 1);
        if (thinker == "guardplayer") return kOrderGuardPlayer;
        if (thinker == "guard") return kOrderGuard;
        if (thinker == "combat" || thinker == "strafe") return kOrderCombat;
        return kOrderNone;
    }
    return kOrderNone;
}

// --- Events ---

bool CWing::HandleEvent(CActorChangeEvent& event, CEventSink<CActorChangeEvent>::SourceType*)
{
    return HandleActorChangeEvent(event);
}

bool CWing::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) { return HandleGOBLifecycleEvent(event); }

bool CWing::HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType*)
{
    return HandleObjectKilledEvent(event);
}

bool CWing::HandleActorChangeEvent(CActorChangeEvent& event)
{
    if (mbUpdatingPosition || GetMembers().empty() || !GetNode()) return true;
    if (event.ucKind == CActorChangeEvent::kPosition) MoveFormation();
    else if (event.ucKind == CActorChangeEvent::kRotation) TurnFormation();
    return true;
}

void CWing::MoveFormation()
{
    const CVector3 offset = WingNodePosition(GetNode()) - MembersCentre();
    for (CGameObject* member : GetMembers()) {
        auto* craft = static_cast<CCraft*>(member);
        if (CSGNode* node = craft->GetNode()) craft->SetPosition(WingNodePosition(node) + offset);
    }
}

void CWing::TurnFormation()
{
    const CVector3 centre = MembersCentre();
    CMatrix3 undo;
    CMatrix3::Transpose(undo, mPrevOrientation);
    const CMatrix3& turned = GetNode()->GetLocalRotation();
    for (CGameObject* member : GetMembers()) {
        auto* craft = static_cast<CCraft*>(member);
        CSGNode* node = craft->GetNode();
        if (!node) continue;
        const CVector3 offset = WingNodePosition(node) - centre;
        craft->SetPosition(centre);
        CMatrix3 rotation;
        CMatrix3::Multiply(rotation, *GetNodeWorldOrientation(node), undo);
        CMatrix3::Multiply(rotation, rotation, turned);
        craft->SetRotation(rotation);
        craft->SetPosition(centre + rotation.Transform(undo.Transform(offset)));
    }
    CMatrix3::Copy(mPrevOrientation, *GetNodeWorldOrientation(GetNode()));
}

bool CWing::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    CGameObject* object = event.pObject;
    if (!object) return true;
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (IsMember(object)) RemoveMember(static_cast<CCraft*>(object));
        std::erase(mKilledMembers, object);
    } else if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        auto* craft = dynamic_cast<CCraft*>(object);
        if (!craft) return true;
        for (auto it = mPendingMemberNames.begin(); it != mPendingMemberNames.end(); ++it) {
            if (*it != craft->GetFullName()) continue;
            mPendingMemberNames.erase(it);
            if (MayJoin(craft)) AddMember(craft);
            break;
        }
    }
    return true;
}

bool CWing::HandleObjectKilledEvent(CObjectKilledEvent& event)
{
    CGameObject* killed = event.mpKilled;
    if (!killed || !IsMember(killed)) return true;
    RemoveMember(static_cast<CCraft*>(killed));
    if (!IsKilledMember(killed)) mKilledMembers.push_back(killed);
    return true;
}

// --- Properties ---

void CWing::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kWingMembers);
    names.insert(kWingAllowChildren);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CWing::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CWing::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kWingMembers) {
        value.SetString(GetMemberNames());
        return kPropertyHandled;
    }
    if (name == kWingAllowChildren) {
        value.SetBool(mbAllowChildren);
        return kPropertyHandled;
    }
    return CActor::GetBuiltinProperty(name, value);
}

uint8_t CWing::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kWingMembers) {
        SetMembersFromText(value.ToString());
        return kPropertyHandled;
    }
    if (name == kWingAllowChildren) {
        mbAllowChildren = value.AsBool();
        return kPropertyHandled;
    }
    return CActor::SetBuiltinProperty(name, value);
}

void CWing::GetBuiltinProperties(CPropertyMap& properties)
{
    GetBuiltinProperty(kWingMembers, properties[kWingMembers]);
    GetBuiltinProperty(kWingAllowChildren, properties[kWingAllowChildren]);
    CActor::GetBuiltinProperties(properties);
}
