// The game's eight command tables, in registration order. Every row
// forwards its arguments to the application's member of the command's name;
// a row whose work is not built yet is bound to CommandNotImplemented, which
// answers 704 ("command not implemented"), so the names and aliases, and the
// outcomes that depend on their order, are settled from the start. When two
// rows offer one alias the earlier keeps it: "hc" belongs to the database's
// "HideClass", "sc" to "SkipCollision", "time" to "ShowGameTime".
#include <string>

#include "collision/CollisionCommands.h"
#include "core/CommandSource.h"
#include "game/VoskarGame.h"

namespace {

#define ZOV_GAME_COMMAND(member)                                                                     \
    [](void* owner, CValueList& args, std::string& errorText, int32_t& errorArgument) -> int32_t { \
        return static_cast<CVoskarGame*>(owner)->member(args, errorText, errorArgument);            \
    }

constexpr PFNCommandHandler kUnbuilt = &CommandNotImplemented;

// Table 1: console, camera and renderer commands (31 rows).
constexpr SCommandTableEntry kTable1[] = {
    {"Quit", "Q", ZOV_GAME_COMMAND(Quit)},
    {"Help", "?", ZOV_GAME_COMMAND(Help)},
    {"Silent", "", ZOV_GAME_COMMAND(Silent)},
    {"Print", ":", ZOV_GAME_COMMAND(Print)},
    {"ClearConsole", "Clr", ZOV_GAME_COMMAND(ClearConsole)},
    {"ClearHistory", "ClrHst", ZOV_GAME_COMMAND(ClearHistory)},
    {"ShowCommands", "Cmds", ZOV_GAME_COMMAND(ShowCommands)},
    {"ShowVars", "Vars", ZOV_GAME_COMMAND(ShowVars)},
    {"UserButton", "Btn", ZOV_GAME_COMMAND(UserButton)},
    {"GetCommandsHelp", "cmddump", ZOV_GAME_COMMAND(GetCommandsHelp)},
    {"UserPrint", "", ZOV_GAME_COMMAND(UserPrint)},
    {"SetUserPrintColor", "", ZOV_GAME_COMMAND(SetUserPrintColor)},
    {"FilterOutput", "", ZOV_GAME_COMMAND(FilterOutput)},
    {"ComposeString", "", ZOV_GAME_COMMAND(ComposeString)},
    {"DoProcMultiple", "", ZOV_GAME_COMMAND(DoProcMultiple)},
    {"ShowCameras", "Cams", ZOV_GAME_COMMAND(ShowCameras)},
    {"ChangeCamera", "Cam", ZOV_GAME_COMMAND(ChangeCamera)},
    {"ShowCameraDeltas", "Deltas", ZOV_GAME_COMMAND(ShowCameraDeltas)},
    {"SetAngularDelta", "Ang", ZOV_GAME_COMMAND(SetAngularDelta)},
    {"SetPositionalDelta", "Pos", ZOV_GAME_COMMAND(SetPositionalDelta)},
    {"SetCameraFOV", "camfov", ZOV_GAME_COMMAND(SetCameraFOV)},
    {"CenterView", "cv", ZOV_GAME_COMMAND(CenterView)},
    {"SetFarClip", "farclip", ZOV_GAME_COMMAND(SetFarClip)},
    {"SetNearClip", "nearclip", ZOV_GAME_COMMAND(SetNearClip)},
    {"SetAllFOV", "allfov", ZOV_GAME_COMMAND(SetAllFOV)},
    {"SetFarClipMultiplier", "farclipmult", ZOV_GAME_COMMAND(SetFarClipMultiplier)},
    {"ShowRenderers", "Rends", ZOV_GAME_COMMAND(ShowRenderers)},
    {"ChangeRenderer", "NewRend", ZOV_GAME_COMMAND(ChangeRenderer)},
    {"SetDisplayMode", "Display", ZOV_GAME_COMMAND(SetDisplayMode)},
    {"DumpFrame", "Frame", ZOV_GAME_COMMAND(DumpFrame)},
    {"DebugTextures", "Tex", ZOV_GAME_COMMAND(DebugTextures)},
    {nullptr, nullptr, nullptr},
};

// Table 2: task and input commands (35 rows).
constexpr SCommandTableEntry kTable2[] = {
    {"ShowTasks", "Tasks", ZOV_GAME_COMMAND(ShowTasks)},
    {"ShowControllers", "Ctrls", ZOV_GAME_COMMAND(ShowControllers)},
    {"PauseTask", "Task-", ZOV_GAME_COMMAND(PauseTask)},
    {"ResumeTask", "Task+", ZOV_GAME_COMMAND(ResumeTask)},
    {"ShowLastTimeSliceLen", "Slice", ZOV_GAME_COMMAND(ShowLastTimeSliceLen)},
    {"SetTaskSkipCount", "", ZOV_GAME_COMMAND(SetTaskSkipCount)},
    {"ResetTaskAvgHertz", "", ZOV_GAME_COMMAND(ResetTaskAvgHertz)},
    {"SetMaxGameDelta", "Delta", ZOV_GAME_COMMAND(SetMaxGameDelta)},
    {"SetFrameRate", "fps", ZOV_GAME_COMMAND(SetFrameRate)},
    {"ShowInputControllers", "ICtrls", ZOV_GAME_COMMAND(ShowInputControllers)},
    {"BindKey", "", ZOV_GAME_COMMAND(BindKey)},
    {"UnbindKey", "", ZOV_GAME_COMMAND(UnbindKey)},
    {"SetMouseSensitivity", "mousesense", ZOV_GAME_COMMAND(SetMouseSensitivity)},
    {"FlipMouseXAxis", "FlipMX", ZOV_GAME_COMMAND(FlipMouseXAxis)},
    {"FlipMouseYAxis", "FlipMY", ZOV_GAME_COMMAND(FlipMouseYAxis)},
    {"SetMouseExclusive", "MouseExclusive", ZOV_GAME_COMMAND(SetMouseExclusive)},
    {"BindMouseButton", "BindMB", ZOV_GAME_COMMAND(BindMouseButton)},
    {"UnbindMouseButton", "UnbindMB", ZOV_GAME_COMMAND(UnbindMouseButton)},
    {"SetJoystickSensitivity", "joysense", ZOV_GAME_COMMAND(SetJoystickSensitivity)},
    {"SetJoystickExponent", "joyexp", ZOV_GAME_COMMAND(SetJoystickExponent)},
    {"SetJoystickExponentNormalized", "joyexpnorm", ZOV_GAME_COMMAND(SetJoystickExponentNormalized)},
    {"SetJoystickResponse", "joyresp", ZOV_GAME_COMMAND(SetJoystickResponse)},
    {"FlipJoystickXAxis", "FlipJX", ZOV_GAME_COMMAND(FlipJoystickXAxis)},
    {"FlipJoystickYAxis", "FlipJY", ZOV_GAME_COMMAND(FlipJoystickYAxis)},
    {"BindJoystickButton", "BindJB", ZOV_GAME_COMMAND(BindJoystickButton)},
    {"UnbindJoystickButton", "UnbindJB", ZOV_GAME_COMMAND(UnbindJoystickButton)},
    {"BindJoystickButton2", "BindJB2", ZOV_GAME_COMMAND(BindJoystickButton2)},
    {"UnbindJoystickButton2", "UnbindJB2", ZOV_GAME_COMMAND(UnbindJoystickButton2)},
    {"InputToGame", "Itg", ZOV_GAME_COMMAND(InputToGame)},
    {"InputToConsole", "Itc", ZOV_GAME_COMMAND(InputToConsole)},
    {"InputToConsolePriv", "", ZOV_GAME_COMMAND(InputToConsolePriv)},
    {"ToggleInput", "TogInput", ZOV_GAME_COMMAND(ToggleInput)},
    {"CallCommand", "Cmd", ZOV_GAME_COMMAND(CallCommand)},
    {"CreateAlias", "Alias", ZOV_GAME_COMMAND(CreateAlias)},
    {"RemoveAlias", "RemAlias", ZOV_GAME_COMMAND(RemoveAlias)},
    {nullptr, nullptr, nullptr},
};

// Table 3: mouse, game-clock, scene and viewer commands (22 rows).
constexpr SCommandTableEntry kTable3[] = {
    {"MouseLook", "MLook", ZOV_GAME_COMMAND(MouseLook)},
    {"MouseRotate", "MRot", ZOV_GAME_COMMAND(MouseRotate)},
    {"MouseMove", "MMove", ZOV_GAME_COMMAND(MouseMove)},
    {"ToggleMouseLook", "TogMLook", ZOV_GAME_COMMAND(ToggleMouseLook)},
    {"ShowGameTime", "Time", ZOV_GAME_COMMAND(ShowGameTime)},
    {"ToggleGameTime", "TogTime", ZOV_GAME_COMMAND(ToggleGameTime)},
    {"StartGameTime", "Time+", ZOV_GAME_COMMAND(StartGameTime)},
    {"StopGameTime", "Time-", ZOV_GAME_COMMAND(StopGameTime)},
    {"SetGameTimeMult", "Mult", ZOV_GAME_COMMAND(SetGameTimeMult)},
    {"SetZenthReflexTimeMult", "ZRMult", ZOV_GAME_COMMAND(SetZenthReflexTimeMult)},
    {"SetGameTime", "time", ZOV_GAME_COMMAND(SetGameTime)},
    {"LoadScene", "Scene", ZOV_GAME_COMMAND(LoadScene)},
    {"SetStage", "Stage", ZOV_GAME_COMMAND(SetStage)},
    {"RollbackToScene", "RBScene", ZOV_GAME_COMMAND(RollbackToScene)},
    {"ViewEnv", "ve", ZOV_GAME_COMMAND(ViewEnv)},
    {"ViewEnvAgain", "vea", ZOV_GAME_COMMAND(ViewEnvAgain)},
    {"ViewModel", "vm", ZOV_GAME_COMMAND(ViewModel)},
    {"ViewModelAgain", "vma", ZOV_GAME_COMMAND(ViewModelAgain)},
    {"ViewOverlay", "vo", ZOV_GAME_COMMAND(ViewOverlay)},
    {"ViewOverlayAgain", "voa", ZOV_GAME_COMMAND(ViewOverlayAgain)},
    {"ViewCutscene", "vc", ZOV_GAME_COMMAND(ViewCutscene)},
    {"ViewBanner", "vb", ZOV_GAME_COMMAND(ViewBanner)},
    {nullptr, nullptr, nullptr},
};

// Table 4: sound, stream, video, controller, class-library, resource and package commands (53 rows).
constexpr SCommandTableEntry kTable4[] = {
    {"PlaySound", "SndPlay", ZOV_GAME_COMMAND(PlaySound)},
    {"LoadSound", "SndLoad", ZOV_GAME_COMMAND(LoadSound)},
    {"StopSound", "SndStop", ZOV_GAME_COMMAND(StopSound)},
    {"PauseSound", "Snd-", ZOV_GAME_COMMAND(PauseSound)},
    {"ResumeSound", "Snd+", ZOV_GAME_COMMAND(ResumeSound)},
    {"SetSoundVolume", "SndVol", ZOV_GAME_COMMAND(SetSoundVolume)},
    {"ReclaimSoundRes", "SndRecl", ZOV_GAME_COMMAND(ReclaimSoundRes)},
    {"PlayStream", "Stream+", ZOV_GAME_COMMAND(PlayStream)},
    {"LoadStream", "", ZOV_GAME_COMMAND(LoadStream)},
    {"StopStream", "Stream-", ZOV_GAME_COMMAND(StopStream)},
    {"PauseStream", "", ZOV_GAME_COMMAND(PauseStream)},
    {"ResumeStream", "", ZOV_GAME_COMMAND(ResumeStream)},
    {"SetStreamVolume", "strvol", ZOV_GAME_COMMAND(SetStreamVolume)},
    {"StopAllStreams", "", ZOV_GAME_COMMAND(StopAllStreams)},
    {"ProfileSPU", "pspu", ZOV_GAME_COMMAND(ProfileSPU)},
    {"CleanSPU", "ClearSPU", ZOV_GAME_COMMAND(CleanSPU)},
    {"SoundTest", "", ZOV_GAME_COMMAND(SoundTest)},
    {"PlayVideo", "Vid+", ZOV_GAME_COMMAND(PlayVideo)},
    {"LoadVideo", "", ZOV_GAME_COMMAND(LoadVideo)},
    {"StopVideo", "Vid-", ZOV_GAME_COMMAND(StopVideo)},
    {"PauseVideo", "", ZOV_GAME_COMMAND(PauseVideo)},
    {"ResumeVideo", "", ZOV_GAME_COMMAND(ResumeVideo)},
    {"SetVideoVolume", "vidvol", ZOV_GAME_COMMAND(SetVideoVolume)},
    {"ActivateController", "Ctrl+", ZOV_GAME_COMMAND(ActivateController)},
    {"DeactivateController", "Ctrl-", ZOV_GAME_COMMAND(DeactivateController)},
    {"UpdateJoyRumble", "", ZOV_GAME_COMMAND(UpdateJoyRumble)},
    {"LoadClassLib", "ClsLib+", ZOV_GAME_COMMAND(LoadClassLib)},
    {"UnloadClassLib", "ClsLib-", ZOV_GAME_COMMAND(UnloadClassLib)},
    {"ShowResHeap", "RHeap", ZOV_GAME_COMMAND(ShowResHeap)},
    {"ShowResCache", "RCache", ZOV_GAME_COMMAND(ShowResCache)},
    {"ShowResLoads", "", ZOV_GAME_COMMAND(ShowResLoads)},
    {"FlushResCache", "Flush", ZOV_GAME_COMMAND(FlushResCache)},
    {"ToggleResCache", "TogRCache", ZOV_GAME_COMMAND(ToggleResCache)},
    {"ShowPackages", "Pak", ZOV_GAME_COMMAND(ShowPackages)},
    {"LoadSandbox", "LoadSB", ZOV_GAME_COMMAND(LoadSandbox)},
    {"UnloadSandbox", "UnloadSB", ZOV_GAME_COMMAND(UnloadSandbox)},
    {"LoadPackage", "LoadPak", ZOV_GAME_COMMAND(LoadPackage)},
    {"UnloadPackage", "UnloadPak", ZOV_GAME_COMMAND(UnloadPackage)},
    {"LockPackage", "Pak+", ZOV_GAME_COMMAND(LockPackage)},
    {"UnlockPackage", "Pak-", ZOV_GAME_COMMAND(UnlockPackage)},
    {"SetDefaultRes", "", ZOV_GAME_COMMAND(SetDefaultRes)},
    {"ClearDefaultRes", "", ZOV_GAME_COMMAND(ClearDefaultRes)},
    {"ShowDefaultRes", "", ZOV_GAME_COMMAND(ShowDefaultRes)},
    {"SetPackagePriority", "", ZOV_GAME_COMMAND(SetPackagePriority)},
    {"SetPackageResPath", "ResPath", ZOV_GAME_COMMAND(SetPackageResPath)},
    {"TraceResource", "TraceRes", ZOV_GAME_COMMAND(TraceResource)},
    {"BootstrapResource", "BootRes", ZOV_GAME_COMMAND(BootstrapResource)},
    {"BootstrapClass", "BootClass", ZOV_GAME_COMMAND(BootstrapClass)},
    {"ShowReferenceCount", "RefCount", ZOV_GAME_COMMAND(ShowReferenceCount)},
    {"DumpTextures", "DumpTextures", ZOV_GAME_COMMAND(DumpTextures)},
    {"DumpMeshes", "DumpMeshes", ZOV_GAME_COMMAND(DumpMeshes)},
    {"DumpVisible", "DumpVisible", ZOV_GAME_COMMAND(DumpVisible)},
    {"DumpRHeapToFile", "frheap", ZOV_GAME_COMMAND(DumpRHeapToFile)},
    {nullptr, nullptr, nullptr},
};

// Table 5: aI, player, shake and mission-manager commands (48 rows).
constexpr SCommandTableEntry kTable5[] = {
    {"BindAI", "", ZOV_GAME_COMMAND(BindAI)},
    {"UnbindAI", "", ZOV_GAME_COMMAND(UnbindAI)},
    {"UnbindAIFromCraft", "", ZOV_GAME_COMMAND(UnbindAIFromCraft)},
    {"LoadAIFile", "ldai", ZOV_GAME_COMMAND(LoadAIFile)},
    {"TestCrap", "crap", ZOV_GAME_COMMAND(TestCrap)},
    {"SetPlayerActor", "player", ZOV_GAME_COMMAND(SetPlayerActor)},
    {"Shake", "", ZOV_GAME_COMMAND(Shake)},
    {"AddChainShake", "", ZOV_GAME_COMMAND(AddChainShake)},
    {"RemoveChainShake", "", ZOV_GAME_COMMAND(RemoveChainShake)},
    {"SetLevelOfDifficulty", "lodiff", ZOV_GAME_COMMAND(SetLevelOfDifficulty)},
    {"ClearMissionMgrData", "ClearMMgr", ZOV_GAME_COMMAND(ClearMissionMgrData)},
    {"LoadMission", "LoadM", ZOV_GAME_COMMAND(LoadMission)},
    {"OverloadMission", "Overload", ZOV_GAME_COMMAND(OverloadMission)},
    {"RunMission", "RunM", ZOV_GAME_COMMAND(RunMission)},
    {"ExplosionsOff", "NoBoom", ZOV_GAME_COMMAND(ExplosionsOff)},
    {"ExplosionsOn", "YesBoom", ZOV_GAME_COMMAND(ExplosionsOn)},
    {"ToggleExplosions", "BoomToggle", ZOV_GAME_COMMAND(ToggleExplosions)},
    {"FireMMgrEvent", "eventfire", ZOV_GAME_COMMAND(FireMMgrEvent)},
    {"EnableCondition", "enablecond", ZOV_GAME_COMMAND(EnableCondition)},
    {"DisableCondition", "disablecond", ZOV_GAME_COMMAND(DisableCondition)},
    {"ShowConditions", "showconds", ZOV_GAME_COMMAND(ShowConditions)},
    {"StartMissionTimer", "timer+", ZOV_GAME_COMMAND(StartMissionTimer)},
    {"StopMissionTimer", "timer-", ZOV_GAME_COMMAND(StopMissionTimer)},
    {"ResetMissionTimer", "", ZOV_GAME_COMMAND(ResetMissionTimer)},
    {"RestartMission", "", ZOV_GAME_COMMAND(RestartMission)},
    {"GetMissionStatus", "mstatus", ZOV_GAME_COMMAND(GetMissionStatus)},
    {"SetMissionStatus", "", ZOV_GAME_COMMAND(SetMissionStatus)},
    {"SetMissionComplete", "mcomplete", ZOV_GAME_COMMAND(SetMissionComplete)},
    {"GetGoalStatus", "gstatus", ZOV_GAME_COMMAND(GetGoalStatus)},
    {"SetGoalsCompleted", "", ZOV_GAME_COMMAND(SetGoalsCompleted)},
    {"DisplayStatusInfo", "mmgrstatus", ZOV_GAME_COMMAND(DisplayStatusInfo)},
    {"ClearSavedMissionData", "clearsavedmdata", ZOV_GAME_COMMAND(ClearSavedMissionData)},
    {"DestroyMissionEvent", "destroyevent", ZOV_GAME_COMMAND(DestroyMissionEvent)},
    {"AddBaselineMission", "addbase", ZOV_GAME_COMMAND(AddBaselineMission)},
    {"AddBaselineCutscene", "addbasecut", ZOV_GAME_COMMAND(AddBaselineCutscene)},
    {"AddBonusRequiresAll", "addbonusall", ZOV_GAME_COMMAND(AddBonusRequiresAll)},
    {"AddBonusRequirement", "addbonusreq", ZOV_GAME_COMMAND(AddBonusRequirement)},
    {"GetHighestSelectableMission", "selectmission", ZOV_GAME_COMMAND(GetHighestSelectableMission)},
    {"GetMissionToSelect", "", ZOV_GAME_COMMAND(GetMissionToSelect)},
    {"SetPlayer1Replacement", "replacep1", ZOV_GAME_COMMAND(SetPlayer1Replacement)},
    {"SetPlayer2Replacement", "replacep2", ZOV_GAME_COMMAND(SetPlayer2Replacement)},
    {"IsBonusMissionUnlocked", "bonusunlocked", ZOV_GAME_COMMAND(IsBonusMissionUnlocked)},
    {"GetBonusRequiredMission", "getbonusreqmiss", ZOV_GAME_COMMAND(GetBonusRequiredMission)},
    {"GetBonusRequiredMedal", "getbonusreqmedal", ZOV_GAME_COMMAND(GetBonusRequiredMedal)},
    {"GetBonusRequiredIsComplete", "getbonusreqcomplete", ZOV_GAME_COMMAND(GetBonusRequiredIsComplete)},
    {"DetermineReturnToUI", "", ZOV_GAME_COMMAND(DetermineReturnToUI)},
    {"SetReturnToUI", "returntoui", ZOV_GAME_COMMAND(SetReturnToUI)},
    {"SetReturnToMissionScreen", "returntomscreen", ZOV_GAME_COMMAND(SetReturnToMissionScreen)},
    {nullptr, nullptr, nullptr},
};

// Table 6: mission-progress and memory-card commands (56 rows).
constexpr SCommandTableEntry kTable6[] = {
    {"UpdateMMgrToNextStep", "", ZOV_GAME_COMMAND(UpdateMMgrToNextStep)},
    {"MakeBonusMissionToggleable", "", ZOV_GAME_COMMAND(MakeBonusMissionToggleable)},
    {"ToggleBonusMission", "", ZOV_GAME_COMMAND(ToggleBonusMission)},
    {"GetBonusMissionToggleState", "", ZOV_GAME_COMMAND(GetBonusMissionToggleState)},
    {"AddExtraBonusStep", "", ZOV_GAME_COMMAND(AddExtraBonusStep)},
    {"GetNumExtraBonuses", "", ZOV_GAME_COMMAND(GetNumExtraBonuses)},
    {"GetExtraBonusName", "", ZOV_GAME_COMMAND(GetExtraBonusName)},
    {"GetExtraBonusDescription", "", ZOV_GAME_COMMAND(GetExtraBonusDescription)},
    {"RunExtraBonusByNumber", "", ZOV_GAME_COMMAND(RunExtraBonusByNumber)},
    {"GetExtraBonusToggleState", "", ZOV_GAME_COMMAND(GetExtraBonusToggleState)},
    {"ToggleExtraBonus", "", ZOV_GAME_COMMAND(ToggleExtraBonus)},
    {"AddReplacementConScripts", "", ZOV_GAME_COMMAND(AddReplacementConScripts)},
    {"RunPlayerConScripts", "", ZOV_GAME_COMMAND(RunPlayerConScripts)},
    {"ClearExtraBonusMissions", "", ZOV_GAME_COMMAND(ClearExtraBonusMissions)},
    {"Flash", "flash", ZOV_GAME_COMMAND(Flash)},
    {"MCSetWorkingSlot", "setslot", ZOV_GAME_COMMAND(MCSetWorkingSlot)},
    {"MCGetWorkingSlot", "getslot", ZOV_GAME_COMMAND(MCGetWorkingSlot)},
    {"MCSaveToSlot", "savetoslot", ZOV_GAME_COMMAND(MCSaveToSlot)},
    {"MCNameSlot", "nameslot", ZOV_GAME_COMMAND(MCNameSlot)},
    {"MCEraseSlot", "eraseslot", ZOV_GAME_COMMAND(MCEraseSlot)},
    {"MCLoadSlot", "loadslot", ZOV_GAME_COMMAND(MCLoadSlot)},
    {"MCTagSaveGameVariable", "tagsgvar", ZOV_GAME_COMMAND(MCTagSaveGameVariable)},
    {"MCUntagSaveGameVariable", "untagsgvar", ZOV_GAME_COMMAND(MCUntagSaveGameVariable)},
    {"MCIsMemoryCardPresent", "mcpresent", ZOV_GAME_COMMAND(MCIsMemoryCardPresent)},
    {"MCGetMemoryCardInfo", "mcinfo", ZOV_GAME_COMMAND(MCGetMemoryCardInfo)},
    {"MCIsCardFormatted", "mcformatted", ZOV_GAME_COMMAND(MCIsCardFormatted)},
    {"MCCreateSaveGameData", "mccreate", ZOV_GAME_COMMAND(MCCreateSaveGameData)},
    {"MCUnformatCard", "mcunformat", ZOV_GAME_COMMAND(MCUnformatCard)},
    {"MCFormatCard", "mcformat", ZOV_GAME_COMMAND(MCFormatCard)},
    {"MCGetCardState", "mcstate", ZOV_GAME_COMMAND(MCGetCardState)},
    {"MCGetCardToSelect", "", ZOV_GAME_COMMAND(MCGetCardToSelect)},
    {"MCWillAccessMemoryCardOnStart", "", ZOV_GAME_COMMAND(MCWillAccessMemoryCardOnStart)},
    {"MCGetMemoryCardStartPage", "mcgetstart", ZOV_GAME_COMMAND(MCGetMemoryCardStartPage)},
    {"MCGetDisplayMessage", "mcgetdisplay", ZOV_GAME_COMMAND(MCGetDisplayMessage)},
    {"MCGetFreeMemory", "mcgetmem", ZOV_GAME_COMMAND(MCGetFreeMemory)},
    {"MCGetActionScreen", "mcgetactscreen", ZOV_GAME_COMMAND(MCGetActionScreen)},
    {"MCActOnMemoryCard", "mcact", ZOV_GAME_COMMAND(MCActOnMemoryCard)},
    {"MCCanSelectCard", "mccanselect", ZOV_GAME_COMMAND(MCCanSelectCard)},
    {"MCGetSaveGameName", "mcgetslotname", ZOV_GAME_COMMAND(MCGetSaveGameName)},
    {"MCCanEraseSlot", "", ZOV_GAME_COMMAND(MCCanEraseSlot)},
    {"MCCanLoadSlot", "", ZOV_GAME_COMMAND(MCCanLoadSlot)},
    {"MCCanRenameSlot", "", ZOV_GAME_COMMAND(MCCanRenameSlot)},
    {"MCCanSaveSlot", "", ZOV_GAME_COMMAND(MCCanSaveSlot)},
    {"MCGetStartingSlot", "", ZOV_GAME_COMMAND(MCGetStartingSlot)},
    {"MCIsHeartbeatNecessary", "", ZOV_GAME_COMMAND(MCIsHeartbeatNecessary)},
    {"MCIsGSHeartbeatNecessary", "", ZOV_GAME_COMMAND(MCIsGSHeartbeatNecessary)},
    {"MCGetNextMissionFromSlot", "mcgetnextinslot", ZOV_GAME_COMMAND(MCGetNextMissionFromSlot)},
    {"MCNeverSaveGames", "", ZOV_GAME_COMMAND(MCNeverSaveGames)},
    {"MCGetFreeMemoryRequired", "", ZOV_GAME_COMMAND(MCGetFreeMemoryRequired)},
    {"MCGetCurrentPort", "", ZOV_GAME_COMMAND(MCGetCurrentPort)},
    {"MCCanGoToLoadScreen", "", ZOV_GAME_COMMAND(MCCanGoToLoadScreen)},
    {"MCRepairOldSaveGame", "mcrepair", ZOV_GAME_COMMAND(MCRepairOldSaveGame)},
    {"MCOptionsSaveMessage", "optsavemsg", ZOV_GAME_COMMAND(MCOptionsSaveMessage)},
    {"MCMainMenuLoadMessage", "mmloadmsg", ZOV_GAME_COMMAND(MCMainMenuLoadMessage)},
    {"MCSaveFromOptions", "mmoptsave", ZOV_GAME_COMMAND(MCSaveFromOptions)},
    {"MCRestoreWorkingSlot", "", ZOV_GAME_COMMAND(MCRestoreWorkingSlot)},
    {nullptr, nullptr, nullptr},
};

// Table 7: weapon, collision, animation, memory and targeting commands (19 rows).
constexpr SCommandTableEntry kTable7[] = {
    {"FireWeapon", "Fire", ZOV_GAME_COMMAND(FireWeapon)},
    {"UpdateCollisionPositions", "collpos", &CollisionCommands::UpdateCollisionPositions},
    {"SnapObjectToTerrain", "tsnap", &CollisionCommands::SnapObjectToTerrain},
    {"SkipCollision", "sc", &CollisionCommands::SkipCollision},
    {"CollisionDetailDistance", "cdd", &CollisionCommands::CollisionDetailDistance},
    {"SetCollisionSmallThreshold", "csmall", &CollisionCommands::SetCollisionSmallThreshold},
    {"AnimateActor", "anim+", ZOV_GAME_COMMAND(AnimateActor)},
    {"RemoveAnimation", "anim-", ZOV_GAME_COMMAND(RemoveAnimation)},
    {"ShowAnimations", "sa", ZOV_GAME_COMMAND(ShowAnimations)},
    {"PauseAnimation", "apause", ZOV_GAME_COMMAND(PauseAnimation)},
    {"UnpauseAnimation", "aunpause", ZOV_GAME_COMMAND(UnpauseAnimation)},
    {"ListAnimations", "la", ZOV_GAME_COMMAND(ListAnimations)},
    {"MemInfo", "mi", ZOV_GAME_COMMAND(MemInfo)},
    {"SetMaxTargetDistance", "", ZOV_GAME_COMMAND(SetMaxTargetDistance)},
    {"SetAutoTargetLag", "", ZOV_GAME_COMMAND(SetAutoTargetLag)},
    {"SetBoresightLag", "blag", ZOV_GAME_COMMAND(SetBoresightLag)},
    {"SetBoresightAngle", "bangle", ZOV_GAME_COMMAND(SetBoresightAngle)},
    {"BeginBoresightTarget", "btarget+", ZOV_GAME_COMMAND(BeginBoresightTarget)},
    {"EndBoresightTarget", "btarget-", ZOV_GAME_COMMAND(EndBoresightTarget)},
    {nullptr, nullptr, nullptr},
};

// Table 8: diagnostic, display, scaling, variable and random-number commands (36 rows).
constexpr SCommandTableEntry kTable8[] = {
    {"ShowVersion", "ver", ZOV_GAME_COMMAND(ShowVersion)},
    {"ToggleGameDebugText", "gametxt", ZOV_GAME_COMMAND(ToggleGameDebugText)},
    {"RunScript", "Rs", ZOV_GAME_COMMAND(RunScript)},
    {"OutputMarker", "Mark", ZOV_GAME_COMMAND(OutputMarker)},
    {"Crash", "", ZOV_GAME_COMMAND(Crash)},
    {"Assert", "", ZOV_GAME_COMMAND(Assert)},
    {"LeakMem", "", ZOV_GAME_COMMAND(LeakMem)},
    {"ViewActor", "va", ZOV_GAME_COMMAND(ViewActor)},
    {"ControlActor", "ca", ZOV_GAME_COMMAND(ControlActor)},
    {"AttachActor", "aa", ZOV_GAME_COMMAND(AttachActor)},
    {"ShowGlobals", "globals", ZOV_GAME_COMMAND(ShowGlobals)},
    {"Scratch", "", ZOV_GAME_COMMAND(Scratch)},
    {"ConvertRGB", "crgb", ZOV_GAME_COMMAND(ConvertRGB)},
    {"HUDMessage", "hmsg", ZOV_GAME_COMMAND(HUDMessage)},
    {"HUDClear", "hclear", ZOV_GAME_COMMAND(HUDClear)},
    {"Performance", "", ZOV_GAME_COMMAND(Performance)},
    {"SetActorLODs", "ActLODs", ZOV_GAME_COMMAND(SetActorLODs)},
    {"HideConstraint", "hc", &CollisionCommands::HideConstraint},
    {"ScaleCraft", "sc", ZOV_GAME_COMMAND(ScaleCraft)},
    {"ScaleDestructibles", "sd", ZOV_GAME_COMMAND(ScaleDestructibles)},
    {"ScaleSGObject", "so", ZOV_GAME_COMMAND(ScaleSGObject)},
    {"EnablePerformance", "perf+", ZOV_GAME_COMMAND(EnablePerformance)},
    {"DisablePerformance", "perf-", ZOV_GAME_COMMAND(DisablePerformance)},
    {"SetVarToItemText", "", ZOV_GAME_COMMAND(SetVarToItemText)},
    {"TestSpeed", "", ZOV_GAME_COMMAND(TestSpeed)},
    {"AutoLevel", "autolevel", ZOV_GAME_COMMAND(AutoLevel)},
    {"NormalizeVariable", "normalvar", ZOV_GAME_COMMAND(NormalizeVariable)},
    {"ScaleVariable", "scalevar", ZOV_GAME_COMMAND(ScaleVariable)},
    {"ReturnToCodeWheel", "", ZOV_GAME_COMMAND(ReturnToCodeWheel)},
    {"ReturnToOptions", "", ZOV_GAME_COMMAND(ReturnToOptions)},
    {"ShowProjectileInfo", "projinfo", ZOV_GAME_COMMAND(ShowProjectileInfo)},
    {"SetRand", "", ZOV_GAME_COMMAND(SetRand)},
    {"SetRandRanged", "", ZOV_GAME_COMMAND(SetRandRanged)},
    {"SetBaseLODMultiplier", "", ZOV_GAME_COMMAND(SetBaseLODMultiplier)},
    {"SetTerrainLODMultiplier", "", ZOV_GAME_COMMAND(SetTerrainLODMultiplier)},
    {"Scramble", "", ZOV_GAME_COMMAND(Scramble)},
    {nullptr, nullptr, nullptr},
};

#undef ZOV_GAME_COMMAND

constexpr const SCommandTableEntry* kTables[] = {kTable1, kTable2, kTable3, kTable4,
                                                   kTable5, kTable6, kTable7, kTable8};

}  // namespace

int32_t CVoskarGame::RegisterCommands(CCommandSource* source)
{
    if (!source) return 0;
    for (const SCommandTableEntry* table : kTables) source->RegisterCommandTable(table, this);
    return 0;
}

int32_t CVoskarGame::UnregisterCommands(CCommandSource* source)
{
    if (!source) return 0;
    for (const SCommandTableEntry* table : kTables) source->UnregisterCommandTable(table, this);
    return 0;
}

std::vector<std::pair<const char*, const char*>> CVoskarGame::GetCommandRows()
{
    std::vector<std::pair<const char*, const char*>> rows;
    for (const SCommandTableEntry* table : kTables)
        for (const SCommandTableEntry* row = table; row->pszName; ++row) rows.emplace_back(row->pszName, row->pszAlias);
    return rows;
}
