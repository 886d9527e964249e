#include "mission/PropertyConditions.h"

#include "core/Utilities.h"

namespace {

// Radians to degrees, in single precision.
constexpr float kDegreesPerRadian = 57.29578f;

constexpr const char* kBuiltinNames[] = {"x", "y", "z", "pitch", "roll", "yaw"};

bool IsPositionOrRotation(const CActorChangeEvent& event)
{
    return event.ucKind == CActorChangeEvent::kPosition || event.ucKind == CActorChangeEvent::kRotation;
}

}  // namespace

bool propertycompare::Holds(int32_t code, float left, float right)
{
    switch (code) {
    case kGreater: return !(left <= right);
    case kGreaterEqual: return !(left < right);
    case kLess: return left < right;
    case kLessEqual: return left <= right;
    case kEqual: return left == right;
    default: return false;
    }
}

// --- SPropertySide ---

void SPropertySide::Set(const std::string& property)
{
    builtin = 0;
    for (uint8_t i = 0; i < sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]); ++i) {
        if (property == kBuiltinNames[i]) {
            builtin = 1;
            index = i;
            break;
        }
    }
    name = property;
    normalName = NormalizedKey(property);
}

float SPropertySide::BuiltinOf(const CActor& actor) const
{
    switch (index) {
    case kX: return actor.GetPositionX();
    case kY: return actor.GetPositionY();
    case kZ: return actor.GetPositionZ();
    case kPitch: return actor.GetPitch() * kDegreesPerRadian;
    case kRoll: return actor.GetRoll() * kDegreesPerRadian;
    default: return actor.GetYaw() * kDegreesPerRadian;
    }
}

bool SPropertySide::Evaluate(CGameObject* object, const CActor* actor, float& value) const
{
    if (!object) return false;
    if (builtin) {
        // An object that is no actor has no position to give.
        if (!actor) return false;
        value = BuiltinOf(*actor);
        return true;
    }
    const CValue& property = object->GetProperty(name);
    if (property.IsEmpty()) return false;
    value = property.AsFloat();
    return true;
}

namespace {

// The sinks a side needs on its object: attribute changes for a property,
// actor changes for a built-in value of an actor.
template <class Condition>
void AddSideSinks(Condition* condition, const SPropertySide& side, CGameObject* object)
{
    if (!side.builtin)
        object->CAttributeChangeSource::AddSink(condition);
    else if (auto* actor = dynamic_cast<CActor*>(object))
        actor->CActorChangeSource::AddSink(condition);
}

template <class Condition>
void RemoveSideSinks(Condition* condition, CGameObject* object)
{
    object->CAttributeChangeSource::RemoveSink(condition);
    if (auto* actor = dynamic_cast<CActor*>(object)) actor->CActorChangeSource::RemoveSink(condition);
}

}  // namespace

// --- COnPropertyCompare ---

COnPropertyCompare::~COnPropertyCompare()
{
    Unsubscribe();
}

void COnPropertyCompare::Subscribe(CGameObject* object)
{
    if (mSubscribed.pBound == object) return;
    Unsubscribe();
    mSubscribed.BindTo(object);
    AddSideSinks(this, mSide, object);
}

void COnPropertyCompare::Unsubscribe()
{
    if (mSubscribed.pBound) RemoveSideSinks(this, mSubscribed.pBound);
    mSubscribed.Unbind();
}

int32_t COnPropertyCompare::Start()
{
    CAbsGameObjectDB* database = Database();
    CGameObject* object = database ? database->FindObjectByName(mObjectName) : nullptr;
    if (object) {
        Subscribe(object);
        ListenToLifecycle(object->GetClassID());
    } else {
        // Heard when an object of the name is added, whatever its class.
        ListenToAllLifecycle();
    }
    return CMissionCondition::Start();
}

int32_t COnPropertyCompare::Stop()
{
    Unsubscribe();
    StopListening();
    mReevaluate = 1;
    return CMissionCondition::Stop();
}

int32_t COnPropertyCompare::Poll()
{
    mReevaluate = 0;
    SendStatus(CConditionStatusEvent::kPollingDone);
    CAbsGameObjectDB* database = Database();
    if (CGameObject* object = database ? database->FindObjectByName(mObjectName) : nullptr) Test(object);
    return 0;
}

void COnPropertyCompare::Test(CGameObject* object)
{
    float value = 0.0f;
    if (mSide.Evaluate(object, dynamic_cast<const CActor*>(object), value) &&
        propertycompare::Holds(mOperator, value, mValue))
        Trigger();
}

bool COnPropertyCompare::HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*)
{
    // A change made by the condition's own actions while it handles one is
    // not handled again.
    if (mHandling || mSide.builtin || !event.pObject) return true;
    mHandling = 1;
    if (event.name == mSide.normalName && propertycompare::IsKnown(mOperator)) {
        // An empty value compares as 0 here.
        const float value = event.pObject->GetProperty(mSide.name).AsFloat();
        if (propertycompare::Holds(mOperator, value, mValue))
            Trigger();
        else
            SetFired(false);
    }
    mHandling = 0;
    return true;
}

bool COnPropertyCompare::HandleEvent(CActorChangeEvent& event, CActorChangeSource*)
{
    if (!mSide.builtin || !event.pActor || !IsPositionOrRotation(event)) return true;
    if (propertycompare::Holds(mOperator, mSide.BuiltinOf(*event.pActor), mValue)) Trigger();
    return true;
}

void COnPropertyCompare::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (!event.pObject) return;
    // The object heard may have been found under a player's name, which is
    // not its own: it is known by the pointer when it goes.
    const bool subscribed = mSubscribed.pBound == event.pObject;
    if (!subscribed && event.pObject->GetFullName() != mObjectName) return;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!mSubscribed.pBound) Subscribe(event.pObject);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (subscribed) Unsubscribe();
        // Last: a listener may retire the condition.
        SendStatus(CConditionStatusEvent::kUnsatisfiable);
    }
}

// --- COnPropertyCompare2 ---

COnPropertyCompare2::COnPropertyCompare2() = default;

COnPropertyCompare2::~COnPropertyCompare2()
{
    LeaveSecondClass();
    Unsubscribe(0);
    Unsubscribe(1);
}

void COnPropertyCompare2::SetProperties(const std::string& name1, const std::string& name2)
{
    mSides[0].Set(name1);
    mSides[1].Set(name2);
}

void COnPropertyCompare2::SetObjectNames(const std::string& name1, const std::string& name2)
{
    mObjects[0].name = name1;
    mObjects[1].name = name2;
}

void COnPropertyCompare2::Subscribe(int side)
{
    CGameObject* object = mObjects[side].pBound;
    mActors[side] = dynamic_cast<const CActor*>(object);
    if (object) AddSideSinks(this, mSides[side], object);
}

void COnPropertyCompare2::Unsubscribe(int side)
{
    CGameObject* object = mObjects[side].pBound;
    mObjects[side].Unbind();
    mActors[side] = nullptr;
    // One object may stand on both sides: its sinks stay while the other
    // side still holds it.
    if (object && mObjects[1 - side].pBound != object) RemoveSideSinks(this, object);
}

void COnPropertyCompare2::LeaveSecondClass()
{
    if (!mRedirector.GetTarget()) return;
    CAbsGameObjectDB* database = mRedirector.GetDatabase();
    // A database that is no longer the installed one is not asked.
    if (database && database == CAbsGameObjectDB::GetGOD() && database->RemoveLifecycleSink(&mRedirector) != 0)
        return;
    mRedirector.SetTarget(nullptr);
    mRedirector.SetDatabase(nullptr);
}

int32_t COnPropertyCompare2::Start()
{
    CAbsGameObjectDB* database = Database();
    for (int side = 0; side < 2; ++side) {
        Unsubscribe(side);
        mObjects[side].Bind(database);
        Subscribe(side);
    }
    CGameObject* first = mObjects[0].pBound;
    CGameObject* second = mObjects[1].pBound;
    if (!first || !second) {
        ListenToAllLifecycle();
    } else {
        ListenToLifecycle(first->GetClassID());
        if (second->GetClassID() != first->GetClassID() && database && !mRedirector.GetTarget() &&
            database->AddLifecycleSink(second->GetClassID(), &mRedirector) == 0) {
            mRedirector.SetTarget(static_cast<CGOBLifecycleSink*>(this));
            mRedirector.SetDatabase(database);
        }
        Test();
    }
    return CMissionCondition::Start();
}

int32_t COnPropertyCompare2::Stop()
{
    Unsubscribe(0);
    Unsubscribe(1);
    StopListening();
    LeaveSecondClass();
    return CMissionCondition::Stop();
}

void COnPropertyCompare2::Test()
{
    float left = 0.0f;
    float right = 0.0f;
    if (!mSides[0].Evaluate(mObjects[0].pBound, mActors[0], left) ||
        !mSides[1].Evaluate(mObjects[1].pBound, mActors[1], right))
        return;
    if (propertycompare::Holds(mOperator, left, right)) Trigger();
}

bool COnPropertyCompare2::HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*)
{
    if (!mObjects[0].pBound || !mObjects[1].pBound) return true;
    const bool counts = (event.name == mSides[0].normalName && event.pObject == mObjects[0].pBound) ||
                        (event.name == mSides[1].normalName && event.pObject == mObjects[1].pBound);
    if (counts) Test();
    return true;
}

bool COnPropertyCompare2::HandleEvent(CActorChangeEvent& event, CActorChangeSource*)
{
    if (!mSides[0].builtin && !mSides[1].builtin) return true;
    if (!mObjects[0].pBound || !mObjects[1].pBound || !IsPositionOrRotation(event)) return true;
    Test();
    return true;
}

void COnPropertyCompare2::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return;
    int side = -1;
    if (event.pObject == mObjects[0].pBound)
        side = 0;
    else if (event.pObject == mObjects[1].pBound)
        side = 1;
    if (side < 0) return;
    Unsubscribe(side);
    // The same object on the other side goes too.
    if (mObjects[1 - side].pBound == event.pObject) Unsubscribe(1 - side);
    SendStatus(CConditionStatusEvent::kUnsatisfiable);
}
