#include "weapons/LittleLerper.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"

namespace {

CLittleLerper* AsLerper(CImplementsDispatchMethods* object) { return dynamic_cast<CLittleLerper*>(object); }

template <void (CLittleLerper::*Method)()>
int32_t PlainMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CLittleLerper* lerper = AsLerper(object)) (lerper->*Method)();
    return 0;
}

int32_t MethodKeys(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CLittleLerper* lerper = AsLerper(object)) lerper->LogKeys();
    return 0;
}

struct SLerperMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SLerperMethod kLerperMethods[] = {
    {"Play", &PlainMethod<&CLittleLerper::Play>},   {"Stop", &PlainMethod<&CLittleLerper::Stop>},
    {"Reset", &PlainMethod<&CLittleLerper::Reset>}, {"Clear", &PlainMethod<&CLittleLerper::Clear>},
    {"Keys", &MethodKeys},
};

}  // namespace

CLittleLerper::CLittleLerper()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CLittleLerper::~CLittleLerper() { LeaveRegistration(); }

void CLittleLerper::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {"loop", "target", "property", "time", "value"}) names.insert(name);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CLittleLerper::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CLittleLerper::LeaveRegistration()
{
    CAbsGameObjectDB* database = mRedirector.GetDatabase();
    if (database && database == CAbsGameObjectDB::GetGOD()) database->RemoveLifecycleSink(&mRedirector);
    // A database that is no longer installed has gone with its sinks.
    mRedirector.SetTarget(nullptr);
    mRedirector.SetDatabase(nullptr);
}

void CLittleLerper::SetTarget(const std::string& name)
{
    LeaveRegistration();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    mpTarget = database ? database->FindObjectByName(name) : nullptr;
    if (!mpTarget) return;
    if (database->AddLifecycleSink(mpTarget->GetClassID(), &mRedirector) == 0) {
        mRedirector.SetTarget(this);
        mRedirector.SetDatabase(database);
    } else {
        // Nothing would tell of its destruction: do not hold on to it.
        mpTarget = nullptr;
    }
}

bool CLittleLerper::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject == mpTarget) mpTarget = nullptr;
    return true;
}

void CLittleLerper::Reset()
{
    mTime = 0.0f;
    mKeyIndex = 0;
    Stop();
}

void CLittleLerper::Clear()
{
    Reset();
    mKeys.clear();
}

void CLittleLerper::LogKeys() const
{
    for (const SKey& key : mKeys)
        Log(kLogInfo, "Time: %.2f  Value: %.2f", static_cast<double>(key.time), static_cast<double>(key.value));
}

bool CLittleLerper::Update(float gameMs)
{
    if (!mpTarget || mProperty.empty() || !IsPlaying() || gameMs == 0.0f || mKeys.size() < 2) return true;
    mTime += 0.001f * gameMs;
    const uint32_t last = static_cast<uint32_t>(mKeys.size()) - 1;
    mKeyIndex = std::min(mKeyIndex, last - 1);
    while (mKeyIndex + 1 < last && mKeys[mKeyIndex + 1].time < mTime) ++mKeyIndex;
    const SKey from = mKeys[mKeyIndex];
    const SKey to = mKeys[mKeyIndex + 1];
    const float span = to.time - from.time;
    // Two keys at one time have no inside: past the segment's end at once.
    const float t = span != 0.0f ? (mTime - from.time) / span : 2.0f;
    float value;
    if (t <= 1.0f) {
        value = (1.0f - t) * from.value + t * to.value;
    } else {
        value = to.value;
        if (IsLooping()) {
            mTime -= to.time;
            mKeyIndex = 0;
        }
    }
    mpTarget->SetBuiltinProperty(mProperty, CValue(value));
    return true;
}

int32_t CLittleLerper::RegisterDispatchMethods()
{
    const int32_t result = CGameObject::RegisterDispatchMethods();
    for (const SLerperMethod& method : kLerperMethods) RegisterMethod(method.name, method.handler);
    return result;
}

int32_t CLittleLerper::UnregisterDispatchMethods()
{
    const int32_t result = CGameObject::UnregisterDispatchMethods();
    for (const SLerperMethod& method : kLerperMethods) UnregisterMethod(method.name);
    return result;
}

uint8_t CLittleLerper::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == "loop") value.SetBool(IsLooping());
    else if (name == "target") value.SetString(mpTarget ? mpTarget->GetFullName() : std::string("NULL"));
    else if (name == "property") value.SetString(mProperty);
    else if (name == "time") value.SetFloat(mKeyTime);
    else if (name == "value") value.SetFloat(mKeyValue);
    else return CGameObject::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CLittleLerper::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "loop") {
        if (value.AsBool()) mFlags |= kLoop;
        else mFlags &= ~kLoop;
    } else if (name == "target") {
        SetTarget(value.ToString());
    } else if (name == "property") {
        // Property hooks take their names normalised.
        mProperty = NormalizedKey(value.ToString());
    } else if (name == "time") {
        mKeyTime = value.AsFloat();
    } else if (name == "value") {
        mKeyValue = value.AsFloat();
        mKeys.push_back({mKeyTime, mKeyValue});
    } else {
        return CGameObject::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CLittleLerper::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : {"target", "property", "loop", "time", "value"}) GetBuiltinProperty(name, properties[name]);
    CGameObject::GetBuiltinProperties(properties);
}
