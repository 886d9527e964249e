#include "actorctrl/Director.h"

#include <utility>

#include "actorctrl/SimpleMoveCtrl.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TaskManager.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "motion/ViewManager.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "weapons/ExplosionManager.h"

namespace {

constexpr uint32_t kPlayer = 0;
constexpr float kMaxTargetDistanceSq = 1000000.0f;
const char* const kRunning = "running";
const char* const kCutTime = "cuttime";
const char* const kTimeRemaining = "timeremaining";
const char* const kCraft = "craft";
const uint8_t kViewSet[] = {CDirector::kViewCockpit, CDirector::kViewChase, CDirector::kViewTrack,
                            CDirector::kViewSpinFocus, CDirector::kViewSpinTarget};

CAbsGameObjectDB* Database() { return CAbsGameObjectDB::GetGOD(); }

CGameObject* FindObject(const std::string& name)
{
    CAbsGameObjectDB* database = Database();
    return database ? database->FindObjectByName(name) : nullptr;
}

// Set when the property is not empty and reads true.
bool FlagProperty(CGameObject* object, const std::string& key)
{
    const CValue& value = object->GetProperty(key);
    return !value.IsEmpty() && value.AsBool();
}

// Asked of every craft at each choice: the key is built once.
bool NoDirector(CGameObject* object)
{
    static const std::string key = "nodirector";
    return FlagProperty(object, key);
}

bool IsCraft(CGameObject* object) { return object && object->IsKindOf(CCraft::kClassID); }

bool Watchable(const CCraft* craft) { return craft->IsEnabled() && !craft->IsHidden(); }

// A destructible's "GroundCraft" property is its target flag.
bool IsGroundCraft(CGameObject* object)
{
    if (auto* destructible = dynamic_cast<CDestructible*>(object))
        return (destructible->GetTargetFlags() & CDestructible::kTargetGroundCraft) != 0;
    static const std::string key = "groundcraft";
    return object && FlagProperty(object, key);
}

// Both maxima 0 counts as whole rather than dividing by zero.
float HealthFraction(const CCraft* craft)
{
    const float maximum = craft->GetShieldMaxHitPoints() + craft->GetHullMaxHitPoints();
    if (maximum == 0.0f) return 1.0f;
    return (craft->GetHullHitPoints() + craft->GetShieldHitPoints()) / maximum;
}

// The world position, brought up to date first; none without a node.
bool WorldPosition(CGameObject* object, CVector3& position)
{
    auto* sceneObject = dynamic_cast<CSGGameObject*>(object);
    CSGNode* node = sceneObject ? sceneObject->GetNode() : nullptr;
    if (!node) return false;
    node->Refresh(0x0F);
    const float* p = node->GetWorldPosition();
    position = CVector3(p[0], p[1], p[2]);
    return true;
}

bool IsZero(const CVector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool HasCockpit(const CCraft* craft) { return craft->GetHudPageID() != 0; }

// The craft's current target when it is an actor that moves.
bool TargetMoves(CCraft* craft)
{
    auto* target = dynamic_cast<CActor*>(craft->GetTarget());
    return target && !IsZero(target->GetVelocity());
}

void WarnMissing(const char* shot, const char* missing)
{
    Log(kLogWarning, "Director: %s skipped, \"%s\" is missing.", shot, host::CShownText(missing).c_str());
}

template <class T>
T* FindHelper(const char* shot, const char* name)
{
    T* found = FindNamedObject<T>(name);
    if (!found) WarnMissing(shot, name);
    return found;
}

template <class T>
T* FindWorldObject(const char* shot, const char* name)
{
    T* found = dynamic_cast<T*>(FindObject(name));
    if (!found) WarnMissing(shot, name);
    return found;
}

int32_t ActivateMethod(CImplementsDispatchMethods* object, const CValueList& args)
{
    if (auto* director = dynamic_cast<CDirector*>(object)) director->Activate(args);
    return 0;
}

int32_t DeactivateMethod(CImplementsDispatchMethods* object, const CValueList&)
{
    if (auto* director = dynamic_cast<CDirector*>(object)) director->Deactivate();
    return 0;
}

}  // namespace

CStaticNameSet CDirector::msBuiltinNames;

CDirector::CDirector()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CDirector::~CDirector() = default;

// --- Database and events ---

void CDirector::OnAddedToDatabase()
{
    if (auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr")) explosions->GetKilledSource().AddSink(this);
    CController::OnAddedToDatabase();
}

void CDirector::OnRemovedFromDatabase()
{
    if (auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr"))
        explosions->GetKilledSource().RemoveSink(this);
    CController::OnRemovedFromDatabase();
}

bool CDirector::HandleEvent(CObjectKilledEvent& event, CEventSink<CObjectKilledEvent>::SourceType*)
{
    HandleObjectKilledEvent(event);
    return true;
}

int32_t CDirector::HandleObjectKilledEvent(CObjectKilledEvent& event)
{
    // Stopped, nothing would end the slow motion.
    if (!mbRunning) return 1;
    auto* killed = static_cast<CGameObject*>(event.mpKilled);
    if (IsCraft(killed) && !killed->GetParent()) StartKillShot(dynamic_cast<CCraft*>(killed));
    return 1;
}

// --- Properties ---

void CDirector::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kRunning);
    names.insert(kCutTime);
    names.insert(kTimeRemaining);
    names.insert(kCraft);
    CGameObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CDirector::GetBuiltinPropertyNames() { return msBuiltinNames; }

float CDirector::GetTimeRemaining() const { return mfCutTime - mTimer.GetElapsedMsFloat(); }

uint8_t CDirector::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kRunning) value.SetBool(mbRunning);
    else if (name == kCutTime) value.SetFloat(mfCutTime);
    else if (name == kTimeRemaining) value.SetFloat(GetTimeRemaining());
    else if (name == kCraft) value.SetString(mCraftName);
    else return CController::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CDirector::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kRunning) {
        if (value.AsBool()) Activate(CValueList());
        else Deactivate();
    } else if (name == kCutTime) {
        mfCutTime = value.AsFloat();
    } else if (name == kTimeRemaining || name == kCraft) {
        return 2;
    } else {
        return CController::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CDirector::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kRunning] = CValue(mbRunning);
    properties[kCutTime] = CValue(mfCutTime);
    properties[kCraft] = CValue(mCraftName);
    float remaining = mfCutTime;
    if (mTimer.IsRunning()) {
        const float elapsed = mTimer.GetElapsedMsFloat();
        remaining = elapsed >= mfCutTime ? 0.0f : mfCutTime - elapsed;
    }
    properties[kTimeRemaining] = CValue(remaining);
    CController::GetBuiltinProperties(properties);
}

// --- Script methods ---

int32_t CDirector::RegisterDispatchMethods()
{
    RegisterMethod("Activate", &ActivateMethod);
    RegisterMethod("Deactivate", &DeactivateMethod);
    return CController::RegisterDispatchMethods();
}

int32_t CDirector::UnregisterDispatchMethods()
{
    UnregisterMethod("Activate");
    UnregisterMethod("Deactivate");
    return CController::UnregisterDispatchMethods();
}

int32_t CDirector::Activate(const CValueList& args)
{
    mbNoCockpit = args.GetCount() > 0 && !args.GetAt(0).AsBool();
    ChooseShot();
    if (!mbRunning) {
        LogString("Director activated.", kLogInfo);
        mbRunning = true;
    }
    return 0;
}

int32_t CDirector::Deactivate()
{
    if (!mbRunning) return 0;
    mCraftName.clear();
    mbNoCockpit = false;
    mTimer.Stop();
    mfCutTime = 0.0f;
    LogString("Director deactivated.", kLogInfo);
    mbRunning = false;
    return 0;
}

// --- Update ---

int32_t CDirector::Update(float, float gameMs)
{
    if (!mbRunning) return 0;
    if (gameMs == 0.0f) {
        if (mTimer.IsRunning()) mTimer.Stop();
        return 0;
    }
    if (!mTimer.IsRunning()) {
        mTimer.Start();
        return 0;
    }
    if (mTimer.GetElapsedMsFloat() > mfCutTime) {
        mfCutTime = 0.0f;
        mTimer.Reset();
        ChooseShot();
    }
    return 0;
}

void CDirector::RestartTimer()
{
    mTimer.Reset();
    mTimer.Start();
}

uint32_t CDirector::Roll(uint32_t n) { return n == 0 ? 0 : (mpRandom->Next() & 0x7FFFFFFFu) % n; }

// --- Shot choice ---

bool CDirector::TestView(uint8_t view, CCraft* subject, int32_t& elevation)
{
    CGameObject* spinAround = subject;
    switch (view) {
    case kViewCockpit:
        return HasCockpit(subject) && !mbNoCockpit;
    case kViewChase:
        return !IsZero(subject->GetVelocity());
    case kViewTrack:
        return TargetMoves(subject);
    case kViewSpinTarget:
        spinAround = subject->GetTarget();
        if (!spinAround) return false;
        [[fallthrough]];
    case kViewSpinFocus: {
        CGameObject* orbit = GetOrbitSpinController();
        if (!orbit) return false;
        elevation = IsGroundCraft(spinAround) ? 5 + static_cast<int32_t>(Roll(25))
                                                            : -15 + static_cast<int32_t>(Roll(45));
        int32_t rate = 10 + static_cast<int32_t>(Roll(20));
        if (rate & 1) rate = -rate;
        orbit->SetProperty("elevationangle", CValue(elevation));
        orbit->SetProperty("rotationrate", CValue(rate));
        return true;
    }
    default:
        return false;
    }
}

int32_t CDirector::ChooseShot()
{
    if (mbKillShot) return EndKillShot();
    if (mbFlyBy) EndFlyBy();

    CAbsGameObjectDB* database = Database();
    auto* views = FindHelper<CViewManager>("shot", "ViewMgr");
    mpRandom = FindHelper<CRandom>("shot", "Random");
    if (!database || !views || !mpRandom) return 0;

    // The sweep over every craft, in the database's order. The lists live in
    // the director so that a choice reuses their room.
    database->GetObjectListOfClass(CCraft::kClassID, mObjects, true);
    mEligible.clear();
    mGroundAttack.clear();
    // Of the damaged crafts only the count and the two least healthy matter;
    // of equal fractions the earlier comes first.
    size_t damagedCount = 0;
    std::pair<float, CCraft*> leastHealthy[2] = {{0.0f, nullptr}, {0.0f, nullptr}};
    for (CGameObject* object : mObjects) {
        auto* craft = dynamic_cast<CCraft*>(object);
        if (!craft || craft->GetParent()) continue;
        CGameObject* target = craft->GetTarget();
        if (!target) continue;
        const float fraction = HealthFraction(craft);
        if (fraction <= 0.5f) {
            ++damagedCount;
            if (!leastHealthy[0].second || fraction < leastHealthy[0].first) {
                leastHealthy[1] = leastHealthy[0];
                leastHealthy[0] = {fraction, craft};
            } else if (!leastHealthy[1].second || fraction < leastHealthy[1].first) {
                leastHealthy[1] = {fraction, craft};
            }
        }
        // The property lookup last: it costs the most.
        if (!Watchable(craft)) continue;
        CVector3 from;
        CVector3 to;
        if (!WorldPosition(craft, from) || !WorldPosition(target, to)) continue;
        const CVector3 d(to.x - from.x, to.y - from.y, to.z - from.z);
        if (d.x * d.x + d.y * d.y + d.z * d.z > kMaxTargetDistanceSq) continue;
        if (NoDirector(craft)) continue;
        mEligible.push_back(craft);
        if (IsGroundCraft(craft)) mGroundAttack.push_back(craft);
    }

    // The subject.
    CCraft* subject = nullptr;
    uint8_t view = kViewNone;
    if (Roll(100) < 40) {
        auto* player = dynamic_cast<CCraft*>(database->GetPlayer(kPlayer));
        if (player && Watchable(player)) {
            subject = player;
            if (HasCockpit(player) && !mbNoCockpit && Roll(100) < 40) view = kViewCockpit;
        }
    }
    if (!subject && mEligible.empty()) {
        // The last watchable craft of the sweep, a ground craft before any other.
        CCraft* lastGround = nullptr;
        CCraft* lastAir = nullptr;
        for (CGameObject* object : mObjects) {
            auto* craft = dynamic_cast<CCraft*>(object);
            if (!craft || craft->GetParent() || !Watchable(craft) || NoDirector(craft)) continue;
            (IsGroundCraft(craft) ? lastGround : lastAir) = craft;
        }
        subject = lastGround ? lastGround : lastAir;
        if (!subject) return 0;
    }
    if (!subject && damagedCount > 0) {
        const uint32_t threshold = damagedCount == 1 ? 40 : damagedCount == 2 ? 55 : damagedCount <= 4 ? 70 : 95;
        if (Roll(100) < threshold) {
            const bool current = leastHealthy[0].second->GetName() == mCraftName;
            subject = current && damagedCount > 1 ? leastHealthy[1].second : leastHealthy[0].second;
        }
    }
    if (!subject && !mGroundAttack.empty() && Roll(100) < 30)
        subject = mGroundAttack[Roll(static_cast<uint32_t>(mGroundAttack.size()))];
    if (!subject) subject = mEligible[Roll(static_cast<uint32_t>(mEligible.size()))];

    mCraftName = subject->GetName();
    views->SetViewFocus(subject, kPlayer);

    // The view: a fly-by ends the choice; otherwise a view the subject allows.
    int32_t elevation = 0;
    if (view == kViewNone) {
        for (;;) {
            if (Roll(100) < 17) return StartFlyBy(subject);
            view = kViewSet[Roll(5)];
            if (TestView(view, subject, elevation)) break;
        }
    }
    RemoveCameraControllers();
    views->ChangeView(view, kPlayer);
    auto refused = [&] {
        const uint8_t current = views->GetCurrentView(kPlayer);
        return current == kViewNone || current == kViewFocus || current == kViewTarget;
    };
    if (refused()) {
        // Each other view once; when none is taken the screen keeps what it
        // has until the next cut.
        const uint8_t first = view;
        for (uint8_t other : kViewSet) {
            if (other == first || !TestView(other, subject, elevation)) continue;
            views->ChangeView(other, kPlayer);
            view = other;
            if (!refused()) break;
        }
    }

    // The cut time: shorter for spins below the subject and around ground targets.
    mfCutTime = 0.0f;
    CGameObject* target = subject->GetTarget();
    if (view == kViewSpinTarget && IsGroundCraft(target))
        mfCutTime = 3000.0f + static_cast<float>(Roll(2000));
    else if ((view == kViewSpinFocus || view == kViewSpinTarget) && elevation < 0)
        mfCutTime = 3000.0f + static_cast<float>(Roll(2000));
    else
        mfCutTime = 5000.0f + static_cast<float>(Roll(1000));
    mTimer.Start();
    return 0;
}

CGameObject* CDirector::GetOrbitSpinController()
{
    CAbsGameObjectDB* database = Database();
    if (!database) return nullptr;
    if (mOrbitSpinNetID)
        if (CGameObject* held = database->FindObjectMadeHere(mOrbitSpinNetID)) return held;
    CGameObject* orbit = database->FindObjectByName("_orbitspin");
    mOrbitSpinNetID = orbit ? orbit->GetNetID() : 0;
    return orbit;
}

// --- Camera controllers ---

void CDirector::RunLine(const std::string& line)
{
    auto* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) {
        WarnMissing(line.c_str(), "ScriptEngine");
        return;
    }
    std::string errorText;
    int32_t errorArgument = 0;
    const CValueList noArguments;
    engine->ExecuteLine(line, errorText, errorArgument, &noArguments);
}

void CDirector::RemoveCameraControllers()
{
    // Built once: a line this long would otherwise be a new string at each cut.
    static const std::string lines[] = {"ctrl- _track", "ctrl- _orbitspin", "ctrl- _orbit", "ctrl- _chase"};
    for (const std::string& line : lines) RunLine(line);
}

// --- Special shots ---

int32_t CDirector::StartKillShot(CCraft* craft)
{
    const char* shot = "kill shot";
    auto* tasks = FindHelper<CTaskManager>(shot, "TaskMgr");
    auto* views = FindHelper<CViewManager>(shot, "ViewMgr");
    CGameObject* orbit = GetOrbitSpinController();
    if (!orbit) WarnMissing(shot, "_orbitspin");
    auto* mover = FindWorldObject<CSimpleMoveCtrl>(shot, "_SimpleMover");
    auto* mark = FindWorldObject<CActor>(shot, "_mark5");
    CSGNode* node = craft ? craft->GetNode() : nullptr;
    if (!tasks || !views || !orbit || !mover || !mark || !node) return 0;

    node->Refresh(0x1F);
    const float* p = node->GetWorldPosition();
    mark->SetPosition(CVector3(p[0], p[1], p[2]));
    mark->SetWorldRotation(node->GetWorldRotation());
    mark->SetVelocity(craft->GetVelocity());
    views->SetViewFocus(mark, kPlayer);
    const CVector3 zero;
    mover->AddMovingActor(mark, zero, zero, zero, 0, 99999.0f, 0.0f, 0.0f);
    orbit->SetProperty("elevationangle", CValue(uint32_t{15}));
    orbit->SetProperty("rotationrate", CValue(36.0f));
    orbit->SetProperty("angle", CValue(25.0f));
    orbit->SetProperty("radius", CValue(30.0f * node->GetBoundingSphere().radius));
    views->ChangeView(kViewSpinFocus, kPlayer);
    mfCutTime = kKillShotMs;
    RestartTimer();
    tasks->SetTimeScale(kKillShotTimeScale);
    mbKillShot = true;
    return 0;
}

int32_t CDirector::EndKillShot()
{
    // The game never stays in slow motion, whatever else is missing.
    mbKillShot = false;
    const char* shot = "kill-shot spin";
    auto* tasks = FindHelper<CTaskManager>(shot, "TaskMgr");
    if (tasks) tasks->SetTimeScale(1.0f);
    auto* views = FindHelper<CViewManager>(shot, "ViewMgr");
    auto* mover = FindWorldObject<CSimpleMoveCtrl>(shot, "_SimpleMover");
    auto* mark = FindWorldObject<CActor>(shot, "_mark5");
    if (!tasks || !views || !mover || !mark) return 0;
    mover->RemoveMovingActor(mark);
    views->SetViewFocus(mark, kPlayer);
    views->ChangeView(kViewSpinFocus, kPlayer);
    mfCutTime = kKillSpinMs;
    RestartTimer();
    return 0;
}

int32_t CDirector::StartFlyBy(CCraft* craft)
{
    const char* shot = "fly-by";
    auto* views = FindHelper<CViewManager>(shot, "ViewMgr");
    auto* mark = FindWorldObject<CActor>(shot, "_fbmark");
    auto* engine = FindHelper<CScriptEngine>(shot, "ScriptEngine");
    CSGNode* node = craft ? craft->GetNode() : nullptr;
    CSGNode* markNode = mark ? mark->GetNode() : nullptr;
    if (!views || !mark || !engine || !node || !markNode) return 0;

    views->DeactivateView(kPlayer);
    RemoveCameraControllers();
    node->Refresh(0x0F);
    const float* p = node->GetWorldPosition();
    mark->SetPosition(CVector3(p[0], p[1], p[2]));
    const CVector3 ahead = node->GetWorldRotation().GetRow(1);
    const float* local = markNode->GetLocalPosition();
    CVector3 position(local[0] + ahead.x * 300.0f, local[1] + ahead.y * 300.0f, local[2] + ahead.z * 300.0f);
    const CVector3 side = markNode->GetLocalRotation().GetRow(0);
    const float offset = 2.0f * craft->GetBoundingRadius();
    position = CVector3(position.x + side.x * offset, position.y + side.y * offset, position.z + side.z * offset);
    mark->SetLocalPosition(position);
    RunLine("ctrl+ _track, _external, focus, _fbmark, link, " + craft->GetName());
    RunLine("cam _external");
    mfCutTime = kFlyByMs;
    RestartTimer();
    mbFlyBy = true;
    return 0;
}

int32_t CDirector::EndFlyBy()
{
    RunLine("ctrl- _track");
    mbFlyBy = false;
    return 0;
}
