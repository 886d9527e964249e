#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/Slave.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/SlaveLoop.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/StreamStartup.h"
#include "iop/audio/Util.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "soundtool/SoundFiles.h"
#include "support/IopJob.h"
#include "support/SoundClock.h"
#include "support/StreamNotices.h"
#include "support/TempDir.h"

namespace {

using namespace zovaudio;

constexpr uint32_t kServerPriority = 26;

std::vector<uint8_t> StreamVag(double seconds, double frequency, uint32_t rate = 48000)
{
    soundtool::VagOptions options;
    options.streamPad = true;
    options.name = "stream";
    return soundtool::MakeVag(soundtool::MakeTone(rate, frequency, seconds, 9000.0), rate, options);
}

std::vector<uint8_t> StreamVbx(const std::vector<std::vector<uint8_t>>& vags, uint32_t interleave,
                               uint32_t loopStart = 0)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(soundtool::MakeVbx(vags, interleave, loopStart, out, &error)) << error;
    return out;
}

// The samples a voice plays for a track's data: its decode from the first
// to the last sound sample.
std::vector<int16_t> Signal(const std::vector<uint8_t>& adpcm)
{
    std::vector<int16_t> decoded = soundtool::DecodeAdpcm(adpcm);
    auto first = std::find_if(decoded.begin(), decoded.end(), [](int16_t v) { return v != 0; });
    auto last = std::find_if(decoded.rbegin(), decoded.rend(), [](int16_t v) { return v != 0; }).base();
    return first < last ? std::vector<int16_t>(first, last) : std::vector<int16_t>{};
}

std::vector<uint8_t> TrackData(const std::vector<uint8_t>& vag)
{
    soundtool::VagFile file;
    std::string error;
    EXPECT_TRUE(soundtool::ParseVag(vag, file, &error)) << error;
    return file.data;
}

// How many samples of the signal the tap misses (0: it plays the signal
// unchanged from where its sound starts, with no gap or repeat). A voice at a
// multiple of 48 kHz (stride 2 at 96 kHz) plays every stride-th sample; the
// first one heard may be any of the first stride.
size_t Missed(const std::vector<int16_t>& tap, const std::vector<int16_t>& signal, size_t stride = 1)
{
    const size_t at = size_t(std::find_if(tap.begin(), tap.end(), [](int16_t v) { return v != 0; }) - tap.begin());
    size_t fewest = signal.size() + 1;
    for (size_t phase = 0; phase < stride && phase < signal.size(); ++phase) {
        const size_t total = (signal.size() - phase + stride - 1) / stride;
        size_t n = 0;
        while (n < total && at + n < tap.size() && tap[at + n] == signal[phase + n * stride]) ++n;
        fewest = std::min(fewest, total - n);
    }
    return fewest;
}

class AudioStream : public testing::Test {
public:
    TempDir host{"zov-stream-host"};
    TempDir disc{"zov-stream-disc"};

    void SetUp() override
    {
        UseSteppedSoundClock();
        ASSERT_EQ(InitModuleState(), 0);
        SetHostRoot(host.Path());
        SetDiscRoot(disc.Path());
        SifCmdSRegData command{};
        command.reg = 31;
        command.value = 1;
        ASSERT_NE(sceSifSendCmd(SIF_CMD_SET_SREG, &command, sizeof command, nullptr, 0, 0), 0u);
        int32_t result = -1;
        RunOnIop([&] { result = RPC_StreamStartup(); }, kServerPriority);
        ASSERT_EQ(result, 0);
        ASSERT_TRUE(iop::WaitIopIdle());
        RunOnIop([] { u_AddToStreamPath("host0:MISSING/"); u_AddToStreamPath("host0:SOUND/"); }, kServerPriority);
        iop::TakeIopConsole();
    }
    void TearDown() override
    {
        SetSifSendCmdFailure(false);
        iop::SetSoundTransferSeam(0, false);
        CdFailNextReads(0);
        HostFailNextReads(0);
        iop::StopSoundCapture();
        InitModuleState();
        ResetIopForTests();
    }

    static int32_t Give(uint32_t channel, uint32_t task, uintptr_t argument = 0)
    {
        int32_t result = -1;
        RunOnIop([&] { result = sld_GiveSlaveTask(channel, task, argument); }, kServerPriority);
        EXPECT_TRUE(iop::WaitIopIdle());
        return result;
    }
    static int32_t OpenHost(uint32_t channel, const char* name, uint32_t playId, uint32_t startIt,
                            uint32_t loopCount = 1, uint32_t volume = 0x3FFF3FFF, uint32_t offset = 0)
    {
        const SlaveOpenArgs args{name, playId, volume, loopCount, startIt, offset};
        return Give(channel, SLAVE_CMD_OPEN, reinterpret_cast<uintptr_t>(&args));
    }
    int32_t OpenDisc(uint32_t channel, const std::string& name, uint32_t playId, uint32_t startIt,
                     uint32_t loopCount = 1)
    {
        sceCdlFILE found;
        EXPECT_EQ(sceCdSearchFile(&found, ("\\ZOVRNM\\SOUND\\" + name + ";1").c_str()), 1);
        const SlaveOpenDirectArgs args{found.lsn, found.size, 0, playId, 0x3FFF3FFF, loopCount, startIt};
        return Give(channel, SLAVE_CMD_OPEN_DIRECT, reinterpret_cast<uintptr_t>(&args));
    }
    // Steps sound time until the channel is idle again (or ms ran out).
    static uint32_t PlayUntilIdle(uint32_t channel, uint32_t ms)
    {
        uint32_t stepped = 0;
        while (stepped < ms && gStream[channel].mulStreamState != STREAM_MODE_IDLE) {
            StepSound(10);
            stepped += 10;
        }
        return stepped;
    }
    static uint32_t Status(uint32_t channel)
    {
        return uint32_t(sld_GetStreamStatus(channel));
    }
};

TEST_F(AudioStream, StartupCleansSoundMemoryStartsBothThreadsAndShakesHands)
{
    std::vector<uint8_t> memory(0x200000);
    ASSERT_TRUE(iop::ReadSoundMemory(0, memory.data(), uint32_t(memory.size())));
    EXPECT_TRUE(std::all_of(memory.begin() + 0x5010, memory.begin() + 0x1FFFFF, [](uint8_t b) { return b == 0xCC; }));
    EXPECT_NE(memory[0x500F], 0xCC);
    EXPECT_NE(memory[0x1FFFFF], 0xCC);
    for (const StreamChannel& s : gStream) {
        iop::iop_thread_info_t info{};
        ASSERT_EQ(iop::ReferThreadStatus(s.miThid, &info), iop::KE_OK);
        EXPECT_EQ(info.status, iop::THS_WAIT);
        EXPECT_EQ(info.waitId, s.miIdleSema);
        EXPECT_EQ(info.currentPriority, 28);
        EXPECT_EQ(s.mulStreamState, STREAM_MODE_IDLE);
    }
    WaitEeInterruptsIdle();
    EXPECT_EQ(sceSifGetSreg(31), 1u);
    // A second start-up leaves everything as it is.
    const int32_t thread = gStream[0].miThid;
    ASSERT_EQ(OpenHost(0, "ONE.VAG", 3, 0), 0);  // missing everywhere: fails and stays idle
    int32_t again = -1;
    iop::TakeIopConsole();
    RunOnIop([&] { again = RPC_StreamStartup(); }, kServerPriority);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: Stream System already initialized\n");
    EXPECT_EQ(gStream[0].miThid, thread);
    EXPECT_EQ(u_GetStreamPathAtIndex(1), std::string("host0:SOUND/"));
}

TEST_F(AudioStream, OneShotVagShorterThanAHalfPlaysOnceAndSendsOneNotice)
{
    const std::vector<uint8_t> vag = StreamVag(0.2, 440.0);
    ASSERT_LT(vag.size(), 0x4000u);
    host.WriteFile("SOUND/ONE.VAG", vag);
    const std::vector<int16_t> signal = Signal(TrackData(vag));
    for (uint32_t channel : {0u, 1u}) {
        SCOPED_TRACE(channel);
        StreamNotices notices;
        iop::StartSoundCapture();
        const uint32_t transfers = iop::CountVoiceTransfers();
        ASSERT_EQ(OpenHost(channel, "ONE.VAG", 21, 1), 0);
        EXPECT_LT(PlayUntilIdle(channel, 1000), 1000u);
        StepSound(500);
        EXPECT_EQ(Status(channel), 2u);
        // The preload was all: two transfers (left and right) of 16 parts.
        EXPECT_EQ(iop::CountVoiceTransfers() - transfers, 32u);
        const std::vector<int16_t> tap = iop::TakeVoiceTap(int32_t(channel), 22);
        EXPECT_EQ(Missed(tap, signal), 0u);
        EXPECT_EQ(iop::TakeVoiceTap(int32_t(channel), 23), tap);
        EXPECT_EQ(notices.Take(), std::vector<uint32_t>{channel | 21u << 1});
        iop::StopSoundCapture();
    }
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

struct LongStreamCase {
    bool fromDisc;
    uint32_t tracks;
    double seconds;
    uint32_t rate;
};

class AudioLongStream : public AudioStream, public testing::WithParamInterface<LongStreamCase> {};

// Both voices play their track's signal sample for sample through every
// refill, from the host and by sector; the end falls in either half of the
// last transfer.
TEST_P(AudioLongStream, EachVoicePlaysItsTrackThroughEveryRefill)
{
    const LongStreamCase c = GetParam();
    std::vector<std::vector<uint8_t>> vags = {StreamVag(c.seconds, 330.0, c.rate)};
    if (c.tracks == 2) vags.push_back(StreamVag(c.seconds, 523.0, c.rate));
    const std::vector<uint8_t> vbx = StreamVbx(vags, 0x800);
    host.WriteFile("SOUND/LONG.VBX", vbx);
    disc.WriteFile("ZOVRNM/SOUND/LONG.VBX", vbx);
    StreamNotices notices;
    iop::StartSoundCapture();
    if (c.fromDisc) ASSERT_EQ(OpenDisc(0, "LONG.VBX", 5, 1), 0);
    else ASSERT_EQ(OpenHost(0, "LONG.VBX", 5, 1), 0);
    const uint32_t ms = uint32_t(c.seconds * 48000 / c.rate * 1000) + 1000;
    EXPECT_LT(PlayUntilIdle(0, ms), ms);
    const size_t stride = c.rate / 48000;
    for (int32_t voice : {22, 23}) {
        SCOPED_TRACE(voice);
        const std::vector<int16_t> signal = Signal(TrackData(vags[c.tracks == 2 ? voice - 22 : 0]));
        EXPECT_EQ(Missed(iop::TakeVoiceTap(0, voice), signal, stride), 0u);
    }
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{5u << 1});
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

INSTANTIATE_TEST_SUITE_P(Streams, AudioLongStream,
                         testing::Values(
                             // Longer than a read buffer: many refills and read-buffer swaps.
                             LongStreamCase{false, 2, 1.4, 96000}, LongStreamCase{true, 2, 1.4, 96000},
                             LongStreamCase{false, 1, 0.9, 48000}, LongStreamCase{true, 1, 0.9, 48000},
                             // The remainder of a two-track stream in either half of its last transfer.
                             LongStreamCase{false, 2, 0.45, 48000}, LongStreamCase{false, 2, 0.6, 48000},
                             LongStreamCase{true, 2, 0.45, 48000}));

}  // namespace
