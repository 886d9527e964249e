// The catalog manager: the queue, ducking and volume tables, pausing,
// streams, dialogue events, the sound-item mask, and items or services
// that go while something still refers to them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "CatalogFixture.h"
#include "god/Actor.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/Sound.h"

namespace {

// ID, text, sound, pauseable, priority, loops, volume, category, balance,
// streamed, queueable, timeout (s).
const char* const kItems =
    "first,First line,first,0,1,0,100,1,0,0,1,0\n"
    "second,Second line,second,0,1,0,100,1,0,0,1,0\n"
    "urgent,Urgent line,urgent,0,9,0,100,1,0,0,1,0\n"
    "hasty,Hasty line,hasty,0,1,0,100,1,0,0,1,2\n"
    "shot,,shot,0,1,0,80,2,0,0,0,0\n"
    "music,,music,0,1,0,50,3,0,0,0,0\n"
    "pausing,,pausing,1,1,0,100,2,0,0,0,0\n"
    "streamed,Streamed line,line,0,1,0,100,1,0,1,1,0\n"
    "textonly,Only text,,0,1,0,100,1,0,0,0,0\n"
    "remark,Remark,remark,0,1,0,100,1,0,0,0,0\n";

class CatalogManagerTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        ASSERT_EQ(LoadCompact("items.catalog", kItems), 0);
    }
};

TEST_F(CatalogManagerTest, QueueableItemWaitsForThePlayingOneAndHigherPriorityGoesFirst)
{
    const int32_t first = Activate("first", nullptr, "Pilot");
    EXPECT_GT(first, 0);
    EXPECT_EQ(Activate("second", nullptr, "Wingman"), CCatalogManager::kQueuedPlayID);
    EXPECT_EQ(Activate("urgent", nullptr, "Base"), CCatalogManager::kQueuedPlayID);
    EXPECT_EQ(catalogs->GetQueueLength(), 2u);
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.vbx"}));

    EndSample(first);
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.vbx", "urgent.vbx"}));
    EXPECT_STREQ(catalogs->GetTalkingHead(), "Base");
    EndSample(LastCall("PlaySampleByName")->playId);
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.vbx", "urgent.vbx", "second.vbx"}));
    EXPECT_EQ(catalogs->GetQueueLength(), 0u);
}

TEST_F(CatalogManagerTest, QueuedEntryPastItsTimeoutIsDropped)
{
    clock.time = 1000.0f;
    const int32_t first = Activate("first");
    EXPECT_EQ(Activate("hasty"), CCatalogManager::kQueuedPlayID);
    EXPECT_EQ(Activate("second"), CCatalogManager::kQueuedPlayID);
    clock.time = 3001.0f;
    EndSample(first);
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.vbx", "second.vbx"}));
}

struct DuckCase {
    const char* name;
    float autoDim;  // 0: left at its default
    float ducked;
};
void PrintTo(const DuckCase& c, std::ostream* os) { *os << c.name; }

class CatalogDuckTest : public CatalogManagerTest, public ::testing::WithParamInterface<DuckCase> {};

TEST_P(CatalogDuckTest, DialogItemDucksTheMusicUntilItEnds)
{
    if (GetParam().autoDim != 0.0f) {
        ASSERT_TRUE(catalogs->SetDuckFactor(GetParam().autoDim));
    }
    catalogs->SetCategoryVolume(kCatalogCategoryMusic, 1.0f);
    const int32_t playId = Activate("first", nullptr, "Pilot");
    EXPECT_EQ(StreamVolumes(0), (std::vector<float>{GetParam().ducked}));
    // The music category's samples play ducked meanwhile.
    Activate("music");
    EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, 0.5f * GetParam().ducked);
    EndSample(playId);
    EXPECT_EQ(StreamVolumes(0), (std::vector<float>{GetParam().ducked, 1.0f}));
}

INSTANTIATE_TEST_SUITE_P(AutoDim, CatalogDuckTest,
                         ::testing::Values(DuckCase{"Default", 0.0f, 0.7f}, DuckCase{"Half", 0.5f, 0.5f}),
                         [](const ::testing::TestParamInfo<DuckCase>& info) { return std::string(info.param.name); });

TEST_F(CatalogManagerTest, DuckFactorAppliesToLaterVolumesOnly)
{
    catalogs->SetCategoryVolume(kCatalogCategoryMusic, 1.0f);
    EXPECT_TRUE(catalogs->SetDuckFactor(0.25f));
    for (float refused : {std::numeric_limits<float>::quiet_NaN(), -0.5f, 1.5f,
                          std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(catalogs->SetDuckFactor(refused)) << refused;
    EXPECT_FLOAT_EQ(catalogs->GetDuckFactor(), 0.25f);
    Activate("first", nullptr, "Pilot");
    EXPECT_EQ(StreamVolumes(0), (std::vector<float>{0.7f}));
}

TEST_F(CatalogManagerTest, CategoryVolumeIsClampedAndDialogIsNotDucked)
{
    struct Case {
        uint8_t category;
        float volume;
        const char* item;
        float plays;
    };
    const Case cases[] = {{2, 1.5f, "shot", 0.8f},
                          {2, -0.2f, "shot", 0.0f},
                          {2, std::numeric_limits<float>::quiet_NaN(), "shot", 0.0f},
                          {2, 0.5f, "shot", 0.4f},
                          {1, 0.5f, "first", 0.5f}};
    for (const Case& c : cases) {
        EXPECT_EQ(catalogs->SetCategoryVolume(c.category, c.volume), 0);
        Activate(c.item);
        EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, c.plays) << c.volume;
        catalogs->StopAllItems();
    }
    // While a dialog line ducks the others, dialog items keep their whole volume.
    Activate("first", nullptr, "Pilot");
    Activate("remark");
    EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, 0.5f);
    Activate("shot");
    EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, 0.8f * 0.5f * 0.7f);
    EXPECT_EQ(catalogs->SetCategoryVolume(4, 1.0f), 1);
}

TEST_F(CatalogManagerTest, MutedTablePlaysSilentlyUntilStopAll)
{
    catalogs->SelectVolumeTable(1);
    Activate("shot");
    EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, 0.0f);
    catalogs->StopAllItems();
    Activate("shot");
    EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, 0.8f);
    catalogs->SelectVolumeTable(1);
    catalogs->SelectVolumeTable(0);
    Activate("shot");
    EXPECT_FLOAT_EQ(LastCall("PlaySampleByName")->volume, 0.8f);
}

TEST_F(CatalogManagerTest, PauseableItemStartedWhilePausedIsNoticedAfterTheResume)
{
    Pause();
    const int32_t playId = Activate("pausing");
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Started("LoadSampleByName"), (std::vector<std::string>{"pausing.vbx"}));
    // A manager that reports the prepared sample as started: the notice waits.
    CSoundEvent started{playId, kSoundEventPlaying};
    sounds->SendEvent(started);
    EXPECT_TRUE(notices.notices.empty());
    Resume();
    EXPECT_EQ(notices.notices, (std::vector<SoundNotice>{{playId, -1, kSoundEventPlaying, "pausing"}}));
    const SoundCall* resumed = LastCall("ResumeSample");
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->playId, playId);
    // A sound item that is not pauseable is noticed at once.
    const int32_t shot = Activate("shot");
    EXPECT_EQ(notices.notices.back(), (SoundNotice{shot, -1, kSoundEventPlaying, "shot"}));
}

TEST_F(CatalogManagerTest, StreamedItemPlaysOnChannelOneAndItsEndDrainsTheQueue)
{
    EXPECT_EQ(Activate("streamed", nullptr, "Pilot"), 0);
    ASSERT_FALSE(streams->calls.empty());
    const StreamCall* play = nullptr;
    for (const StreamCall& call : streams->calls)
        if (call.op == "PlayStream") play = &call;
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->name, "line.vbx");
    EXPECT_EQ(play->channel, 1u);
    EXPECT_EQ(Activate("second", nullptr, "Wingman"), CCatalogManager::kQueuedPlayID);
    ASSERT_EQ(dialogs.events.size(), 1u);
    EXPECT_EQ(dialogs.events[0].mText, "Streamed line");

    EndStream(0);  // the music's end is not the line's
    EXPECT_EQ(dialogs.events.size(), 1u);
    EndStream(1);
    ASSERT_EQ(dialogs.events.size(), 3u);
    EXPECT_EQ(dialogs.events[1].mucKind, CDialogEvent::kEnded);
    EXPECT_EQ(dialogs.events[1].mTalkingHead, "Pilot");
    EXPECT_EQ(dialogs.events[2].mucKind, CDialogEvent::kStarted);
    EXPECT_EQ(dialogs.events[2].mTalkingHead, "Wingman");
    EXPECT_EQ(notices.notices.front(), (SoundNotice{-1, 1, kSoundEventStopped, "streamed"}));
    EXPECT_EQ(Started(), (std::vector<std::string>{"second.vbx"}));
}

TEST_F(CatalogManagerTest, DestroyedDialogActorEndsTheDialogueAndLeavesTheQueue)
{
    CActor speaker;
    CActor other;
    const int32_t playId = Activate("first", &speaker);
    Activate("second", &speaker);
    Activate("urgent", &other);
    ASSERT_EQ(dialogs.events.size(), 1u);
    EXPECT_EQ(dialogs.events[0].mpActor, &speaker);
    CGOBLifecycleEvent destroyed{&speaker, CGOBLifecycleEvent::kDestroyed};
    catalogs->HandleEvent(destroyed, nullptr);
    ASSERT_EQ(dialogs.events.size(), 2u);
    EXPECT_EQ(dialogs.events[1].mucKind, CDialogEvent::kEnded);
    EXPECT_EQ(dialogs.events[1].mpActor, &speaker);
    EXPECT_EQ(catalogs->GetDialogActor(), nullptr);
    EXPECT_EQ(catalogs->GetQueueLength(), 1u);
    EndSample(playId);
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.vbx", "urgent.vbx"}));
}

TEST_F(CatalogManagerTest, DialogueEventsNeedASoundAndASpeakerOrName)
{
    CActor speaker;
    int32_t playId = 0;
    EXPECT_EQ(catalogs->ActivateItemByID("textonly", playId, &speaker, "Pilot"), 0);
    EXPECT_EQ(catalogs->ActivateItemByID("missing", playId, &speaker, "Pilot"), 1);
    Activate("shot");
    EXPECT_TRUE(dialogs.events.empty());
    std::string text;
    EXPECT_EQ(catalogs->GetItemText("TEXTONLY", text), 0);
    EXPECT_EQ(text, "Only text");
    EXPECT_EQ(catalogs->GetItemText("missing", text), 1);
    EXPECT_EQ(text, "");
}

TEST_F(CatalogManagerTest, LongTalkingHeadNameIsCutToItsField)
{
    const std::string name(40, 'h');
    const int32_t playId = Activate("first", nullptr, name);
    EXPECT_EQ(std::string(catalogs->GetTalkingHead()), name.substr(0, 31));
    EndSample(playId);
    ASSERT_EQ(dialogs.events.size(), 2u);
    EXPECT_EQ(dialogs.events[1].mTalkingHead, name.substr(0, 31));
}

TEST_F(CatalogManagerTest, SoundItemMaskRefusesPositionedAndAttachedPlaysOfItsCategory)
{
    CActor speaker;
    const float source[3] = {0, 0, 0};
    const float listener[3] = {1, 0, 0};
    const float axes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    catalogs->SetSoundItemMask(kCatalogCategorySfx);
    int32_t playId = 5;
    EXPECT_EQ(catalogs->PlaySoundItem("shot", playId, source, listener, &speaker, 10.0f, 0.75f), 0);
    EXPECT_EQ(playId, 0);
    EXPECT_EQ(catalogs->PlaySoundItemEx("shot", playId, source, listener, axes, &speaker, 10.0f, 0.75f), 0);
    EXPECT_EQ(catalogs->AttachSoundItem("shot", &speaker, playId, 500.0f), 0);
    EXPECT_EQ(playId, 0);
    EXPECT_TRUE(Started().empty());
    EXPECT_TRUE(dialogs.events.empty());
    // A category without that bit plays, and StopAllItems clears the mask.
    EXPECT_EQ(catalogs->PlaySoundItem("remark", playId, source, listener, nullptr, 10.0f, 0.75f), 0);
    EXPECT_NE(playId, 0);
    catalogs->StopAllItems();
    EXPECT_EQ(catalogs->GetSoundItemMask(), 0u);
    EXPECT_EQ(catalogs->PlaySoundItem("shot", playId, source, listener, &speaker, 10.0f, 0.75f), 0);
    EXPECT_NE(playId, 0);
}

TEST_F(CatalogManagerTest, PositionedAndAttachedPlaysRefuseQueueableAndStreamedItems)
{
    CActor speaker;
    const float source[3] = {0, 0, 0};
    int32_t playId = 0;
    EXPECT_EQ(catalogs->PlaySoundItem("first", playId, source, source, &speaker, 10.0f, 0.75f), 1);
    EXPECT_TRUE(log.Has(kLogWarning, "CatalogMgr: Attenuated sounds may not be queueable. (Item = \"first\""));
    EXPECT_EQ(catalogs->AttachSoundItem("streamed", &speaker, playId, 500.0f), 1);
    EXPECT_TRUE(log.Has(kLogWarning, "CatalogMgr: 3D sounds may not be queueable. (Item = \"streamed\""));
    EXPECT_TRUE(Started().empty());
    EXPECT_TRUE(dialogs.events.empty());
}

// A positioned or attached play of an item no loaded catalog holds plays
// nothing, as before, but names the item once (however it is played and
// however often), in its key form.
TEST_F(CatalogManagerTest, AnItemNoCatalogHoldsIsNamedOnceAtWarningLevel)
{
    CActor speaker;
    const float source[3] = {0, 0, 0};
    int32_t playId = 0;
    EXPECT_EQ(catalogs->PlaySoundItemEx("CMN_Missing", playId, source, source, nullptr, &speaker, 10.0f, 0.75f), 1);
    EXPECT_EQ(catalogs->PlaySoundItem("cmn_missing", playId, source, source, &speaker, 10.0f, 0.75f), 1);
    EXPECT_EQ(catalogs->AttachSoundItem(" CMN_MISSING ", &speaker, playId, 500.0f), 1);
    EXPECT_EQ(catalogs->PlaySoundItem("", playId, source, source, &speaker, 10.0f, 0.75f), 1);
    EXPECT_EQ(log.Count(kLogWarning, "No loaded catalog holds"), 1u);
    EXPECT_TRUE(log.Has(kLogWarning, "CatalogMgr: No loaded catalog holds the item \"cmn_missing\"; it plays nothing."));
    EXPECT_TRUE(Started().empty());
}

// Through the adapted 3D manager: an attached item follows its actor and is
// only prepared while the actor is hidden.
TEST_F(CatalogManagerTest, AttachedItemPlaysOnItsActorUnlessTheActorIsHidden)
{
    GetClassManager()->UnregisterObject("3DSoundMgr");
    CAdapted3DSoundManager adapted;
    adapted.SetSoundManager(sounds.get());
    sounds->resident = true;
    ASSERT_EQ(adapted.Initialize(0), 0);
    GetClassManager()->RegisterObject("3DSoundMgr", &adapted);
    CActor shown;
    CActor hidden;
    hidden.SetHidden(true);
    int32_t shownId = 0;
    int32_t hiddenId = 0;
    EXPECT_EQ(catalogs->AttachSoundItem("shot", &shown, shownId, 500.0f), 0);
    EXPECT_EQ(catalogs->AttachSoundItem("shot", &hidden, hiddenId, 500.0f), 0);
    EXPECT_LE(shownId, -16);
    EXPECT_LE(hiddenId, -16);
    uint8_t status = 0;
    ASSERT_EQ(adapted.GetSampleStatus(shownId, status), 0);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(adapted.GetSampleStatus(hiddenId, status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(catalogs->GetPlayingCount(), 2u);
    EXPECT_TRUE(dialogs.events.empty());
    EXPECT_EQ(catalogs->StopSoundItem(shownId), 0);
    EXPECT_EQ(catalogs->GetPlayingCount(), 1u);
    GetClassManager()->UnregisterObject("3DSoundMgr");
}

TEST_F(CatalogManagerTest, RandomChoiceOfOneIDPlaysThatID)
{
    int32_t playId = 0;
    EXPECT_EQ(catalogs->ActivateRandomItemFrom({}, playId, nullptr, ""), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(catalogs->ActivateRandomItemFrom({"shot"}, playId, nullptr, ""), 0);
    EXPECT_EQ(Started(), (std::vector<std::string>(3, "shot.vbx")));
}

// The catalog goes while its sample plays: the sample plays on, its end
// event later finds no item and is ignored.
TEST_F(CatalogManagerTest, UnloadedCatalogsSampleEndIsIgnored)
{
    const int32_t playId = Activate("first", nullptr, "Pilot");
    Activate("second");
    ASSERT_EQ(catalogs->GetPlayingCount(), 1u);
    EXPECT_EQ(catalogs->RemoveCatalog("ITEMS.catalog "), 0);
    EXPECT_EQ(catalogs->GetPlayingCount(), 0u);
    EXPECT_EQ(catalogs->GetQueueLength(), 0u);
    EXPECT_EQ(catalogs->FindItem("first"), nullptr);
    EXPECT_TRUE(catalogs->GetCatalogs().empty());
    notices.notices.clear();
    EndSample(playId);
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(Started(), (std::vector<std::string>{"first.vbx"}));
    EXPECT_EQ(LastCall("StopSample"), nullptr);
}

// A listener that hears of one end ends another sample meanwhile: each end
// reaches every later listener with its own item's ID.
TEST_F(CatalogManagerTest, AnEndToldDuringAnotherEndKeepsEachItemsID)
{
    const int32_t shot = Activate("shot");
    const int32_t remark = Activate("remark");
    ASSERT_GT(shot, 0);
    ASSERT_GT(remark, 0);
    struct EndsAnother : CCatalogMgrSoundEventSink {
        int32_t trigger = 0;
        std::function<void()> endOther;
        bool HandleEvent(CCatalogMgrSoundEvent& event, SourceType*) override
        {
            if (event.mpSoundEvent && event.mpSoundEvent->mlPlayID == trigger &&
                event.mpSoundEvent->mucKind == kSoundEventStopped)
                endOther();
            return true;
        }
    };
    // Sinks hear in the order of their addresses: the chain, then the later log.
    struct {
        EndsAnother chain;
        SoundNoticeLog later;
    } sinks;
    sinks.chain.trigger = shot;
    sinks.chain.endOther = [this, remark] { EndSample(remark); };
    catalogs->GetSoundItemSource().AddSink(&sinks.chain);
    catalogs->GetSoundItemSource().AddSink(&sinks.later);
    EndSample(shot);
    EndSample(shot);   // already ended: nothing more
    catalogs->GetSoundItemSource().RemoveSink(&sinks.later);
    catalogs->GetSoundItemSource().RemoveSink(&sinks.chain);
    const std::vector<SoundNotice>& later = sinks.later.notices;
    EXPECT_EQ(later, (std::vector<SoundNotice>{{remark, -1, kSoundEventStopped, "remark"},
                                                       {shot, -1, kSoundEventStopped, "shot"}}));
    EXPECT_EQ(catalogs->GetPlayingCount(), 0u);
}

TEST_F(CatalogManagerTest, ReloadedCatalogReplacesItsItems)
{
    const int32_t playId = Activate("first", nullptr, "Pilot");
    resources->ReloadAllResources(static_cast<uint8_t>(CCatalog::kResTypeID >> 8));
    EXPECT_FALSE(log.Has(kLogWarning, "Duplicate entry"));
    ASSERT_EQ(catalogs->GetCatalogs().size(), 1u);
    EXPECT_EQ(catalogs->GetCatalogs()[0]->GetItems().size(), 10u);
    ASSERT_NE(catalogs->FindItem("first"), nullptr);
    EXPECT_EQ(catalogs->GetPlayingCount(), 0u);
    EndSample(playId);  // the old item's sample: ignored
    EXPECT_EQ(catalogs->RemoveCatalog("items.catalog"), 0);
    EXPECT_EQ(catalogs->FindItem("first"), nullptr);
    EXPECT_TRUE(catalogs->GetCatalogs().empty());
}

TEST_F(CatalogManagerTest, BookmarkUnloadsOnlyLaterCatalogs)
{
    const uint32_t mark = catalogs->GetBookmarkPosition();
    EXPECT_EQ(mark, 2u);
    ASSERT_EQ(LoadCompact("mission.catalog", "brief,,brief,0,1,0,100,1,0,0,0,0\n"), 0);
    catalogs->GoToBookmark(mark);
    EXPECT_EQ(catalogs->FindItem("brief"), nullptr);
    EXPECT_NE(catalogs->FindItem("first"), nullptr);
    ASSERT_EQ(catalogs->GetCatalogs().size(), 1u);
    // The same catalog loads again afterwards.
    ASSERT_EQ(catalogs->AddCatalog("mission.catalog"), 0);
    EXPECT_NE(catalogs->FindItem("brief"), nullptr);
}

TEST_F(CatalogManagerTest, DownloadsTheSoundsOfCatalogsLoadedBeforeTheBaseline)
{
    auto* shot = new CSound;
    shot->SetName("shot.vbx");
    ASSERT_EQ(resources->AddResource(shot), 0);
    EXPECT_EQ(catalogs->DownloadCatalogSounds(), 0);
    EXPECT_EQ(LastCall("DownloadSound"), nullptr);  // no baseline yet
    catalogs->SetBaselineMark(catalogs->GetBookmarkPosition());
    sounds->answer = 7;
    EXPECT_EQ(catalogs->DownloadCatalogSounds(), 0);
    ASSERT_NE(LastCall("DownloadSound"), nullptr);
    EXPECT_EQ(LastCall("DownloadSound")->sound, shot);
    EXPECT_TRUE(log.Has(kLogWarning, "CatalogMgr: Could not download sound item \"shot\" to hardware. (Sound = "
                                     "\"shot.vbx\", Err = 7)"));
}

// A service whose name is withdrawn is forgotten: the manager never calls a
// deleted sound manager and plays through the one registered next.
TEST_F(CatalogManagerTest, WithdrawnSoundManagerIsForgotten)
{
    Activate("shot");
    EXPECT_EQ(catalogs->GetPlayingCount(), 1u);
    GetClassManager()->UnregisterObject("3DSoundMgr");
    sounds.reset();
    EXPECT_EQ(catalogs->GetPlayingCount(), 0u);
    int32_t playId = 0;
    EXPECT_EQ(catalogs->ActivateItemByID("shot", playId, nullptr, ""), 0);
    EXPECT_EQ(playId, 0);
    EXPECT_EQ(catalogs->StopSoundItem(1), 0);
    sounds = std::make_unique<CNamedRecordingSounds>();
    GetClassManager()->RegisterObject("3DSoundMgr", sounds.get());
    EXPECT_EQ(Activate("shot"), 1);
    EXPECT_EQ(Started(), (std::vector<std::string>{"shot.vbx"}));
    EndSample(1);
    EXPECT_EQ(notices.notices.back(), (SoundNotice{1, -1, kSoundEventStopped, "shot"}));
}

}  // namespace
