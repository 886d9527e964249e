#include "craft/TractorBeam.h"

#include <cmath>

#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"
#include "weapons/Emitter.h"

namespace {

constexpr float kBeamToRadians = 0.017453292f;
constexpr float kBeamToDegrees = 57.29578f;
constexpr uint32_t kBeamReservedRecords = 7;

enum class EBeamProperty : uint8_t {
    kRange,
    kConeAngle,
    kRotationSpeed,
    kMaxNumCaught,
    kTractorCraftIn,
    kTractorInRate,
    kMinTractorInDistance,
    kCatchAllies,
    kCatchPlayerOnly,
    kCatchLargeCraft,
    kRotationAxis,
    kMaxRotation,
};

struct SBeamProperty {
    const char* name;
    EBeamProperty kind;
};

constexpr SBeamProperty kBeamProperties[] = {
    {"range", EBeamProperty::kRange},
    {"coneangle", EBeamProperty::kConeAngle},
    {"rotationspeed", EBeamProperty::kRotationSpeed},
    {"maxnumcaught", EBeamProperty::kMaxNumCaught},
    {"tractorcraftin", EBeamProperty::kTractorCraftIn},
    {"tractorinrate", EBeamProperty::kTractorInRate},
    {"mintractorindistance", EBeamProperty::kMinTractorInDistance},
    {"catchallies", EBeamProperty::kCatchAllies},
    {"catchplayeronly", EBeamProperty::kCatchPlayerOnly},
    {"catchlargecraft", EBeamProperty::kCatchLargeCraft},
    {"rotationaxis", EBeamProperty::kRotationAxis},
    {"maxrotation", EBeamProperty::kMaxRotation},
};

const SBeamProperty* FindBeamProperty(const std::string& name)
{
    for (const SBeamProperty& property : kBeamProperties)
        if (name == property.name) return &property;
    return nullptr;
}

// Both Friendly or both Hostile; a Neutral object is nobody's ally.
bool AreBeamAllies(uint8_t a, uint8_t b)
{
    return a == b && (a == kAffiliationFriendly || a == kAffiliationHostile);
}

CVector3 NodeWorldPosition(CSGNode* node) { return CVector3::FromArray(GetNodeWorldPosition(node)); }

// One row turned towards another: c·a + s·b, kept at unit length so that
// an endless sweep cannot let the rotation grow or shrink frame by frame.
CVector3 TurnedRow(const CVector3& a, const CVector3& b, float c, float s)
{
    CVector3 row = a * c + b * s;
    row.Normalize();
    return row;
}

}  // namespace

CTractorBeam::CTractorBeam()
{
    mHeld.reserve(kBeamReservedRecords);
    SetCollision(kActorCollider | kActorCollidee | kActorTerrainCollisionOff);
    GetCraftManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CCraft::kClassID, this) == 0) mpSinkDatabase = database;
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CTractorBeam::~CTractorBeam()
{
    ReleaseAllCrafts();
    mHeld.clear();
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) mpSinkDatabase->RemoveLifecycleSink(this);
}

CCraftManager* CTractorBeam::GetCraftManager()
{
    static CNamedObjectCache<CCraftManager> manager("CraftMgr");
    return manager.Get();
}

void CTractorBeam::OnAddedToDatabase()
{
    CSimpleAI::OnAddedToDatabase();
    mpEmitter = FindEmitter(this);
}

CEmitter* CTractorBeam::FindEmitter(CGameObject* object)
{
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        for (CGameObject* child : *children) {
            if (child->IsKindOf(kClassID) && dynamic_cast<CTractorBeam*>(child)) continue;
            if (CEmitter* emitter = FindEmitter(child)) return emitter;
        }
    }
    return dynamic_cast<CEmitter*>(object);
}

void CTractorBeam::ResetState()
{
    ReleaseAllCrafts();
    CSimpleAI::ResetState();
}

// --- The frame ---

int32_t CTractorBeam::Update(float seconds)
{
    if (mCaughtCount == 0) Sweep(seconds);
    if (!mpEmitter) {
        // The mission's author learns why the beam never catches.
        if (!mbToldNoEmitter)
            Log(kLogWarning, "Tractor beam %s has no emitter in its model; it catches nothing.",
                host::CShownText(GetFullName()).c_str());
        mbToldNoEmitter = true;
        return 0;
    }

    // The cone's axis: the forward direction of the emitter's parent. An
    // emitter whose parent is no actor gives no axis, and the beam then
    // catches nothing.
    auto* axisOwner = dynamic_cast<CActor*>(mpEmitter->GetParent());
    CCraftManager* crafts = GetCraftManager();
    if (axisOwner && crafts && mCaughtCount < mMaxCaught) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        const float rangeSquared = mfRange * mfRange;
        CVector3 beamPosition;
        GetPosition(beamPosition);
        CSGNode* emitterNode = mpEmitter->GetNode();
        const CVector3 emitterPosition = emitterNode ? NodeWorldPosition(emitterNode) : beamPosition;
        CVector3 axis;
        axisOwner->GetForwardVector(axis);
        for (CCraft* craft : crafts->GetCrafts()) {
            if (mCaughtCount >= mMaxCaught) break;
            if (!IsCandidate(craft, database)) continue;
            CVector3 craftPosition;
            craft->GetPosition(craftPosition);
            if (!((craftPosition - beamPosition).LengthSquared() <= rangeSquared)) continue;
            const CVector3 direction = CVector3::Normalize(craftPosition - emitterPosition);
            if (CVector3::Dot(direction, axis) < mfConeCosine) continue;
            CatchCraft(craft);
        }
    }
    if (mCaughtCount != 0) HoldOrPull(seconds);
    return 0;
}

bool CTractorBeam::IsCandidate(CCraft* craft, CAbsGameObjectDB* database) const
{
    if (!mbCatchLargeCraft && (craft->GetTargetFlags() & CDestructible::kTargetNotSmallCraft) != 0) return false;
    if (!mbCatchAllies && AreBeamAllies(craft->CGameObject::GetAffiliation(), CGameObject::GetAffiliation()))
        return false;
    if (mbCatchPlayerOnly && !(database && database->IsPlayer(craft))) return false;
    return !IsCaught(craft);
}

void CTractorBeam::Sweep(float seconds)
{
    float step = seconds * mfRotationSpeed;
    if (mfMaxRotation >= 0.0f) {
        const float next = mfSweepAngle + step;
        if (next > mfMaxRotation) {
            step = mfMaxRotation - mfSweepAngle;
            mfRotationSpeed = -mfRotationSpeed;
        } else if (next < 0.0f) {
            step = -mfSweepAngle;
            mfRotationSpeed = -mfRotationSpeed;
        }
        mfSweepAngle += step;
    }
    CSGNode* node = GetNode();
    if (!node) return;
    CMatrix3 rotation = node->GetLocalRotation();
    if (step != 0.0f && std::isfinite(step)) {
        const float s = FastSin(step);
        const float c = FastCos(step);
        const CVector3 x = rotation.GetRow(0);
        const CVector3 y = rotation.GetRow(1);
        const CVector3 z = rotation.GetRow(2);
        switch (mRotationAxis) {
        case kAxisX:
            rotation.SetRow(1, TurnedRow(y, z, c, s));
            rotation.SetRow(2, TurnedRow(z, y, c, -s));
            break;
        case kAxisY:
            rotation.SetRow(0, TurnedRow(x, z, c, -s));
            rotation.SetRow(2, TurnedRow(z, x, c, s));
            break;
        case kAxisZ:
            rotation.SetRow(0, TurnedRow(x, y, c, s));
            rotation.SetRow(1, TurnedRow(y, x, c, -s));
            break;
        default:
            break;
        }
    }
    SetRotation(rotation);
}

void CTractorBeam::HoldOrPull(float seconds)
{
    CSGNode* emitterNode = mpEmitter->GetNode();
    const float minSquared = mfMinTractorInDistance * mfMinTractorInDistance;
    for (const std::unique_ptr<SHeldCraft>& record : mHeld) {
        if (!record || !record->pCraft) continue;
        if (!mbTractorCraftIn || !emitterNode) {
            record->pCraft->SetPosition(record->position);
            continue;
        }
        const CVector3 target = NodeWorldPosition(emitterNode);
        const CVector3 toward = target - record->position;
        if (toward.LengthSquared() > minSquared) {
            const CVector3 moved = record->position + CVector3::Normalize(toward) * (seconds * mfTractorInRate);
            // A step too large for the arithmetic leaves the craft where it is.
            if (std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z)) record->position = moved;
        }
        record->pCraft->SetPosition(record->position);
    }
}

// --- Catch and release ---

void CTractorBeam::CatchCraft(CCraft* craft)
{
    SHeldCraft* record = nullptr;
    for (std::unique_ptr<SHeldCraft>& slot : mHeld) {
        if (!slot) slot = std::make_unique<SHeldCraft>();
        if (!slot->pCraft) {
            record = slot.get();
            break;
        }
    }
    if (!record) {
        mHeld.push_back(std::make_unique<SHeldCraft>());
        record = mHeld.back().get();
    }
    record->pCraft = craft;
    CSGNode* node = craft->GetNode();
    record->position = node ? NodeWorldPosition(node) : CVector3();
    ++mCaughtCount;
    CTractorBeamEvent event;
    event.pTractorBeam = this;
    event.pCraft = craft;
    event.ucKind = CTractorBeamEvent::kCaught;
    CTractorBeamSource::SendEvent(event);
}

void CTractorBeam::ReleaseCraftAt(uint32_t index)
{
    if (index >= mHeld.size() || !mHeld[index] || !mHeld[index]->pCraft) return;
    CTractorBeamEvent event;
    event.pTractorBeam = this;
    event.pCraft = mHeld[index]->pCraft;
    event.ucKind = CTractorBeamEvent::kReleased;
    mHeld[index]->pCraft = nullptr;
    --mCaughtCount;
    CTractorBeamSource::SendEvent(event);
}

void CTractorBeam::ReleaseAllCrafts()
{
    for (uint32_t i = 0; i < mHeld.size(); ++i) ReleaseCraftAt(i);
}

bool CTractorBeam::IsCaught(const CCraft* craft) const
{
    for (const std::unique_ptr<SHeldCraft>& record : mHeld)
        if (record && record->pCraft == craft) return true;
    return false;
}

CCraft* CTractorBeam::GetCaughtCraft(uint32_t index) const
{
    return index < mHeld.size() && mHeld[index] ? mHeld[index]->pCraft : nullptr;
}

bool CTractorBeam::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    return HandleGOBLifecycleEvent(event);
}

bool CTractorBeam::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    for (std::unique_ptr<SHeldCraft>& record : mHeld) {
        if (record && record->pCraft && record->pCraft == event.pObject) {
            record->pCraft = nullptr;
            --mCaughtCount;
            break;
        }
    }
    return true;
}

// --- Properties ---

void CTractorBeam::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const SBeamProperty& property : kBeamProperties) names.insert(property.name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTractorBeam::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CTractorBeam::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const SBeamProperty* property = FindBeamProperty(name);
    if (!property) return CActor::GetBuiltinProperty(name, value);
    switch (property->kind) {
    case EBeamProperty::kRange: value.SetFloat(mfRange); break;
    case EBeamProperty::kConeAngle: value.SetFloat(mfConeAngle); break;
    case EBeamProperty::kRotationSpeed: value.SetFloat(mfRotationSpeed); break;
    case EBeamProperty::kMaxNumCaught: value.SetULong(mMaxCaught); break;
    case EBeamProperty::kTractorCraftIn: value.SetBool(mbTractorCraftIn); break;
    case EBeamProperty::kTractorInRate: value.SetFloat(mfTractorInRate); break;
    case EBeamProperty::kMinTractorInDistance: value.SetFloat(mfMinTractorInDistance); break;
    case EBeamProperty::kCatchAllies: value.SetBool(mbCatchAllies); break;
    case EBeamProperty::kCatchPlayerOnly: value.SetBool(mbCatchPlayerOnly); break;
    case EBeamProperty::kCatchLargeCraft: value.SetBool(mbCatchLargeCraft); break;
    case EBeamProperty::kRotationAxis:
        value.SetString(mRotationAxis == kAxisX ? "X" : mRotationAxis == kAxisY ? "Y" : "Z");
        break;
    case EBeamProperty::kMaxRotation: value.SetFloat(mfMaxRotation * kBeamToDegrees); break;
    }
    return kPropertyHandled;
}

uint8_t CTractorBeam::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const SBeamProperty* property = FindBeamProperty(name);
    if (!property) return CActor::SetBuiltinProperty(name, value);
    switch (property->kind) {
    case EBeamProperty::kMaxNumCaught:
        // A negative count becomes a very large maximum.
        mMaxCaught = static_cast<uint32_t>(value.AsLong());
        return kPropertyHandled;
    case EBeamProperty::kTractorCraftIn: mbTractorCraftIn = value.AsBool(); return kPropertyHandled;
    case EBeamProperty::kCatchAllies: mbCatchAllies = value.AsBool(); return kPropertyHandled;
    case EBeamProperty::kCatchPlayerOnly: mbCatchPlayerOnly = value.AsBool(); return kPropertyHandled;
    case EBeamProperty::kCatchLargeCraft: mbCatchLargeCraft = value.AsBool(); return kPropertyHandled;
    case EBeamProperty::kRotationAxis: {
        // Compared exactly: only the capitals name X and Y.
        const std::string axis = value.ToString();
        mRotationAxis = axis == "X" ? kAxisX : axis == "Y" ? kAxisY : kAxisZ;
        return kPropertyHandled;
    }
    default:
        break;
    }
    // A number that is not finite would reach the rotation or the held
    // positions of every later frame: it is ignored.
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return kPropertyHandled;
    switch (property->kind) {
    case EBeamProperty::kRange: mfRange = number; break;
    case EBeamProperty::kConeAngle:
        mfConeAngle = number;
        mfConeCosine = FastCos(number * kBeamToRadians);
        break;
    case EBeamProperty::kRotationSpeed: mfRotationSpeed = number; break;
    case EBeamProperty::kTractorInRate: mfTractorInRate = number; break;
    case EBeamProperty::kMinTractorInDistance: mfMinTractorInDistance = number; break;
    case EBeamProperty::kMaxRotation: mfMaxRotation = number * kBeamToRadians; break;
    default: break;
    }
    return kPropertyHandled;
}

void CTractorBeam::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const SBeamProperty& property : kBeamProperties)
        GetBuiltinProperty(property.name, properties[property.name]);
    CActor::GetBuiltinProperties(properties);
}
