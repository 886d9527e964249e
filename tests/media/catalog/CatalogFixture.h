#pragma once
// A catalog manager registered as "CatalogMgr" over a real resource manager
// (catalogs read from packs under a temporary host root) and recording sound
// and stream managers, a game clock the test sets and a seeded "Random".
// The sound manager plays by name and answers each start with its started
// event, as the platform managers do; the game clock runs (not paused).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "media/catalog/Catalog.h"
#include "media/catalog/CatalogManager.h"
#include "storage/ResourceManager.h"
#include "support/CatalogText.h"
#include "support/FakeInputDevice.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/RecordingSoundManager.h"
#include "support/RecordingStreamManager.h"

class CNamedRecordingSounds : public CRecordingSoundManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return 99721; }
    bool IsKindOf(uint32_t id) const override { return id == 99721 || CZOVObject::IsKindOf(id); }
};

class CNamedRecordingStreams : public CRecordingStreamManager, public CZOVObject {
public:
    uint32_t GetClassID() const override { return 99722; }
    bool IsKindOf(uint32_t id) const override { return id == 99722 || CZOVObject::IsKindOf(id); }
};

struct DialogLog : CDialogEventSink {
    std::vector<CDialogEvent> events;
    bool HandleEvent(CDialogEvent& event, SourceType*) override
    {
        events.push_back(event);
        return true;
    }
};

// {sound play ID or -1, stream channel or -1, kind, item ID}
using SoundNotice = std::tuple<int32_t, int32_t, int, std::string>;
struct SoundNoticeLog : CCatalogMgrSoundEventSink {
    std::vector<SoundNotice> notices;
    bool HandleEvent(CCatalogMgrSoundEvent& event, SourceType*) override
    {
        if (event.mpSoundEvent)
            notices.emplace_back(event.mpSoundEvent->mlPlayID, -1, event.mpSoundEvent->mucKind,
                                 std::string(event.mItemID));
        else
            notices.emplace_back(-1, event.mpStreamEvent->mlChannel, event.mpStreamEvent->mucKind,
                                 std::string(event.mItemID));
        return true;
    }
};

class CatalogFixture : public ::testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        CClassManager* classes = GetClassManager();
        resources = new CResourceManager(0);
        classes->RegisterObject("ResMgr", resources);
        resources->SetCacheLimit(1u << 20);
        ASSERT_EQ(resources->LoadGenerator(CCatalogGenerator::kClassID, nullptr), 0);
        sounds = std::make_unique<CNamedRecordingSounds>();
        streams = std::make_unique<CNamedRecordingStreams>();
        random = std::make_unique<CRandom>(7);
        classes->RegisterObject("3DSoundMgr", sounds.get());
        classes->RegisterObject("StreamMgr", streams.get());
        classes->RegisterObject("GameClock", &clock);
        classes->RegisterObject("Random", random.get());
        sounds->onStart = [this](const SoundCall& call) {
            if (call.op.starts_with("Play") && sounds->answer == 0) {
                CSoundEvent started{call.playId, kSoundEventPlaying};
                sounds->SendEvent(started);
            }
        };
        catalogs = new CCatalogManager;
        classes->RegisterObject("CatalogMgr", catalogs);
        catalogs->GetDialogSource().AddSink(&dialogs);
        catalogs->GetSoundItemSource().AddSink(&notices);
        Resume();
    }
    void TearDown() override
    {
        CClassManager* classes = GetClassManager();
        classes->UnregisterObject("CatalogMgr");
        delete catalogs;
        for (const char* name : {"3DSoundMgr", "StreamMgr", "GameClock", "Random", "ResMgr"})
            classes->UnregisterObject(name);
        delete resources;
    }

    // Writes the text as a catalog file in a pack of its own and loads it
    // through the manager.
    int32_t Load(const std::string& file, const std::string& text)
    {
        WritePack(file + ".pak", {{file, text}});
        std::string name;
        if (resources->LoadPackage(file + ".pak", name, 0) != 0) return -1;
        return catalogs->AddCatalog(file);
    }
    int32_t LoadCompact(const std::string& file, const std::string& lines)
    {
        return Load(file, kCompactCatalogHeader + lines);
    }

    void Pause() { SendPause(1); }
    void Resume() { SendPause(0); }
    void SendPause(uint8_t paused)
    {
        CPauseEvent event{paused};
        catalogs->HandleEvent(event, nullptr);
    }
    // The sound manager's end of a sample.
    void EndSample(int32_t playId)
    {
        CSoundEvent ended{playId, kSoundEventStopped};
        sounds->SendEvent(ended);
    }
    void EndStream(int32_t channel)
    {
        CStreamEvent ended{channel, kSoundEventStopped};
        streams->SendEvent(ended);
    }
    // The names of the sounds started (played or loaded) by name, in order.
    std::vector<std::string> Started(std::string_view op = "PlaySampleByName") const
    {
        std::vector<std::string> names;
        for (const SoundCall& call : sounds->calls)
            if (call.op == op) names.push_back(call.name);
        return names;
    }
    const SoundCall* LastCall(std::string_view op) const
    {
        for (auto it = sounds->calls.rbegin(); it != sounds->calls.rend(); ++it)
            if (it->op == op) return &*it;
        return nullptr;
    }
    std::vector<float> StreamVolumes(uint32_t channel) const
    {
        std::vector<float> volumes;
        for (const StreamCall& call : streams->calls)
            if (call.op == "SetStreamVolume" && call.channel == channel) volumes.push_back(call.volume);
        return volumes;
    }
    int32_t Activate(const std::string& id, CActor* actor = nullptr, const std::string& talkingHead = "")
    {
        int32_t playId = 0;
        EXPECT_EQ(catalogs->ActivateItemByID(id, playId, actor, talkingHead), 0) << id;
        return playId;
    }

    CLogRecorder log;
    CResourceManager* resources = nullptr;
    std::unique_ptr<CNamedRecordingSounds> sounds;
    std::unique_ptr<CNamedRecordingStreams> streams;
    std::unique_ptr<CRandom> random;
    CFakeGameClock clock;
    CCatalogManager* catalogs = nullptr;
    DialogLog dialogs;
    SoundNoticeLog notices;
};
