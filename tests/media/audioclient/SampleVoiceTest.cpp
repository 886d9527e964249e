#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "core/TickCounter.h"
#include "iop/audio/AudioProtocol.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/kernel/Timer.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "soundtool/SoundFiles.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"
#include "support/RecordingAudioServer.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

using zovaudio::VoiceCommand;

// VAG data of n blocks; the last block's flags decide one-shot (7) or loop (3).
std::vector<uint8_t> Vag(uint32_t dataSize, uint32_t rate, uint8_t lastFlags = 7, uint8_t fill = 0)
{
    std::vector<uint8_t> image = soundtool::MakeVagHeader(dataSize, rate, "T");
    image.resize(48 + dataSize, fill);
    if (dataSize >= 16) {
        uint8_t* last = image.data() + 48 + dataSize - 16;
        std::memset(last, 0, 16);
        last[1] = lastFlags;
    }
    return image;
}

// A two-channel VBX, interleave 0x800, channels of 0x1000 bytes each: every
// byte holds a pattern of its own file offset.
std::vector<uint8_t> TwoChannelVbx()
{
    constexpr uint32_t kInterleave = 0x800;
    std::vector<uint8_t> image(0x80 + 6 * kInterleave);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + (i >> 8));
    std::memcpy(image.data(), "VBMX", 4);
    image[7] = 2;
    image[8] = 0x00;
    image[9] = 0x08;
    for (uint32_t c = 0; c < 2; ++c) {
        const std::vector<uint8_t> header = soundtool::MakeVagHeader(0x1000, 24000, "C");
        std::memcpy(image.data() + 0x80 + c * kInterleave, header.data(), 48);
    }
    return image;
}

std::vector<VoiceCommand> Packet(const AudioRequest& request)
{
    std::vector<VoiceCommand> entries(44);
    EXPECT_EQ(request.bytes.size(), 1056u);
    std::memcpy(entries.data(), request.bytes.data(), std::min<size_t>(request.bytes.size(), 1056));
    return entries;
}

std::vector<AudioRequest> Only(const std::vector<AudioRequest>& requests, uint32_t fno)
{
    std::vector<AudioRequest> kept;
    for (const AudioRequest& r : requests)
        if (r.fno == fno) kept.push_back(r);
    return kept;
}

std::vector<uint32_t> WordsOf(const AudioRequest& request)
{
    std::vector<uint32_t> words(request.bytes.size() / 4);
    std::memcpy(words.data(), request.bytes.data(), words.size() * 4);
    return words;
}

std::atomic<uint64_t> g_now{0};
std::vector<uint32_t> g_ended;
int32_t KeepEnded(uint32_t handle)
{
    g_ended.push_back(handle);
    return 0;
}

// The client over a recording stand-in of the module, with the real sound
// driver beneath it, and a stopwatch on a clock the test moves.
class SampleClient : public testing::Test {
public:
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        g_now = 0;
        SetKernelClockSource([] { return g_now.load(); });
        InstallTickCounter();
        EnlistPlatformSoundClasses();
        UseSteppedSoundClock();
        SetDiscRoot(SourceDir() / "data/disc");
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
        ASSERT_TRUE(RecordingAudioServer::Start());
        audioclient::UnbindAudioServer();
        ZOVAL_sound_test(0);
        {
            CSoundClockRunner clock;
            ASSERT_EQ(ZOVAL_init(), 0);
        }
        Take();
        g_ended.clear();
    }
    void TearDown() override
    {
        RecordingAudioServer::SetAnswer(0);
        // The stand-in plays nothing: every voice reads as ended, so the
        // shut-down's kill-all ends every handle at once.
        for (uint16_t core = 0; core < 2; ++core) iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | core), 0x3FFFFF);
        ZOVAL_shutdown();
        audioclient::UnbindAudioServer();
        ResetIopForTests();
        ResetKernelTimer();
        ResetTickCounter();
    }
    static std::vector<AudioRequest> Take() { return RecordingAudioServer::Take(); }
    static void AdvanceMs(uint32_t ms) { g_now += uint64_t(ms) * 586; }
    // What the module would do with a packet's key-offs: the voices end.
    static void EndVoice(uint32_t index)
    {
        iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | index / 22), 1u << (index % 22));
    }
    // Loads a sample without a handle (resident).
    static int32_t Preload(const char* name, const std::vector<uint8_t>& image)
    {
        return ZOVAL_set_sample_file(0, image.data(), image.size(), 5, name, 1, nullptr, 0, 0, 1.0f, 0.0f, 1.0f);
    }
    static int32_t Attach(uint32_t handle, const char* name, const std::vector<uint8_t>& image, uint32_t autoEnd = 1,
                          float volume = 1.0f, float pan = 0.0f)
    {
        return ZOVAL_set_sample_file(handle, image.data(), image.size(), 5, name, autoEnd, KeepEnded, 0, 1, volume,
                                     pan, 1.0f);
    }
    static const SpuSound* Sample(const std::string& name)
    {
        for (const auto& s : gZOVAudio.Samples())
            if (s->mName == name) return s.get();
        return nullptr;
    }
};

TEST_F(SampleClient, PlacesSamplesUpwardsAndNeverReusesRoomBelowTheHighest)
{
    ASSERT_EQ(Preload("a", Vag(0x1000, 24000)), 1);
    ASSERT_EQ(Preload("b", Vag(0x105, 24000)), 1);
    ASSERT_EQ(Sample("a")->mulAddress, 0x25010u);
    ASSERT_EQ(Sample("b")->mulAddress, 0x26010u);
    // The upload is rounded up to 16 bytes; the next sample starts there.
    const std::vector<AudioRequest> uploads = Only(Take(), 0x8100);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(WordsOf(uploads[1])[1], 0x26010u);
    EXPECT_EQ(WordsOf(uploads[1])[2], 0x110u);

    EXPECT_EQ(ZOVAL_unload_sample("a"), 0);
    EXPECT_EQ(ZOVAL_unload_sample("a"), 1);
    ASSERT_EQ(Preload("c", Vag(0x20, 24000)), 1);
    EXPECT_EQ(Sample("c")->mulAddress, 0x26120u);

    // A resident name loads nothing, whatever image comes with it.
    Take();
    const std::vector<uint8_t> junk(10, 0xEE);
    EXPECT_EQ(Preload("c", junk), 1);
    EXPECT_EQ(ZOVAL_set_sample_file(0, nullptr, 0, 5, "c", 1, nullptr, 0, 0, 1.0f, 0.0f, 1.0f), 1);
    EXPECT_TRUE(Only(Take(), 0x8100).empty());
    EXPECT_EQ(gZOVAudio.Samples().size(), 2u);
    EXPECT_EQ(ZOVAL_is_sample_loaded("c"), 1);
    EXPECT_EQ(ZOVAL_is_sample_loaded("a"), 0);
}

TEST_F(SampleClient, ASampleAsLargeAsTheSpaceLeftDoesNotFit)
{
    ASSERT_EQ(Preload("a", Vag(0x1000, 24000)), 1);
    const uint32_t space = 0x1FFFFF - (0x25010 + 0x1000);
    const uint32_t failures = gZOVAudio.PlacementFailures();
    EXPECT_EQ(gZOVAudio.__GetSPUAddressForSample(space), 0u);
    EXPECT_EQ(gZOVAudio.PlacementFailures(), failures + 1);
    EXPECT_EQ(gZOVAudio.__GetSPUAddressForSample(space - 1), 0x26010u);
    // Through a load: too big fails with 0 and leaves nothing behind.
    Take();
    EXPECT_EQ(Preload("huge", Vag(space + 16, 24000)), 0);
    EXPECT_EQ(gZOVAudio.PlacementFailures(), failures + 2);
    EXPECT_TRUE(Only(Take(), 0x8100).empty());
    EXPECT_EQ(ZOVAL_is_sample_loaded("huge"), 0);
}

TEST_F(SampleClient, TellsOneShotFromLoopingVags)
{
    const struct {
        const char* name;
        uint8_t flags;
        uint8_t byte2;
        uint32_t loop;
    } cases[] = {{"end7", 7, 0, 0}, {"end3", 3, 0, 1}, {"end7dirty", 7, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = Vag(0x40, 24000, c.flags);
        image[48 + 0x40 - 16 + 2] = c.byte2;
        ASSERT_EQ(Preload(c.name, image), 1);
        EXPECT_EQ(Sample(c.name)->mulLoop, c.loop);
        EXPECT_EQ(Sample(c.name)->mulFormat, uint32_t(SOUND_FMT_VAG));
    }
}

TEST_F(SampleClient, UploadsThroughAWindowThatHalvesWhileTheHeapIsShort)
{
    const std::vector<uint8_t> image = Vag(100 * 1024, 24000);
    ASSERT_EQ(Preload("whole", image), 1);
    std::vector<AudioRequest> uploads = Only(Take(), 0x8100);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(WordsOf(uploads[0])[1], 0x25010u);
    EXPECT_EQ(WordsOf(uploads[0])[2], 65536u);
    EXPECT_EQ(WordsOf(uploads[1])[1], 0x25010u + 65536);
    EXPECT_EQ(WordsOf(uploads[1])[2], 100u * 1024 - 65536);

    // Fill the I/O-processor heap, then leave one hole of 16 KB.
    std::vector<uint32_t> held;
    for (uint32_t size = 65536; size >= 16; size /= 2)
        while (uint32_t block = sceSifAllocIopHeap(size)) held.push_back(block);
    ASSERT_FALSE(held.empty());
    const uint32_t freed = held.front();
    held.erase(held.begin());
    ASSERT_EQ(sceSifFreeIopHeap(freed), 0);
    const uint32_t lower = sceSifAllocIopHeap(65536 - 16384);
    ASSERT_EQ(lower, freed);
    held.push_back(lower);
    const uint32_t hole = freed + 65536 - 16384;
    ASSERT_EQ(Preload("halved", Vag(100 * 1024, 24000)), 1);
    uploads = Only(Take(), 0x8100);
    ASSERT_EQ(uploads.size(), 7u);  // six windows of 16 KB and 4 KB
    for (size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_EQ(WordsOf(uploads[i])[0], hole);
        EXPECT_EQ(WordsOf(uploads[i])[2], i < 6 ? 16384u : 4096u);
    }
    // No window at all: the load fails and uploads nothing.
    while (uint32_t block = sceSifAllocIopHeap(16384)) held.push_back(block);
    EXPECT_EQ(Preload("none", Vag(0x1000, 24000)), 0);
    EXPECT_TRUE(Only(Take(), 0x8100).empty());
    EXPECT_EQ(ZOVAL_is_sample_loaded("none"), 0);
    for (uint32_t block : held) sceSifFreeIopHeap(block);
}

TEST_F(SampleClient, RefusesImagesShorterThanTheirHeaderClaims)
{
    const std::vector<uint8_t> vag = Vag(0x100, 24000);
    const std::vector<uint8_t> vbx = TwoChannelVbx();
    std::vector<uint8_t> mono = vbx;
    mono[7] = 1;
    const struct {
        const char* name;
        const std::vector<uint8_t>* image;
        size_t size;
    } cases[] = {
        {"VagHeaderOnly", &vag, 48},
        {"VagLastBlockCut", &vag, vag.size() - 1},
        {"VagShortHeader", &vag, 20},
        {"VbxContainerCut", &vbx, 0x7F},
        {"VbxSecondHeaderCut", &vbx, 0x880 + 40},
        {"VbxSecondChannelCut", &vbx, 0x80 + 5 * 0x800 + 48 - 1},
        {"VbxMonoCut", &mono, 0xB0 + 0x1000 - 1},
        {"Empty", &vag, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut image in a block of its own size, so that a read past it
        // is caught.
        std::vector<uint8_t> cut(c.image->begin(), c.image->begin() + c.size);
        const int32_t handle = ZOVAL_alloc_handle();
        ASSERT_GE(handle, 0);
        EXPECT_EQ(ZOVAL_set_sample_file(uint32_t(handle), cut.data(), cut.size(), 5, c.name, 1, nullptr, 0, 1, 1.0f,
                                        0.0f, 1.0f),
                  0);
        EXPECT_EQ(ZOVAL_is_sample_loaded(c.name), 0);
        EXPECT_TRUE(gZOVAudio.Handle(uint32_t(handle)).mVoices.empty());
        EXPECT_EQ(gZOVAudio.FreeVoices().size(), 44u);
        ZOVAL_release_handle(uint32_t(handle));
    }
    EXPECT_TRUE(Only(Take(), 0x8100).empty());
    // The whole images load.
    EXPECT_EQ(Preload("vag", vag), 1);
    EXPECT_EQ(Preload("vbx", vbx), 1);
    EXPECT_EQ(Preload("mono", mono), 1);
}

TEST_F(SampleClient, HandsOutCoreZerosVoicesFirstAndFreedVoicesLast)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 23; ++i) {
        const int32_t handle = ZOVAL_alloc_handle();
        ASSERT_EQ(handle, int32_t(i));
        ASSERT_EQ(Attach(i, "s", {}), 1);
        got.push_back(gZOVAudio.Handle(i).mVoices.at(0));
    }
    for (uint32_t i = 0; i < 23; ++i) EXPECT_EQ(got[i], i);
    ZOVAL_release_handle(3);
    ZOVAL_release_handle(1);
    EXPECT_EQ(gZOVAudio.FreeVoices().back(), 1u);
    const int32_t next = ZOVAL_alloc_handle();
    EXPECT_EQ(next, 1);
    ASSERT_EQ(Attach(1, "s", {}), 1);
    EXPECT_EQ(gZOVAudio.Handle(1).mVoices.at(0), 23u);
}

TEST_F(SampleClient, SameSampleStartedTwiceWithin100MsEndsTheSecondHandle)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    for (uint32_t h = 0; h < 4; ++h) {
        ASSERT_EQ(ZOVAL_alloc_handle(), int32_t(h));
        ASSERT_EQ(Attach(h, "s", {}, h == 2 ? 0 : 1), 1);
    }
    Take();
    ZOVAL_start_sample(0);
    AdvanceMs(50);
    ZOVAL_start_sample(1);
    EXPECT_EQ(ZOVAL_get_sample_status(0), uint32_t(SMP_PLAYING));
    EXPECT_EQ(ZOVAL_get_sample_status(1), uint32_t(SMP_DONE));
    std::vector<AudioRequest> packets = Only(Take(), 0x8400);
    ASSERT_EQ(packets.size(), 1u);  // handle 0's start; handle 1's kill waits for the frame
    EXPECT_EQ(Packet(packets[0])[0].mulCommands & zovaudio::kVoiceKeyOn, zovaudio::kVoiceKeyOn);
    ASSERT_EQ(ZOVAL_serve(), 0);
    packets = Only(Take(), 0x8400);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Packet(packets[0])[1].mulCommands, uint32_t(zovaudio::kVoiceKeyOff));

    // Auto-end 0 starts normally; so does a start 100 ms later.
    ZOVAL_start_sample(2);
    EXPECT_EQ(ZOVAL_get_sample_status(2), uint32_t(SMP_PLAYING));
    AdvanceMs(101);
    ZOVAL_start_sample(3);
    EXPECT_EQ(ZOVAL_get_sample_status(3), uint32_t(SMP_PLAYING));
}

// A sample in sound memory played again, as the HUD's beep and the menus'
// sounds are: its name (longer than a string holds in place) is looked up
// without a copy, and the handle takes the sample already there.
TEST_F(SampleClient, AResidentSampleTakenAgainByItsLongNameTakesNothingFromTheHeap)
{
    const char* const name = "ui_select_button_of_a_long_name.vbx";
    ASSERT_EQ(Preload(name, Vag(0x40, 24000)), 1);
    const SpuSound* resident = Sample(name);
    ASSERT_NE(resident, nullptr);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, name, {}), 1);
    ZOVAL_release_handle(0);
    Take();
    const auto again = [&] {
        EXPECT_EQ(ZOVAL_alloc_handle(), 0);
        EXPECT_EQ(Attach(0, name, {}), 1);
    };
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        again();
        EXPECT_EQ(hooks.Allocations(), 0u);
    } else {
        again();
    }
    // The same record, nothing uploaded again.
    EXPECT_EQ(gZOVAudio.__GetSoundOfHandle(0), resident);
    EXPECT_EQ(gZOVAudio.Samples().size(), 1u);
    EXPECT_TRUE(Only(Take(), 0x8100).empty());
}

TEST_F(SampleClient, KeyOffThenKeyOnOfOneVoiceGoesOutInTwoPackets)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "s", {}), 1);
    ZOVAL_set_send_on_start(0);
    Take();
    ZOVAL_kill_sample(0);
    ZOVAL_start_sample(0);
    ZOVAL_set_send_on_start(1);
    std::vector<AudioRequest> packets = Only(Take(), 0x8400);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Packet(packets[0])[0].mulCommands & 3u, uint32_t(zovaudio::kVoiceKeyOff));
    ASSERT_EQ(ZOVAL_serve(), 0);
    packets = Only(Take(), 0x8400);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Packet(packets[0])[0].mulCommands & 3u, uint32_t(zovaudio::kVoiceKeyOn));
}

TEST_F(SampleClient, StereoVolumeWordsAndPitchWords)
{
    const std::vector<uint8_t> vbx = TwoChannelVbx();
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "stereo", vbx, 1, 1.0f, 0.0f), 1);
    ASSERT_EQ(ZOVAL_serve(), 0);
    std::vector<VoiceCommand> entries = Packet(Only(Take(), 0x8400).at(0));
    EXPECT_EQ(entries[0].mulVollr, 0x3FFF0000u);
    EXPECT_EQ(entries[1].mulVollr, 0x00003FFFu);
    EXPECT_EQ(entries[0].mulSSA, Sample("stereo")->mulAddress);
    EXPECT_EQ(entries[1].mulSSA, Sample("stereo")->mulAddress + 0x1000);
    EXPECT_EQ(entries[0].mulPitch, 0x800u);
    ZOVAL_set_sample_pan(0, -1.0f);
    ASSERT_EQ(ZOVAL_serve(), 0);
    entries = Packet(Only(Take(), 0x8400).at(0));
    EXPECT_EQ(entries[0].mulVollr, 0x3FFF0000u);
    EXPECT_EQ(entries[1].mulVollr, 0u);

    ASSERT_EQ(ZOVAL_alloc_handle(), 1);
    ASSERT_EQ(Attach(1, "fast", Vag(0x40, 44100)), 1);
    ASSERT_EQ(ZOVAL_serve(), 0);
    const uint32_t voice = gZOVAudio.Handle(1).mVoices.at(0);
    EXPECT_EQ(Packet(Only(Take(), 0x8400).at(0))[voice].mulPitch, 0xEB3u);
    // Out of range or NaN changes nothing.
    for (float bad : {4.0f, 0.05f, NAN}) ZOVAL_set_sample_pitchShift(1, bad);
    for (float bad : {1.5f, -0.1f, NAN}) ZOVAL_set_sample_volume(1, bad);
    for (float bad : {1.5f, -1.1f, NAN}) ZOVAL_set_sample_pan(1, bad);
    EXPECT_FALSE(gZOVAudio.PacketDirty());
    EXPECT_EQ(gZOVAudio.Voice(voice).mulPitchWord, 0xEB3u);
    ZOVAL_set_sample_pitchShift(1, 2.0f);
    EXPECT_EQ(gZOVAudio.Voice(voice).mulPitchWord, uint32_t(0.5 + 8192.0 * 44100 / 48000));
}

TEST_F(SampleClient, ServeSendsOnlyWhatWasWrittenAndResendsARefusedPacket)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "s", {}), 1);
    ASSERT_EQ(ZOVAL_serve(), 0);
    Take();
    // Nothing written: nothing sent, but end detection still runs (the
    // killed handle ends and its voice comes back).
    ZOVAL_kill_sample(0);
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_EQ(Only(Take(), 0x8400).size(), 1u);
    EXPECT_EQ(gZOVAudio.ActiveHandles().size(), 1u);
    EndVoice(gZOVAudio.Handle(0).mVoices.at(0));
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(g_ended, std::vector<uint32_t>{0});
    EXPECT_TRUE(gZOVAudio.ActiveHandles().empty());

    ZOVAL_set_sample_volume(0, 0.5f);
    ASSERT_EQ(Attach(0, "s", {}), 1);
    RecordingAudioServer::SetAnswer(1);
    EXPECT_EQ(ZOVAL_serve(), 1);
    const std::vector<AudioRequest> refused = Only(Take(), 0x8400);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(gZOVAudio.PacketDirty());
    RecordingAudioServer::SetAnswer(0);
    EXPECT_EQ(ZOVAL_serve(), 0);
    const std::vector<AudioRequest> again = Only(Take(), 0x8400);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].bytes, refused[0].bytes);
    EXPECT_FALSE(gZOVAudio.PacketDirty());
}

TEST_F(SampleClient, EndDetectionEndsEveryEndedHandleOfThePassInListOrder)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    for (uint32_t h = 0; h < 4; ++h) {
        ASSERT_EQ(ZOVAL_alloc_handle(), int32_t(h));
        ASSERT_EQ(Attach(h, "s", {}), 1);
        ZOVAL_start_sample(h);
    }
    ASSERT_EQ(ZOVAL_serve(), 0);
    ASSERT_TRUE(g_ended.empty());
    // Handles 1 and 3 end; 0, first in the list, and 2 between them play on.
    uint32_t ended = 0;
    for (uint32_t h : {1u, 3u}) ended |= 1u << gZOVAudio.Handle(h).mVoices.at(0);
    iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | 0), ended);
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_EQ(g_ended, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(gZOVAudio.ActiveHandles(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(ZOVAL_get_sample_status(0), uint32_t(SMP_PLAYING));
    EXPECT_EQ(ZOVAL_get_sample_status(3), uint32_t(SMP_DONE));
}

TEST_F(SampleClient, AnActiveHandleLeftWithoutVoicesEndsThoughNoVoiceCanEnd)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    for (uint32_t h = 0; h < 2; ++h) {
        ASSERT_EQ(ZOVAL_alloc_handle(), int32_t(h));
        ASSERT_EQ(Attach(h, "s", {}, h == 0 ? 1 : 0), 1);
        ZOVAL_start_sample(h);
    }
    ASSERT_EQ(ZOVAL_serve(), 0);
    ASSERT_TRUE(g_ended.empty());
    // Handle 1's voice has ended but may not end it (auto-end 0); handle 0
    // loses its voice to a load that fails, and no other end flag is set.
    const uint32_t voice1 = gZOVAudio.Handle(1).mVoices.at(0);
    iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | 0), 0);
    iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | 1), 0);
    EndVoice(voice1);
    const std::vector<uint8_t> cut = Vag(0x40, 24000);
    EXPECT_EQ(ZOVAL_set_sample_file(0, cut.data(), 40, 5, "cut", 1, KeepEnded, 0, 1, 1.0f, 0.0f, 1.0f), 0);
    ASSERT_TRUE(gZOVAudio.Handle(0).mVoices.empty());
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_EQ(g_ended, std::vector<uint32_t>{0});
    EXPECT_EQ(gZOVAudio.ActiveHandles(), std::vector<uint32_t>{1});
}

TEST_F(SampleClient, AStoppedHandleLeftWithoutVoicesEndsOnceResumed)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "s", {}), 1);
    ZOVAL_start_sample(0);
    ZOVAL_stop_sample(0);
    const std::vector<uint8_t> cut = Vag(0x40, 24000);
    EXPECT_EQ(ZOVAL_set_sample_file(0, cut.data(), 40, 5, "cut", 1, KeepEnded, 0, 1, 1.0f, 0.0f, 1.0f), 0);
    ASSERT_TRUE(gZOVAudio.Handle(0).mVoices.empty());
    for (uint16_t core = 0; core < 2; ++core) iop::sceSdSetSwitch(uint16_t(iop::SD_S_ENDX | core), 0);
    // Stopped, it stays through any number of frames; resumed, it ends.
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_TRUE(g_ended.empty());
    ZOVAL_resume_sample(0);
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_EQ(g_ended, std::vector<uint32_t>{0});
    EXPECT_TRUE(gZOVAudio.ActiveHandles().empty());
}

TEST_F(SampleClient, AKeyOnInThePacketHoldsOffItsVoicesEndFlagForThatSendOnly)
{
    ASSERT_EQ(Preload("s", Vag(0x40, 24000)), 1);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "s", {}), 1);
    ASSERT_EQ(ZOVAL_serve(), 0);
    // The voice's end flag is left from before: the start's own send keys it
    // on, so that flag is not this sound's end.
    ZOVAL_set_send_on_start(1);
    EndVoice(gZOVAudio.Handle(0).mVoices.at(0));
    ZOVAL_start_sample(0);
    EXPECT_TRUE(g_ended.empty());
    EXPECT_FALSE(gZOVAudio.PacketDirty());
    // A later packet without a key-on: the flag ends the sound.
    ZOVAL_set_sample_volume(0, 0.5f);
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_EQ(g_ended, std::vector<uint32_t>{0});
}

TEST_F(SampleClient, ASampleLoadedWithNoVoiceFreeIsPurgedByTheNextServe)
{
    const std::vector<uint8_t> mono = Vag(0x40, 24000);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "stereo", TwoChannelVbx()), 1);
    for (uint32_t h = 1; h < 43; ++h) {
        ASSERT_EQ(ZOVAL_alloc_handle(), int32_t(h));
        ASSERT_EQ(Attach(h, "mono", mono), 1);
    }
    ASSERT_TRUE(gZOVAudio.FreeVoices().empty());
    ASSERT_EQ(ZOVAL_alloc_handle(), 43);
    EXPECT_EQ(Attach(43, "late", Vag(0x80, 24000)), 0);
    ASSERT_NE(Sample("late"), nullptr);
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_EQ(Sample("late"), nullptr);
    EXPECT_NE(Sample("mono"), nullptr);
    EXPECT_NE(Sample("stereo"), nullptr);
}

TEST_F(SampleClient, PauseKeepsThePositionAndResumeJumpsBackInASecondPacket)
{
    ASSERT_EQ(Preload("s", Vag(0x4000, 24000, 3)), 1);
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "s", {}), 1);
    ZOVAL_start_sample(0);
    Take();
    const uint32_t voice = gZOVAudio.Handle(0).mVoices.at(0);
    // The stand-in module does not play: place the voice's next address by
    // hand where the processor would have got to.
    iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(0, int32_t(voice), iop::SD_VA_NAX)), 0x25800);
    ZOVAL_stop_sample(0);
    EXPECT_EQ(ZOVAL_get_sample_status(0), uint32_t(SMP_STOPPED));
    EXPECT_EQ(gZOVAudio.Voice(voice).mulResumeAddress, 0x25800u);
    ZOVAL_resume_sample(0);
    ASSERT_EQ(ZOVAL_serve(), 0);
    const std::vector<AudioRequest> packets = Only(Take(), 0x8400);
    // The pause's key-off, the key-on, then the jump.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(Packet(packets[0])[voice].mulCommands, uint32_t(zovaudio::kVoiceKeyOff));
    EXPECT_EQ(Packet(packets[1])[voice].mulCommands, uint32_t(zovaudio::kVoiceKeyOn));
    EXPECT_EQ(Packet(packets[2])[voice].mulCommands, uint32_t(zovaudio::kVoiceNAX));
    EXPECT_EQ(Packet(packets[2])[voice].mulNAX, 0x25800u);
    EXPECT_EQ(ZOVAL_get_sample_status(0), uint32_t(SMP_PLAYING));
}

TEST_F(SampleClient, APurgedRecordLeavesTheRecentStartList)
{
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(Attach(0, "s", Vag(0x40, 24000)), 1);
    ZOVAL_start_sample(0);
    ASSERT_EQ(gZOVAudio.RecentStarts().size(), 1u);
    // Ended and purged within the 100 ms.
    ZOVAL_kill_sample(0);
    ASSERT_EQ(ZOVAL_serve(), 0);
    EndVoice(gZOVAudio.Handle(0).mVoices.at(0));
    ASSERT_EQ(ZOVAL_serve(), 0);
    EXPECT_TRUE(gZOVAudio.Samples().empty());
    EXPECT_TRUE(gZOVAudio.RecentStarts().empty());
}

TEST_F(SampleClient, ProfileLevelZeroWithNoSamples)
{
    const std::string counters = "LastBlock Inserts:       " + std::to_string(gZOVAudio.PlacementCount()) +
                                 "\nSound SPU Load Failures: " + std::to_string(gZOVAudio.PlacementFailures()) + "\n";
    CaptureStdout out;
    ZOVAL_profile_spu(0);
    const std::string text = out.Take();
    const std::string head = "--------------------------------------------------\n"
                             "SPU Profile:  LOD:0\n\n"
                             "SPU Free Memory: 1899 kb   1945583 bytes\n\n"
                             "Memory Management Dump:\n\n" +
                             counters +
                             "\n--- spu allocations ----\n"
                             "soundname         size     spuaddr  priority\n"
                             "\n----------------------\n"
                             "Stream Info\n\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("Profile: for stream memory dump, LOD > 1\n----------------------------\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Handle:"), std::string::npos);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SampleClient, ProfileLevelsOneAndTwo)
{
    ASSERT_EQ(ZOVAL_alloc_handle(), 0);
    ASSERT_EQ(ZOVAL_alloc_handle(), 1);
    ASSERT_EQ(Attach(0, "mono", Vag(0x40, 24000)), 1);
    ASSERT_EQ(Attach(1, "stereo", TwoChannelVbx()), 1);
    ZOVAL_sound_test(2);  // the dump prints whatever the level
    ZOVAL_sound_test(0);
    Take();
    CaptureStdout out;
    ZOVAL_profile_spu(1);
    const std::string text = out.Take();
    EXPECT_NE(text.find("mono                                                 0 kb  SPU: 00025010 Priority:5\n"),
              std::string::npos);
    EXPECT_NE(text.find("Handle:  0  (Voices:  0   ) mono                     Status: ZOVSound::Paused  (SMP_STOPPED)\n"),
              std::string::npos);
    EXPECT_NE(text.find("Handle:  1  (Voices:  1  2) stereo "), std::string::npos);
    EXPECT_NE(text.find("Handle:  2  (Voices:      ) -                        Status: ZOVSound::Stopped (SMP_FREE)\n"),
              std::string::npos);
    EXPECT_NE(text.find("index: 1 core:0 vox: 1 stereo                   - SSA:"), std::string::npos);
    EXPECT_TRUE(Take().empty());

    CaptureStdout out2;
    ZOVAL_profile_spu(2);
    EXPECT_EQ(out2.Take().find("Profile: for stream memory dump"), std::string::npos);
    const std::vector<AudioRequest> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fno, 0x00C0u);
    EXPECT_EQ(WordsOf(sent[0])[0], 8u);
}

}  // namespace
