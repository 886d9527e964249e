// The overseer's shared small operations: console lines, controller-map
// stacks, the curtain, vibration, cameras and pad removal.
#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "core/Log.h"
#include "core/MemoryManager.h"
#include "core/PropertySet.h"
#include "core/Random.h"
#include "gameflow/GameARC.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "motion/ViewManager.h"
#include "engine3d/Abs3DEngine.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"
#include "core/StorageMedium.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "engine3d/Renderer.h"
#include "gameflow/Overseer.h"
#include "input/ControllerMapper.h"
#include "input/InputEventRedirector.h"
#include "input/InputManager.h"
#include "input/Joystick.h"
#include "script/ScriptEngine.h"
#include "weapons/Letterbox.h"

namespace {
// The pads' redirectors pass on the events of one controller each.
constexpr uint32_t kRedirectorEventMask = CInputManager::kMaskJoystick;
// The pads' vibration controllers and the methods that stop them, in the
// order they are called; made with the program, not per call.
const std::string kRumbleControllers[] = {"_ffeedbackctrl", "_ffeedbackctrl2"};
const std::string kRumbleStops[] = {"SetAmplitude", "SetAmplitudeMultiplier"};
// The lines that give the pads back the configured strength.
const std::string kRestoreRumble[] = {"Config_JoyRumble1 $gJoyRumble", "Config_JoyRumble2 $gJoyRumble"};
}  // namespace

COverseer::COverseer()
{
    mPauseTimer.Start();
    ResetObjectives();
    mRumbleStopArgs.Add(CValue(0.0f));
}

COverseer::~COverseer()
{
    DetachVideoManager();
    DetachCreditsSink();
    DeleteInputRedirectors();
}

void COverseer::DeleteInputRedirectors()
{
    for (CInputEventRedirector*& redirector : mpRedirectors) {
        delete redirector;
        redirector = nullptr;
    }
}

CCatalogManager* COverseer::GetCatalogManager() { return mCatalogManager.Get(); }
CStreamManager* COverseer::GetStreamManager() { return mStreamManager.Get(); }
C3DSoundManager* COverseer::Get3DSoundManager() { return m3DSoundManager.Get(); }
CScriptEngine* COverseer::GetScriptEngine() { return mScriptEngine.Get(); }
CControllerMapper* COverseer::GetControllerMapper() { return mControllerMapper.Get(); }
CAbs3DEngine* COverseer::Get3DEngine() { return m3DEngine.Get(); }
CResourceManager* COverseer::GetResourceManager() { return mResourceManager.Get(); }
CInputManager* COverseer::GetInputManager() { return mInputManager.Get(); }

int32_t COverseer::RunCommand(const std::string& line)
{
    CScriptEngine* engine = GetScriptEngine();
    if (!engine) return 1;
    std::string errorText;
    int32_t errorArgument = 0;
    return engine->ExecuteLine(line, errorText, errorArgument, nullptr);
}

int32_t COverseer::PushControllerMap(const std::string& name, uint32_t player)
{
    if (player >= 2) return 1;
    // Player 2's maps wait until a second player joins.
    if (player == 1 && GetNumPlayers() < 2) return 0;
    CControllerMapper* mapper = GetControllerMapper();
    if (!mapper) return 1;
    return mapper->PushControllerMap(name, player);
}

int32_t COverseer::PopAllControllerMaps()
{
    CControllerMapper* mapper = GetControllerMapper();
    if (!mapper) return 1;
    int32_t result = mapper->PopAllControllerMaps(0);
    if (result == 0 && GetNumPlayers() >= 2) result = mapper->PopAllControllerMaps(1);
    return result;
}

int32_t COverseer::PopBothToDepth(uint32_t depth)
{
    CControllerMapper* mapper = GetControllerMapper();
    if (!mapper) return 1;
    // A stack already at or below the depth has nothing to give up.
    auto popTo = [&](uint32_t controller) {
        return mapper->GetMapStackDepth(controller) <= depth ? 0 : mapper->PopControllerMapsToDepth(depth, controller);
    };
    int32_t result = popTo(0);
    if (result == 0 && GetNumPlayers() >= 2) result = popTo(1);
    return result;
}

int32_t COverseer::PopToBaseControllerMaps()
{
    return PopBothToDepth(1);
}

int32_t COverseer::PopToBaseMapsNoTrigger()
{
    const int32_t result = PopToBaseControllerMaps();
    mbTriggerBlocked = true;
    return result;
}

int32_t COverseer::PushTriggerMap()
{
    PushControllerMap("trigger", 0);
    if (GetNumPlayers() >= 2) PushControllerMap("trigger", 1);
    mbTriggerBlocked = false;
    return 0;
}

int32_t COverseer::LoadPlayerControllerMap(const std::string& name, uint32_t player)
{
    if (player >= 2) return 1;
    CControllerMapper* mapper = GetControllerMapper();
    if (!mapper) return 1;
    std::string base = NormalizedKey(GetPathFileTitle(name));
    if (player == 1) base += "2";
    const int32_t result = mapper->LoadControllerMap(base + ".ctrl");
    if (result == 0) mPlayerBaseMaps[player] = base;
    return result;
}

void COverseer::BeginNoInput()
{
    if (mNoInputMode != kNoInputOff) return;
    mNoInputMode = kNoInputMapPushed;
    CControllerMapper* mapper = GetControllerMapper();
    mSavedMapDepth = mapper ? mapper->GetMapStackDepth(0) : 0;
    PushControllerMap("noinput", 0);
    if (GetNumPlayers() >= 2) PushControllerMap("noinput", 1);
    mStepTimer.Reset();
    mStepTimer.Start();
}

void COverseer::EndNoInput()
{
    if (mNoInputMode == kNoInputOff) return;
    mNoInputMode = kNoInputOff;
    PopBothToDepth(mSavedMapDepth);
    mSavedMapDepth = 0;
    mStepTimer.Stop();
}

void COverseer::CloseCurtain()
{
    if (!mpCurtain) return;
    if (mpCurtain->IsHidden()) mpCurtain->SetHidden(false);
    mpCurtain->HideNow();
    mpCurtain->BeginShow();
}

void COverseer::OpenCurtain()
{
    if (!mpCurtain) return;
    if (mpCurtain->IsHidden()) mpCurtain->SetHidden(false);
    mpCurtain->ShowFullNow();
    mpCurtain->BeginHide();
}

void COverseer::HideCurtain()
{
    if (!mpCurtain) return;
    mpCurtain->HideNow();
    if (!mpCurtain->IsHidden()) mpCurtain->SetHidden(true);
}

void COverseer::CoverScreen()
{
    if (!mpCurtain) return;
    if (mpCurtain->IsHidden()) mpCurtain->SetHidden(false);
    mpCurtain->ShowFullNow();
}

void COverseer::StopRumble()
{
    // What the console lines "_ffeedbackctrl.SetAmplitude 0.0" and the
    // like did, called directly with an argument list kept for it: the end
    // sequences stop the vibration several times in play, and each line
    // built its names and arguments anew.
    if (!GetScriptEngine()) return;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (const std::string& method : kRumbleStops) {
        for (const std::string& name : kRumbleControllers) {
            CGameObject* controller = database ? database->FindObjectByName(name) : nullptr;
            if (!controller) {
                Log(kLogWarning, "Dispatch object \"%s\" could not be found.", host::CShownText(name).c_str());
                continue;
            }
            controller->InvokeMethod(method, mRumbleStopArgs);
        }
    }
}

void COverseer::RestoreRumbleSettings()
{
    for (const std::string& line : kRestoreRumble) RunCommand(line);
}

void COverseer::DetachCameraControllers()
{
    static constexpr std::array<const char*, 17> kControllers = {
        "_chase", "_chase2",  "_fm",        "_fm2",     "_freemove",  "_glue",       "_leadinctrl", "_mousemove", "_mouserotate",
        "_orbit", "_orbit2", "_orbitspin", "_orbitspin2", "_track", "_track2", "_shake",      "_shake2"};
    for (const char* controller : kControllers) RunCommand(std::string("ctrl- ") + controller);
}

namespace {

// The spin view the pause menu and the end sequences switch to.
constexpr uint8_t kSpinViewKind = 6;

}  // namespace

int32_t COverseer::NextRandom()
{
    CRandom* random = FindNamedObject<CRandom>("Random");
    if (!random) return 0;
    const int32_t value = static_cast<int32_t>(random->Next());
    // The most negative value has no positive twin: fold it to 0.
    return value == INT32_MIN ? 0 : (value < 0 ? -value : value);
}

void COverseer::SetOrbitAngles(CGameObject* orbit, int32_t elevationRange, int32_t elevationBase)
{
    orbit->SetProperty("elevationangle", CValue(static_cast<float>(NextRandom() % elevationRange + elevationBase)));
    int32_t rate = NextRandom() % 15 + 15;
    if (rate % 2 != 0) rate = -rate;
    orbit->SetProperty("rotationrate", CValue(static_cast<float>(rate)));
}

void COverseer::StartPauseSpinViews()
{
    CViewManager* views = FindNamedObject<CViewManager>("ViewMgr");
    if (!views) return;
    CGameObject* spins[2] = {FindObject("_orbitspin"), FindObject("_orbitspin2")};
    for (uint32_t player = 0; player < 2; ++player) {
        if (player == 1 && (GetNumPlayers() < 2 || !FindObject("_player2"))) break;
        if (!views->GetViewItem(player, false)) continue;
        mSavedViewKinds[player] = views->GetCurrentView(player);
        if (spins[player]) SetOrbitAngles(spins[player], 35, -5);
        views->ChangeView(kSpinViewKind, player);
    }
}

void COverseer::RestorePauseViews()
{
    CViewManager* views = FindNamedObject<CViewManager>("ViewMgr");
    for (uint32_t player = 0; player < 2; ++player) {
        if (mSavedViewKinds[player] < 0) continue;
        if (views) views->ChangeView(static_cast<uint8_t>(mSavedViewKinds[player]), player);
        mSavedViewKinds[player] = -1;
    }
}

void COverseer::StartSafeActorOrbit()
{
    RunCommand("_director.deactivate");
    DetachCameraControllers();
    if (!mbARCRunning || !mpARC) return;
    CPropertySet* step = mpARC->GetStep(mStepIndex);
    if (!step) return;
    const CValue& value = step->GetProperty("safe_actors");
    if (value.IsEmpty()) return;
    std::vector<std::string> actors;
    const std::string& list = value.AsString();
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string name = list.substr(start, comma - start);
        TrimLeft(name);
        TrimRight(name);
        if (!name.empty()) actors.push_back(name);
        start = comma + 1;
    }
    if (actors.empty()) return;
    const std::string& name = actors[static_cast<size_t>(NextRandom()) % actors.size()];
    CGameObject* actor = FindObject(name);
    if (!actor) return;
    if (CGameObject* orbit = FindObject("_orbitspin")) SetOrbitAngles(orbit, 25, 5);
    RunCommand("ctrl+ _orbitspin, _external, focus, " + name);
    if (actor->IsHidden()) RunCommand("set _orbitspin.radius = 100.0");
}

void COverseer::CreateInputRedirectors()
{
    for (uint32_t pad = 0; pad < 2; ++pad) {
        if (mpRedirectors[pad]) continue;
        mpRedirectors[pad] = new CInputEventRedirector(kRedirectorEventMask, pad);
        mpRedirectors[pad]->SetGameSink(this);
    }
}

bool COverseer::HandleEvent(CJoystickStatusEvent& event, CEventSink<CJoystickStatusEvent>::SourceType*)
{
    return HandleJoystickStatusEvent(event);
}

bool COverseer::HandleJoystickStatusEvent(CJoystickStatusEvent& event)
{
    if (event.mJoystickIndex < 2) {
        if (event.mStatus == CJoystickStatusEvent::kPadReadable) mbPadPresent[event.mJoystickIndex] = true;
        else if (event.mStatus == CJoystickStatusEvent::kPadLost) mbPadPresent[event.mJoystickIndex] = false;
    }
    Wake();
    return true;
}

void COverseer::CheckControllerRemoved()
{
    if (!mbARCRunning || mStepPhase != kPhasePlay || mMenuRequest != 0) return;
    for (uint8_t state : mEndSequenceStates)
        if (state != 0) return;
    const bool padLost = !mbPadPresent[0] || (GetNumPlayers() >= 2 && !mbPadPresent[1]);
    if (!padLost) return;
    if (mpTaskManager) mpTaskManager->PauseGameClock();
    mbPauseRequested = true;
}

void COverseer::ClearReflexBlur()
{
    CBinsOffScope binsOff;
    if (CRenderer* renderer = FindNamedObject<CRenderer>("Renderer")) renderer->SetProperty("reflexblur", CValue(0.0f));
}

namespace {

// The game-object database's mark of the world before a cut-scene.
constexpr const char* kCineractiveMark = "_cineractive";

CAnimationCtrl* FindAnimator()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    return database ? dynamic_cast<CAnimationCtrl*>(database->FindObjectByName("_Animator")) : nullptr;
}

}  // namespace

void COverseer::ClearScreenNow()
{
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CAbs3DEngine* engine = Get3DEngine();
    if (CRenderer* renderer = engine ? engine->GetRenderer() : nullptr) renderer->ClearAndSwap(kBlack);
}

int32_t COverseer::StartCineractive(const std::string& cutscene, const std::string& stream, const std::string& endEvent)
{
    CAnimationCtrl* animator = FindAnimator();
    CStreamManager* streams = GetStreamManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const std::string title = GetPathFileTitle(stream);
    if (mpTaskManager) mSavedGameTimes[0] = mpTaskManager->GetGameTime();
    mMovieName.clear();
    if (!endEvent.empty()) mCineractiveEndEvent = endEvent;

    if (streams) streams->StopAllStreams();
    RunCommand("stream-");
    uint32_t mark = 0;
    if (database) database->SetBookmark(kCineractiveMark, mark);
    ClearScreenNow();

    // The cut-scene's sound is read whole before the scene starts.
    if (streams) {
        streams->SetOption("synchronous", "true");
        streams->LoadStream(title.c_str(), 0, 1, 1.0f);
        streams->SetOption("synchronous", "false");
    }
    ClearScreenNow();

    if (animator) animator->SetCinematicMode(true);
    const int32_t result = RunCommand("ViewCutscene " + cutscene);
    ClearScreenNow();
    if (result != 0) {
        if (database) database->RemoveBookmark(kCineractiveMark);
        if (animator) animator->SetCinematicMode(false);
        mCineractiveEndEvent.clear();
        return result;
    }

    RunCommand("_letterbox.onfull");
    ClearScreenNow();
    if (CInputManager* input = GetInputManager()) {
        for (uint32_t pad = 0; pad < GetNumPlayers() && pad < 2; ++pad)
            if (CJoystick* joystick = input->GetJoystick(pad)) joystick->AssignPort(pad, 0);
    }
    for (uint32_t player = 0; player < GetNumPlayers(); ++player) {
        if (CGameObject* craft = database ? database->GetPlayer(player) : nullptr) {
            craft->Disable();
            craft->SetHidden(true);
        }
    }
    BeginNoInput();
    if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->SelectVolumeTable(1);
    if (streams) streams->PlayLoadedStream(0, 1, mDialogueVolume);
    if (mpTaskManager) mpTaskManager->ResumeGameClock();
    ClearScreenNow();
    return 0;
}

void COverseer::EndCineractive(const std::string& eventName)
{
    CStreamManager* streams = GetStreamManager();
    if (streams) streams->StopAllStreams();
    EndNoInput();
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->RevertToBookmark(kCineractiveMark);
    if (CAnimationCtrl* animator = FindAnimator()) animator->SetCinematicMode(false);
    RunCommand("_letterbox.offfull");

    ShowPlayerCrafts();
    if (CCatalogManager* catalogs = GetCatalogManager()) catalogs->SelectVolumeTable(0);
    if (mbARCRunning && mStepPhase == kPhasePlay && mpARC && streams) {
        if (CPropertySet* step = mpARC->GetStep(mStepIndex)) {
            const CValue& soundtrack = step->GetProperty("Soundtrack");
            if (!soundtrack.IsEmpty())
                streams->PlayStream(GetPathFileTitle(soundtrack.ToString()).c_str(), 0, 0, mMusicVolume);
        }
    }
    if (mpTaskManager) {
        mpTaskManager->ResumeTask("collision");
        mpTaskManager->SetGameTime(mSavedGameTimes[0]);
    }
    if (!eventName.empty()) RunCommand("EventFire " + eventName);
    if (!mCineractiveEndEvent.empty()) {
        const std::string stored = mCineractiveEndEvent;
        mCineractiveEndEvent.clear();
        RunCommand("EventFire " + stored);
    }
}
