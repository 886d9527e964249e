// Task, animation and controller commands: the task manager's tasks and
// controller tasks, actors' animations, controller activation and the pads'
// vibration strength.
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Controller.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"

namespace {

std::string Trimmed(const CValue& value)
{
    std::string text = value.ToString();
    TrimLeft(text);
    TrimRight(text);
    return text;
}

// The recursion argument: "recursive" (any case, blanks around) sets it.
bool RecursionFlag(CValueList& args, uint32_t index)
{
    return index < args.GetCount() && NormalizedKey(args.GetAt(index).ToString()) == "recursive";
}

// One controller line of "ShowControllers"; suffix is "" or ", Inactive".
void LogControllerLine(const std::string& name, const char* suffix)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* controller = database ? dynamic_cast<CController*>(database->FindObjectByName(name)) : nullptr;
    if (controller)
        Log(kLogInfo, "     \"%s\", %s (%ld)%s", host::CShownText(name).c_str(), controller->GetDispatchName().c_str(),
            static_cast<long>(controller->GetClassID()), suffix);
    else
        Log(kLogInfo, "     \"%s\"%s", host::CShownText(name).c_str(), suffix);
}

void ListActorAnimations(CActor* actor, bool recursive)
{
    if (const CAnimationRes* resource = actor->GetNodeAnimation()) {
        Log(kLogInfo, "Actor %s:", actor->GetName().c_str());
        std::list<std::string> names;
        resource->GetAnimationNames(names);
        for (const std::string& name : names) {
            const CAnimation* clip = resource->FindAnimation(name);
            if (!clip) continue;
            Log(kLogInfo, "  %s (Time range: %f-%f%s%s)", clip->name.c_str(), clip->start, clip->end,
                clip->looping ? ", looping" : "", clip->autoStart ? ", auto-start" : "");
        }
    }
    if (!recursive || !actor->GetChildren()) return;
    // Copied: a listing never changes the children, but the set is the
    // actor's own and a log callback may run scripts.
    const std::vector<CGameObject*> children(actor->GetChildren()->begin(), actor->GetChildren()->end());
    for (CGameObject* child : children)
        if (auto* childActor = dynamic_cast<CActor*>(child)) ListActorAnimations(childActor, true);
}

// The pad vibration's call: the method's name and a one-value argument list
// made with the program, so that setting the strength in play (a mission's
// start restores it) builds neither.
const std::string kSetAmplitudeMultiplier = "setamplitudemultiplier";
struct SRumbleCall {
    CValueList args;
    SRumbleCall() { args.Add(CValue(0.0f)); }
};
SRumbleCall gRumbleCall;

}  // namespace

CActor* CVoskarGame::FindCommandActor(const std::string& name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* actor = database ? dynamic_cast<CActor*>(database->FindObjectByName(name)) : nullptr;
    if (!actor) Log(kLogError, "Could not retrieve actor \"%s\" from the GOD.", host::CShownText(name).c_str());
    return actor;
}

// ---------------------------------------------------------------------------
// Tasks
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ShowTasks(CValueList&, std::string&, int32_t&)
{
    std::vector<std::string> names;
    mTaskMgr.GetTaskNames(names);
    Log(kLogInfo, "Registered tasks -");
    for (const std::string& name : names) {
        uint32_t hertz = 0, interval = 0;
        float averageHertz = 0.0f;
        bool suspended = false;
        mTaskMgr.GetTaskInfo(name, hertz, averageHertz, interval, suspended);
        std::string line = "     \"" + host::ShownText(name) + "\", ";
        if (!suspended) {
            char rates[96];
            std::snprintf(rates, sizeof rates, "%u Hz, %.2f Avg Hz, ", hertz, static_cast<double>(averageHertz));
            line += rates;
        }
        if (interval != 0) line += "Skip Count: " + std::to_string(interval) + ", ";
        line += suspended ? "Paused" : "Running";
        LogString(line, 1);
    }
    return 0;
}

int32_t CVoskarGame::ShowControllers(CValueList&, std::string&, int32_t&)
{
    std::vector<std::string> names;
    mTaskMgr.GetTaskNames(names);
    for (const std::string& name : names) {
        auto* task = dynamic_cast<CControllerTask*>(mTaskMgr.GetTask(name));
        if (!task) continue;
        LogString("", kLogInfo);
        Log(kLogInfo, "Controller task \"%s\" -", host::CShownText(name).c_str());
        std::vector<std::string> active, inactive;
        task->GetControllerNames(active);
        task->GetInactiveControllerNames(inactive);
        for (const std::string& controller : active) LogControllerLine(controller, "");
        for (const std::string& controller : inactive) LogControllerLine(controller, ", Inactive");
        if (active.empty() && inactive.empty()) Log(kLogInfo, "     None");
    }
    LogString("", kLogInfo);
    return 0;
}

int32_t CVoskarGame::PauseTask(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Trimmed(args.GetAt(0));
    if (mTaskMgr.SuspendTask(name) != 0)
        Log(kLogWarning, "Unable to pause task %s. Already paused?", host::CShownText(name).c_str());
    else
        Log(kLogInfo, "CPU task \"%s\" successfully paused.", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::ResumeTask(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Trimmed(args.GetAt(0));
    if (mTaskMgr.ResumeTask(name) != 0)
        Log(kLogWarning, "Unable to resume task %s. Already running?", host::CShownText(name).c_str());
    else
        Log(kLogInfo, "CPU task \"%s\" successfully resumed.", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::ShowLastTimeSliceLen(CValueList&, std::string&, int32_t&)
{
    uint32_t frames = 0, sinceRun = 0, sliceMs = 0;
    mTaskMgr.GetFrameStatistics(frames, sinceRun, sliceMs);
    Log(kLogInfo, "Last time slice lasted approximately %d milliseconds", static_cast<int>(sliceMs));
    return 0;
}

int32_t CVoskarGame::SetTaskSkipCount(CValueList& args, std::string& errorText, int32_t&)
{
    if (args.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    const uint32_t count = args.GetAt(1).AsULong();
    const int32_t result = mTaskMgr.SetTaskInterval(name, count);
    if (result != 0) {
        errorText = "Could not set the task's skip count value. Bad task name?";
        return result;
    }
    Log(kLogInfo, "CPU task \"%s\"'s skip count successfully set to %lu", host::CShownText(name).c_str(),
        static_cast<unsigned long>(count));
    return 0;
}

int32_t CVoskarGame::ResetTaskAvgHertz(CValueList& args, std::string& errorText, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = Trimmed(args.GetAt(0));
    const int32_t result = mTaskMgr.ResetTaskTimes(name);
    if (result != 0) {
        errorText = "Could not reset the task's average Hertz value. Bad task name?";
        return result;
    }
    Log(kLogInfo, "CPU task \"%s\"'s average Hertz total successfully reset", host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::SetMaxGameDelta(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float delta = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetMaxGameDelta", "time", ECommandNumber::kNotNegative, delta, errorArgument))
        return kCommandSyntaxError;
    mTaskMgr.SetMaxDeltaFactor(delta);
    Log(kLogInfo, "Max game time delta set to %f ms.", static_cast<double>(delta));
    return 0;
}

int32_t CVoskarGame::SetFrameRate(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    float rate = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetFrameRate", "rate", ECommandNumber::kNotNegative, rate, errorArgument))
        return kCommandSyntaxError;
    mTaskMgr.SetFrameRate(rate);
    return 0;
}

// ---------------------------------------------------------------------------
// Animations
// ---------------------------------------------------------------------------

int32_t CVoskarGame::AnimateActor(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 2 || args.GetCount() > 6) return kCommandWrongArgumentCount;
    const std::string actorName = args.GetAt(0).ToString();
    CActor* actor = FindCommandActor(actorName);
    if (!actor) return 1;
    const bool recursive = RecursionFlag(args, 2);
    bool backwards = false;
    if (args.GetCount() > 3) {
        const std::string direction = NormalizedKey(args.GetAt(3).ToString());
        if (direction == "backward") {
            backwards = true;
        } else if (direction != "forward") {
            Log(kLogError, "Got unknown animation direction \"%s\".", host::CShownText(direction).c_str());
            return 1;
        }
    }
    bool relative = true;
    if (args.GetCount() > 4) {
        const std::string mode = NormalizedKey(args.GetAt(4).ToString());
        if (mode == "absolute") {
            relative = false;
        } else if (mode != "relative") {
            Log(kLogError, "Got unknown absolute setting \"%s\".", host::CShownText(mode).c_str());
            return 1;
        }
    }
    const bool realTime = args.GetCount() > 5 && args.GetAt(5).AsBool();
    const std::string clip = args.GetAt(1).ToString();
    const int32_t result = mpAnimationCtrl->AnimateActor(actor, clip, backwards, recursive, relative, realTime);
    if (result != 0) {
        Log(kLogError, "Failed to start animation \"%s\" on actor \"%s\".", host::CShownText(clip).c_str(),
            host::CShownText(actorName).c_str());
        return result;
    }
    return 0;
}

int32_t CVoskarGame::RemoveAnimation(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    CActor* actor = FindCommandActor(args.GetAt(0).ToString());
    if (!actor) return 1;
    mpAnimationCtrl->RemoveAnimation(actor, RecursionFlag(args, 1));
    return 0;
}

int32_t CVoskarGame::ShowAnimations(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    CActor* actor = nullptr;
    if (args.GetCount() == 1) {
        actor = FindCommandActor(args.GetAt(0).ToString());
        if (!actor) return 1;
    }
    mpAnimationCtrl->ShowAnimations(actor);
    return 0;
}

int32_t CVoskarGame::PauseAnimation(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    if (CActor* actor = FindCommandActor(args.GetAt(0).ToString()))
        mpAnimationCtrl->PauseAnimation(actor, RecursionFlag(args, 1));
    return 0;
}

int32_t CVoskarGame::UnpauseAnimation(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    if (CActor* actor = FindCommandActor(args.GetAt(0).ToString()))
        mpAnimationCtrl->UnpauseAnimation(actor, RecursionFlag(args, 1));
    return 0;
}

int32_t CVoskarGame::ListAnimations(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 1 || args.GetCount() > 2) return kCommandWrongArgumentCount;
    Log(kLogInfo, "Available animations:");
    if (CActor* actor = FindCommandActor(args.GetAt(0).ToString())) ListActorAnimations(actor, RecursionFlag(args, 1));
    return 0;
}

// ---------------------------------------------------------------------------
// Controllers
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ActivateController(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count < 2 || (count >= 3 && count % 2 != 0)) return kCommandWrongArgumentCount;
    CActor* actor = FindCommandActor(args.GetAt(1).ToString());
    if (!actor) return 0;
    const std::string controller = args.GetAt(0).ToString();
    int32_t result = 0;
    if (count == 2) {
        result = mCtrlMgr.ActivateControllerByName(controller, actor);
    } else {
        std::vector<std::string> roles, actors;
        for (uint32_t i = 2; i + 1 < count; i += 2) {
            roles.push_back(args.GetAt(i).ToString());
            actors.push_back(args.GetAt(i + 1).ToString());
        }
        result = mCtrlMgr.ActivateControllerByNameWithTargets(controller, actor, &roles, &actors);
    }
    if (result != 0)
        Log(kLogError, "Failed to activate controller \"%s\"", host::CShownText(controller).c_str());
    else
        Log(kLogInfo, "Controller \"%s\" successfully activated", host::CShownText(controller).c_str());
    return 0;
}

int32_t CVoskarGame::DeactivateController(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string controller = args.GetAt(0).ToString();
    if (mCtrlMgr.DeactivateControllerByName(controller) != 0)
        Log(kLogError, "Failed to deactivate controller \"%s\"", host::CShownText(controller).c_str());
    else
        Log(kLogInfo, "Controller \"%s\" successfully deactivated", host::CShownText(controller).c_str());
    return 0;
}

int32_t CVoskarGame::UpdateJoyRumble(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() >= 3) return kCommandWrongArgumentCount;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* first = database ? database->FindObjectByName("_ffeedbackctrl") : nullptr;
    CGameObject* second = database ? database->FindObjectByName("_ffeedbackctrl2") : nullptr;
    CGameObject* target = first;
    if (args.GetCount() == 2) {
        const int16_t player = args.GetAt(1).AsShort();
        if (player == 2)
            target = second;
        else if (player != 1)
            return kCommandBadValue;
    }
    if (!first || !second) return 0;

    float multiplier = 0.0f;
    const CValue& strength = args.GetAt(0);
    if (strength.GetType() == kValueBool) {
        multiplier = strength.AsBool() ? 1.0f : 0.33f;
    } else {
        const std::string word = NormalizedKey(strength.ToString());
        if (word == "high")
            multiplier = 1.0f;
        else if (word == "medium")
            multiplier = 0.66f;
        else if (word == "low")
            multiplier = 0.33f;
    }
    gRumbleCall.args.SetAt(0, CValue(multiplier));
    target->InvokeMethod(kSetAmplitudeMultiplier, gRumbleCall.args);
    return 0;
}
