// Sound, stream, video and AI commands.
#include <string>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "core/ClassManager.h"
#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "core/StorageMedium.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "motion/FlightModel.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/PS2SoundManager.h"
#include "media/sound/Sound.h"
#include "media/sound/StreamManager.h"
#include "media/video/VideoManager.h"
#include "platform/host/ShownText.h"
#include "storage/VrmlParseTree.h"

namespace {

// The sample commands' priority, and the volume and balance of a sample
// started by name (the manager limits the volume to its own range).
constexpr uint32_t kCommandPriority = 50;
constexpr float kCommandVolume = 100.0f;

// A volume argument: its low 8 bits, as the managers take volumes.
float LowByteVolume(const CValue& value) { return static_cast<float>(value.AsLong() & 0xFF); }

int32_t PlayIdOf(const CValue& value) { return value.AsLong(); }

uint32_t ChannelOf(CValueList& args, uint32_t index) { return args.GetCount() > index ? args.GetAt(index).AsULong() : 0; }

// The sound resource under a name, held in `resource` until the caller
// releases it; null, with the error line and nothing held, when the name
// holds no sound.
CSound* RetrieveSound(CResourceManager& resources, const std::string& name, CResource*& resource)
{
    resource = nullptr;
    CSound* sound = nullptr;
    if (resources.GetResource(name, resource, nullptr, nullptr) == 0) sound = dynamic_cast<CSound*>(resource);
    if (!sound) {
        if (resource) resources.ReleaseResource(resource);
        resource = nullptr;
        Log(kLogError, "Could not retrieve sound resource \"%s\"", host::CShownText(name).c_str());
    }
    return sound;
}

// The per-sample controls share their shape: the play ID first, one call,
// then the line of its outcome. `done` takes the play ID, `failed` the code.
template <typename Call>
int32_t SampleControl(C3DSoundManager* manager, CValueList& args, uint32_t count, Call call, const char* done,
                      const char* failed)
{
    if (args.GetCount() != count) return kCommandWrongArgumentCount;
    if (!manager) return 1;
    const int32_t playId = PlayIdOf(args.GetAt(0));
    const int32_t result = call(*manager, playId);
    if (result == 0) Log(kLogInfo, done, int(playId));
    else Log(kLogError, failed, int(result));
    return 0;
}

// The per-channel stream controls: an optional channel, one call, one line.
// `done` takes the channel, `failed` the channel and the code.
template <typename Call>
int32_t StreamControl(CStreamManager* manager, CValueList& args, Call call, const char* done, const char* failed)
{
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    if (!manager) return 1;
    const uint32_t channel = ChannelOf(args, 0);
    const int32_t result = call(*manager, channel);
    if (result == 0) Log(kLogInfo, done, int(channel));
    else Log(kLogError, failed, int(channel), unsigned(result));
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

CPS2SoundManager* CVoskarGame::PlatformSoundManager() const
{
    if (!dynamic_cast<CAdapted3DSoundManager*>(mpSoundMgr)) return nullptr;
    return dynamic_cast<CPS2SoundManager*>(mpSoundObject);
}

int32_t CVoskarGame::PlaySound(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count == 0 || count > 2) return kCommandWrongArgumentCount;
    if (!mpSoundMgr) return 1;
    uint32_t loopCount = 1;
    if (count == 2 && args.GetAt(1).IsInteger()) loopCount = args.GetAt(1).AsULong();
    int32_t result = 0;
    if (args.GetAt(0).IsInteger()) {
        const int32_t playId = PlayIdOf(args.GetAt(0));
        result = mpSoundMgr->PlayLoadedSample(playId, loopCount, kCommandPriority);
        if (result == 0) Log(kLogInfo, "Playing sample %d ...", int(playId));
    } else {
        const std::string name = args.GetAt(0).ToString();
        CResource* resource = nullptr;
        CSound* sound = RetrieveSound(mResourceMgr, name, resource);
        if (!sound) return 0;
        int32_t playId = 0;
        result = mpSoundMgr->PlaySample(sound, playId, loopCount, kCommandPriority, kCommandVolume, 0.0f);
        if (result == 0) Log(kLogInfo, "Playing sample \"%s\" (PlayID = %d) ...", host::CShownText(name).c_str(),
            int(playId));
        mResourceMgr.ReleaseResource(resource);
    }
    if (result != 0) Log(kLogError, "Error attempting to play sample. Err = %d", int(result));
    return 0;
}

int32_t CVoskarGame::LoadSound(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (!mpSoundMgr) return 1;
    const std::string name = args.GetAt(0).ToString();
    CResource* resource = nullptr;
    CSound* sound = RetrieveSound(mResourceMgr, name, resource);
    if (!sound) return 0;
    int32_t playId = 0;
    const int32_t result = mpSoundMgr->LoadSample(sound, playId, 50, kCommandPriority, kCommandVolume, 0.0f);
    if (result == 0) Log(kLogInfo, "Sample \"%s\" loaded. (PlayID = %d) ...", host::CShownText(name).c_str(),
        int(playId));
    else Log(kLogError, "Error attempting to load sample. Err = %d", int(result));
    mResourceMgr.ReleaseResource(resource);
    return 0;
}

int32_t CVoskarGame::StopSound(CValueList& args, std::string&, int32_t&)
{
    return SampleControl(
        mpSoundMgr, args, 1, [](C3DSoundManager& m, int32_t id) { return m.StopSample(id); },
        "Sample stopped. (PlayID = %d)", "Error attempting to stop sample. Err = %d");
}

int32_t CVoskarGame::PauseSound(CValueList& args, std::string&, int32_t&)
{
    return SampleControl(
        mpSoundMgr, args, 1, [](C3DSoundManager& m, int32_t id) { return m.PauseSample(id); },
        "Sample paused. (PlayID = %d)", "Error attempting to pause sample. Err = %d");
}

int32_t CVoskarGame::ResumeSound(CValueList& args, std::string&, int32_t&)
{
    return SampleControl(
        mpSoundMgr, args, 1, [](C3DSoundManager& m, int32_t id) { return m.ResumeSample(id); },
        "Sample play resumed. (PlayID = %d)", "Error attempting to resume sample. Err = %d");
}

int32_t CVoskarGame::SetSoundVolume(CValueList& args, std::string&, int32_t& errorArgument)
{
    float checked = 0.0f;
    if (args.GetCount() == 2 &&
        !ReadCommandNumber(args, 1, "SetSoundVolume", "volume", ECommandNumber::kNotNegative, checked, errorArgument))
        return kCommandSyntaxError;
    const float volume = args.GetCount() == 2 ? LowByteVolume(args.GetAt(1)) : 0.0f;
    return SampleControl(
        mpSoundMgr, args, 2, [volume](C3DSoundManager& m, int32_t id) { return m.SetSampleVolume(id, volume); },
        "Sample volume set. (PlayID = %d)", "Error attempting to set sample volume. Err = %d");
}

int32_t CVoskarGame::ReclaimSoundRes(CValueList&, std::string&, int32_t&)
{
    if (!mpSoundMgr) return 1;
    mpSoundMgr->ReclaimResources();
    Log(kLogInfo, "Sound resources reclaimed.");
    return 0;
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

int32_t CVoskarGame::PlayStream(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count == 0) return kCommandWrongArgumentCount;
    const uint32_t loopCount = count >= 2 && args.GetAt(1).AsBool() ? 0 : 1;
    if (args.GetAt(0).IsInteger()) {
        if (count > 2) return kCommandWrongArgumentCount;
        if (!mpStreamMgr) return 1;
        const uint32_t channel = args.GetAt(0).AsULong();
        const int32_t result = mpStreamMgr->PlayLoadedStream(channel, loopCount, 1.0f);
        if (result == 0) Log(kLogInfo, "Stream %d playing.", int(channel));
        else Log(kLogError, "Error trying to play stream %d. Err = %08X", int(channel), unsigned(result));
        return 0;
    }
    if (count > 3) return kCommandWrongArgumentCount;
    if (!mpStreamMgr) return 1;
    const std::string name = args.GetAt(0).ToString();
    const std::string title = GetPathFileTitle(name);
    const uint32_t channel = ChannelOf(args, 2);
    // Music plays at the game flow's music volume; full without a game flow.
    const COverseer* overseer = FindNamedObject<COverseer>("Overseer");
    const float volume = overseer ? overseer->GetMusicVolume() : 1.0f;
    const int32_t result = mpStreamMgr->PlayStream(title.c_str(), channel, loopCount, volume);
    if (result == 0)
        Log(kLogInfo, "Stream \"%s\" playing. Channel:%d Loop:%s", host::CShownText(title).c_str(), int(channel),
            loopCount == 0 ? "true" : "false");
    else
        Log(kLogError, "Error trying to play stream \"%s\". Err = %08X", host::CShownText(name).c_str(),
            unsigned(result));
    return 0;
}

int32_t CVoskarGame::LoadStream(CValueList& args, std::string&, int32_t&)
{
    const uint32_t count = args.GetCount();
    if (count == 0 || count > 2) return kCommandWrongArgumentCount;
    if (!mpStreamMgr) return 1;
    const std::string name = args.GetAt(0).ToString();
    const uint32_t channel = ChannelOf(args, 1);
    const int32_t result = mpStreamMgr->LoadStream(GetPathFileTitle(name).c_str(), channel, 1, 1.0f);
    if (result == 0) Log(kLogInfo, "Stream \"%s\" successfully loaded. Channel: %d", host::CShownText(name).c_str(),
        int(channel));
    else Log(kLogError, "Error trying to load stream \"%s\". Err = %08X", host::CShownText(name).c_str(),
        unsigned(result));
    return 0;
}

int32_t CVoskarGame::StopStream(CValueList& args, std::string&, int32_t&)
{
    return StreamControl(
        mpStreamMgr, args, [](CStreamManager& m, uint32_t channel) { return m.StopStream(channel); },
        "Stream %d successfully stopped.", "Error trying to stop stream %d. Err = %08X");
}

int32_t CVoskarGame::PauseStream(CValueList& args, std::string&, int32_t&)
{
    return StreamControl(
        mpStreamMgr, args, [](CStreamManager& m, uint32_t channel) { return m.PauseStream(channel); },
        "Stream %d successfully paused.", "Error trying to pause stream %d. Err = %08X");
}

int32_t CVoskarGame::ResumeStream(CValueList& args, std::string&, int32_t&)
{
    return StreamControl(
        mpStreamMgr, args, [](CStreamManager& m, uint32_t channel) { return m.ResumeStream(channel); },
        "Stream %d successfully resumed.", "Error trying to resume stream %d. Err = %08X");
}

int32_t CVoskarGame::SetStreamVolume(CValueList& args, std::string&, int32_t& errorArgument)
{
    const uint32_t count = args.GetCount();
    if (count == 0 || count > 2) return kCommandWrongArgumentCount;
    float checked = 0.0f;
    if (!ReadCommandNumber(args, 0, "SetStreamVolume", "volume", ECommandNumber::kNotNegative, checked, errorArgument))
        return kCommandSyntaxError;
    if (!mpStreamMgr) return 1;
    const uint32_t channel = ChannelOf(args, 1);
    const int32_t result = mpStreamMgr->SetStreamVolume(channel, LowByteVolume(args.GetAt(0)));
    if (result == 0) Log(kLogInfo, "Stream %d volume successfully set.", int(channel));
    else Log(kLogError, "Error trying to set stream %d volume. Err = %08X", int(channel), unsigned(result));
    return 0;
}

int32_t CVoskarGame::StopAllStreams(CValueList&, std::string&, int32_t&)
{
    if (!mpStreamMgr) return 1;
    const int32_t result = mpStreamMgr->StopAllStreams();
    if (result == 0) Log(kLogInfo, "All Streams Successfully stopped.");
    else Log(kLogError, "Error trying to stop all streams. Err = %08X", unsigned(result));
    return 0;
}

// ---------------------------------------------------------------------------
// The sound processor (only under the platform's sample manager)
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ProfileSPU(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    if (!PlatformSoundManager()) return 1;
    const uint32_t level = ChannelOf(args, 0);
    CPS2SoundManager::ProfileSPU(level);
    Log(kLogInfo, "ProfileSPU Level:%d", int(level));
    return 0;
}

int32_t CVoskarGame::CleanSPU(CValueList&, std::string&, int32_t&)
{
    CPS2SoundManager* platform = PlatformSoundManager();
    if (!platform) return 1;
    Log(kLogInfo, "Clean SPU");
    platform->CleanSPU();
    return 0;
}

int32_t CVoskarGame::SoundTest(CValueList& args, std::string&, int32_t&)
{
    if (!PlatformSoundManager()) return 1;
    if (args.GetCount() > 1) return kCommandWrongArgumentCount;
    const uint32_t test = ChannelOf(args, 0);
    Log(kLogInfo, "SoundTest: %d", int(test));
    CPS2SoundManager::SoundTest(test);
    return 0;
}

// ---------------------------------------------------------------------------
// Video
// ---------------------------------------------------------------------------

namespace {

// A movie's file name from what was typed: its file title and ".pss".
std::string MovieFileName(const CValue& name) { return GetPathFileTitle(name.ToString()) + ".pss"; }

}  // namespace

int32_t CVoskarGame::PlayVideo(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() > 2) return kCommandWrongArgumentCount;
    if (!mpVideoMgr) return 1;
    if (args.GetCount() == 0) {
        const int32_t result = mpVideoMgr->PlayLoadedVideo(1.0f);
        if (result == 0) LogInfo("Preloaded Video playing.");
        else Log(kLogError, "Error trying to play preloaded video Err = %08X", unsigned(result));
        return 0;
    }
    const std::string name = args.GetAt(0).ToString();
    const float volume = args.GetCount() == 2 ? args.GetAt(1).AsFloat() : 1.0f;
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        Log(kLogError, "Error trying to play video \"%s\" at Volume: %f Err = %08X", host::CShownText(name).c_str(),
            double(volume), 0u);
        return 1;
    }
    const int32_t result = mpVideoMgr->PlayVideo(MovieFileName(args.GetAt(0)).c_str(), volume);
    if (result == 0) LogInfo("Video \"%s\" playing. Volume: %f", host::CShownText(name).c_str(), double(volume));
    else Log(kLogError, "Error trying to play video \"%s\". Err = %08X", host::CShownText(name).c_str(),
        unsigned(result));
    return 0;
}

int32_t CVoskarGame::LoadVideo(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (!mpVideoMgr) return 1;
    const std::string name = args.GetAt(0).ToString();
    const int32_t result = mpVideoMgr->LoadVideo(MovieFileName(args.GetAt(0)).c_str(), 1.0f);
    if (result == 0) LogInfo("Video \"%s\" successfully loaded.", host::CShownText(name).c_str());
    else Log(kLogError, "Error trying to load video \"%s\". Err = %08X", host::CShownText(name).c_str(),
        unsigned(result));
    return 0;
}

int32_t CVoskarGame::StopVideo(CValueList&, std::string&, int32_t&)
{
    if (!mpVideoMgr) return 1;
    const int32_t result = mpVideoMgr->StopVideo();
    if (result == 0) LogInfo("Video stopped.");
    else Log(kLogError, "Error trying to stop video. Err = %08X", unsigned(result));
    return 0;
}

int32_t CVoskarGame::SetVideoVolume(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    if (!mpVideoMgr) return 1;
    const float volume = args.GetAt(0).AsFloat();
    const int32_t result = mpVideoMgr->SetVolume(volume);
    if (result == 0) LogInfo("Video volume set to %f.", double(volume));
    else Log(kLogError, "Error trying to set video volume. Err = %08X", unsigned(result));
    return 0;
}

int32_t CVoskarGame::PauseVideo(CValueList&, std::string&, int32_t&)
{
    Log(kLogError, "UNIMPLEMENTED: PauseVideo (Use: StopVideo)");
    return 0;
}

int32_t CVoskarGame::ResumeVideo(CValueList&, std::string&, int32_t&)
{
    Log(kLogError, "UNIMPLEMENTED: Resume Video (Use: PlayVideo)");
    return 0;
}

// ---------------------------------------------------------------------------
// AI
// ---------------------------------------------------------------------------

int32_t CVoskarGame::BindAI(CValueList& args, std::string& errorText, int32_t& errorArgument)
{
    if (args.GetCount() < 1 || args.GetCount() > 3) {
        Log(kLogError, "Wrong number of arguments: bindai <actor name> [<filename> <classname>]");
        return kCommandWrongArgumentCount;
    }
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* actor = database ? database->FindObjectByName(args.GetAt(0).ToString()) : nullptr;
    if (!actor) {
        Log(kLogError, "Unable to get the actor from the GOD");
        return 0;
    }
    const std::string actorName = actor->GetFullName();
    const std::string brainName = actorName + "ai";
    if (database->FindObjectByName(brainName)) {
        Log(kLogError, "An AI already exists for %s.", host::CShownText(actorName).c_str());
        return 0;
    }
    std::string fileName = "default.ai";
    if (args.GetCount() >= 2) {
        std::string extension = GetPathExtension(args.GetAt(1).ToString());
        NormalizeKey(extension, 0);
        if (extension == "ai") fileName = args.GetAt(1).ToString();
    }
    TrimLeft(fileName);
    TrimRight(fileName);
    CResource* file = nullptr;
    int32_t result = mResourceMgr.GetResource(fileName, file, nullptr, nullptr);
    auto* tree = dynamic_cast<CAbsVrmlParseTree*>(file);
    if (result != 0 || !tree) {
        if (file) mResourceMgr.ReleaseResource(file);
        errorText = "Failed to load AI file resource.";
        return result != 0 ? result : 1;
    }
    mFilterMgr.ProcessParseTreeWithContext(*tree, brainName, nullptr, true);
    auto* brain = dynamic_cast<CBrain*>(database->FindObjectByName(brainName));
    if (!brain) {
        mResourceMgr.ReleaseResource(file);
        Log(kLogError, "Unable to get the brain from the GOD; must have been a load error");
        return 1;
    }
    brain->SetActor(actorName);
    brain->SetAIFileResource(file);

    if (args.GetCount() == 3) {
        const std::string modelName = actorName + "fm";
        if (database->FindObjectByName(modelName)) {
            brain->SetFlightModel(modelName);
        } else {
            // A class that is unknown or makes no flight model leaves the
            // brain without one: whatever was made for it goes again.
            CClassManager* classes = GetClassManager();
            CZOVObject* object = classes->CreateObjectByName(args.GetAt(2).ToString(), nullptr);
            auto* model = dynamic_cast<CFlightModel*>(object);
            if (model) {
                model->SetName(modelName);
                if (database->AddObject(model, nullptr) != 0) model = nullptr;
            }
            if (model) {
                brain->SetFlightModelObject(model);
            } else {
                if (object) classes->DestroyObject(object);
                Log(kLogError, "Error processing AI flight model bindings for %s.",
                    host::CShownText(actorName).c_str());
            }
        }
    }

    CAITask* task = FindNamedObject<CAITask>("AITask");
    result = task ? task->RegisterBrain(brainName, true) : 1;
    if (result != 0) {
        Log(kLogError, "Unable to activate the brain.");
        errorArgument = 1;
    }
    return result;
}

int32_t CVoskarGame::UnbindAI(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* brain = dynamic_cast<CBrain*>(database ? database->FindObjectByName(args.GetAt(0).ToString()) : nullptr);
    CAITask* task = FindNamedObject<CAITask>("AITask");
    const int32_t result = task ? task->UnregisterBrain(brain, true) : 1;
    if (result != 0) errorArgument = 1;
    return result;
}

int32_t CVoskarGame::UnbindAIFromCraft(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1 && args.GetCount() != 2) return kCommandWrongArgumentCount;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const std::string name = args.GetAt(0).ToString();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    if (!object) {
        Log(kLogError, "Unable to find object %s in the GOD.", host::CShownText(name).c_str());
        return 0;
    }
    CAITask* task = FindNamedObject<CAITask>("AITask");
    CBrain* brain = task ? task->FindBrain(object->GetNetID()) : nullptr;
    if (!brain) {
        Log(kLogError, "Unable to find brain for %s in AI task.", host::CShownText(object->GetFullName()).c_str());
        return 0;
    }
    const std::string brainName = brain->GetFullName();
    if (task->UnregisterBrain(brain, true) != 0)
        Log(kLogWarning, "Error deactivating brain %s in the AI task.", host::CShownText(brainName).c_str());
    if (args.GetCount() == 2 && args.GetAt(1).AsBool()) {
        database->DestroyObjectByName(brainName);
        Log(kLogInfo, "AI removed from GOD.");
    }
    return 0;
}

int32_t CVoskarGame::LoadAIFile(CValueList& args, std::string& errorText, int32_t&)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    std::string name = args.GetCount() != 0 ? args.GetAt(0).ToString() : std::string();
    TrimLeft(name);
    TrimRight(name);
    Log(kLogInfo, "Loading VRML resource %s...", name.c_str());
    CResource* resource = nullptr;
    int32_t result = mResourceMgr.GetResource(name, resource, nullptr, nullptr);
    if (result != 0 || !resource) {
        errorText = "Failed to load VRML resource.";
        return result != 0 ? result : 1;
    }
    // Another kind of resource under that name has no parse tree to walk.
    CAbsVrmlParseTree* tree = dynamic_cast<CAbsVrmlParseTree*>(resource);
    if (!tree) {
        mResourceMgr.ReleaseResource(resource);
        errorText = "Failed to load VRML resource.";
        return 1;
    }
    result = mFilterMgr.ProcessParseTree(*tree, nullptr, true);
    mResourceMgr.ReleaseResource(resource);
    if (result != 0) errorText = "Failure during VRML parse-tree processing.";
    return result;
}

int32_t CVoskarGame::TestCrap(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() != 1) return 0;
    const std::string name = args.GetAt(0).ToString();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(name) : nullptr;
    // An empty player slot holds no object: a missing name is no player.
    if (object && database->IsPlayer(object))
        Log(kLogInfo, "%s is a player, and players only love you when they're playing.", name.c_str());
    else
        Log(kLogInfo, "%s only wishes he could be a player.", name.c_str());
    return 0;
}
