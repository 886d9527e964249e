#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/ModuleState.h"
#include "iop/audio/Rpc.h"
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
#include "support/SourceTree.h"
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
        Settle(channel);
        return result;
    }
    // Steps sound time until the channel's thread has taken its queue and
    // waits on a semaphore (key switches and resumes sleep a few ms).
    static void Settle(uint32_t channel)
    {
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(iop::WaitIopIdle());
            iop::iop_thread_info_t info{};
            ASSERT_EQ(iop::ReferThreadStatus(gStream[channel].miThid, &info), iop::KE_OK);
            if ((gStream[channel].mulCommandQueue & ~SLAVE_CMD_TERMINATE) == 0 && info.waitType == iop::TSW_SEMA) return;
            StepSound(1);
        }
        ADD_FAILURE() << "the stream thread did not settle";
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

// Names the case for the listing and the test name, so that neither shows
// the struct's bytes (padding included), which change from run to run.
std::string LongStreamCaseName(const LongStreamCase& c)
{
    return std::string(c.fromDisc ? "Disc" : "Host") + std::to_string(c.tracks) + "Tracks" +
           std::to_string(std::lround(c.seconds * 1000)) + "Ms" + std::to_string(c.rate) + "Hz";
}

void PrintTo(const LongStreamCase& c, std::ostream* os) { *os << LongStreamCaseName(c); }

class AudioLongStream : public AudioStream, public testing::WithParamInterface<LongStreamCase> {};

// Both voices play their track's signal sample for sample through every
// refill, from the host and by sector; the end falls in either half of the
// last transfer.
TEST_P(AudioLongStream, EachVoicePlaysItsTrackThroughEveryRefill)
{
    const LongStreamCase c = GetParam();
    std::vector<std::vector<uint8_t>> vags = {StreamVag(c.seconds, 330.0, c.rate)};
    if (c.tracks == 2) vags.push_back(StreamVag(c.seconds, 523.0, c.rate));
    // Tracks 0: the VAG file itself.
    const std::vector<uint8_t> vbx = c.tracks ? StreamVbx(vags, 0x800) : vags[0];
    if (c.seconds * c.rate > 100000) {
        ASSERT_GT(vbx.size(), 128 + 0x20000u);  // more than a read buffer
    }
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
                             LongStreamCase{false, 2, 0.9, 144000}, LongStreamCase{true, 2, 0.9, 144000},
                             LongStreamCase{false, 1, 0.9, 48000}, LongStreamCase{true, 1, 0.9, 48000},
                             LongStreamCase{false, 0, 0.9, 48000}, LongStreamCase{true, 0, 0.9, 48000},
                             // The remainder of a two-track stream in either half of its last transfer.
                             LongStreamCase{false, 2, 0.45, 48000}, LongStreamCase{false, 2, 0.6, 48000},
                             LongStreamCase{true, 2, 0.45, 48000}),
                         [](const testing::TestParamInfo<LongStreamCase>& info) {
                             return LongStreamCaseName(info.param);
                         });

// Occurrences in the tap of a run of the decoded data from a sample on,
// played at every stride-th sample.
size_t CountRuns(const std::vector<int16_t>& tap, const std::vector<int16_t>& decoded, size_t from, size_t stride)
{
    constexpr size_t kRun = 200;
    size_t count = 0;
    for (size_t phase = 0; phase < stride; ++phase)
        for (size_t at = 0; at + kRun <= tap.size(); ++at) {
            size_t n = 0;
            while (n < kRun && tap[at + n] == decoded[from + phase + n * stride]) ++n;
            if (n == kRun) ++count;
        }
    return count;
}

struct LoopCase {
    bool fromDisc;
    uint32_t loopCount;
};

std::string LoopCaseName(const LoopCase& c)
{
    return std::string(c.fromDisc ? "Disc" : "Host") +
           (c.loopCount ? "Plays" + std::to_string(c.loopCount) + "Times" : std::string("LoopsUntilStopped"));
}

void PrintTo(const LoopCase& c, std::ostream* os) { *os << LoopCaseName(c); }

class AudioLoopStream : public AudioStream, public testing::WithParamInterface<LoopCase> {};

// The second and later passes come from the loop start, where the voices
// rejoin 112 bytes after it. The loop start lies in a stretch of silence, so
// the voice's decoder history is the same on every pass from there on.
TEST_P(AudioLoopStream, RepeatsFromTheLoopStart)
{
    const LoopCase c = GetParam();
    constexpr uint32_t kRate = 144000;  // plays three samples per output sample
    std::vector<int16_t> pcm = soundtool::MakeTone(kRate, 410.0, 0.1, 9000.0);
    const size_t silenceFrom = pcm.size();
    const std::vector<int16_t> silence = soundtool::MakeSilence(kRate, 0.02);
    pcm.insert(pcm.end(), silence.begin(), silence.end());
    const std::vector<int16_t> second = soundtool::MakeTone(kRate, 520.0, 0.5, 9000.0);
    pcm.insert(pcm.end(), second.begin(), second.end());
    soundtool::VagOptions options;
    options.streamPad = true;
    const std::vector<uint8_t> vag = soundtool::MakeVag(pcm, kRate, options);
    // Bytes from the start of the track's stream (its VAG header, the pad).
    const uint32_t loopStart = uint32_t(48 + 176 + (silenceFrom / 28 + 20) * 16);
    const std::vector<uint8_t> vbx = StreamVbx({vag}, 0x800, loopStart);
    ASSERT_GT(vbx.size(), 0x8000u + 128);
    host.WriteFile("SOUND/LOOP.VBX", vbx);
    disc.WriteFile("ZOVRNM/SOUND/LOOP.VBX", vbx);
    StreamNotices notices;
    iop::StartSoundCapture();
    if (c.fromDisc) ASSERT_EQ(OpenDisc(0, "LOOP.VBX", 9, 1, c.loopCount), 0);
    else ASSERT_EQ(OpenHost(0, "LOOP.VBX", 9, 1, c.loopCount), 0);
    const std::vector<int16_t> decoded = soundtool::DecodeAdpcm(TrackData(vag));
    const size_t secondTone = 28 * 11 + silenceFrom + silence.size() + 28;
    const size_t firstTone = 28 * 11 + 28;
    if (c.loopCount == 3) {
        EXPECT_LT(PlayUntilIdle(0, 3000), 3000u);
        const std::vector<int16_t> tap = iop::TakeVoiceTap(0, 22);
        EXPECT_EQ(Missed(tap, Signal(TrackData(vag)), 3), 0u);
        EXPECT_EQ(CountRuns(tap, decoded, secondTone, 3), 3u);  // the first pass and two repeats
        EXPECT_EQ(CountRuns(tap, decoded, firstTone, 3), 1u);   // before the loop start: once
        EXPECT_EQ(notices.Take(), std::vector<uint32_t>{9u << 1});
    } else {
        StepSound(2000);
        EXPECT_EQ(Status(0), 4u);
        EXPECT_GE(CountRuns(iop::TakeVoiceTap(0, 22), decoded, secondTone, 3), 4u);
        EXPECT_EQ(notices.Take(), std::vector<uint32_t>{});
        ASSERT_EQ(Give(0, SLAVE_CMD_TERMINATE), 0);
        EXPECT_LT(PlayUntilIdle(0, 1000), 1000u);
        EXPECT_EQ(notices.Take(), std::vector<uint32_t>{9u << 1});
    }
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

INSTANTIATE_TEST_SUITE_P(Loops, AudioLoopStream,
                         testing::Values(LoopCase{false, 3}, LoopCase{true, 3}, LoopCase{false, 0}),
                         [](const testing::TestParamInfo<LoopCase>& info) { return LoopCaseName(info.param); });

// The longest stretch in which both taps hold exact zeros, counted from
// the first sound of either on; where it begins goes to at.
size_t LongestSilence(const std::vector<int16_t>& left, const std::vector<int16_t>& right, size_t& at)
{
    const size_t n = std::min(left.size(), right.size());
    size_t i = 0;
    while (i < n && left[i] == 0 && right[i] == 0) ++i;
    size_t longest = 0;
    at = 0;
    while (i < n) {
        const size_t from = i;
        while (i < n && left[i] == 0 && right[i] == 0) ++i;
        if (i - from > longest) longest = i - from, at = from;
        ++i;
    }
    return longest;
}

// The sample disc's soundtrack, as the game flow plays it: from the disc,
// looped until stopped. Each pass joins the next without a stretch of
// silence: silent blocks of the tracks (a stream pad, the end block, the
// interleave's padding) that a repeat reaches before its end, or after its
// loop start, would play at every loop point.
TEST_F(AudioStream, TheSampleSoundtrackLoopsWithoutAStretchOfSilence)
{
    const std::filesystem::path file = SourceDir() / "data/packs/streams/m01_music.vbx";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " (made by make disc)";
    const std::vector<uint8_t> vbx{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    soundtool::VbxFile parsed;
    std::string error;
    ASSERT_TRUE(soundtool::ParseVbx(vbx, parsed, &error)) << error;
    ASSERT_EQ(parsed.tracks, 2u);
    ASSERT_EQ(parsed.track[0].sampleRate, 48000u);
    disc.WriteFile("ZOVRNM/SOUND/M01MUSIC.VBX", vbx);
    // A pass lasts about a track's samples / 48 milliseconds; the capture
    // holds the start and two loop points.
    const uint32_t passMs = uint32_t(parsed.track[0].data.size() / 16 * 28 / 48);
    StreamNotices notices;
    iop::StartSoundCapture();
    ASSERT_EQ(OpenDisc(0, "M01MUSIC.VBX", 7, 1, 0), 0);
    StepSound(2 * passMs + 500);
    EXPECT_EQ(Status(0), 4u) << "still playing";
    const std::vector<int16_t> left = iop::TakeVoiceTap(0, 22);
    const std::vector<int16_t> right = iop::TakeVoiceTap(0, 23);
    ASSERT_GT(left.size(), size_t(2 * passMs + 400) * 48);
    // Both tones cross zero at different moments: exact zeros on both
    // voices for more than a sample or two are silence.
    size_t at = 0;
    const size_t longest = LongestSilence(left, right, at);
    EXPECT_LT(longest, 4u) << "samples of silence from " << double(at) / 48.0 << " ms";
    ASSERT_EQ(Give(0, SLAVE_CMD_TERMINATE), 0);
    EXPECT_LT(PlayUntilIdle(0, 1000), 1000u);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{7u << 1});
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioStream, QueueRulesBeforeTheStreamThreadRuns)
{
    host.WriteFile("SOUND/Q.VAG", StreamVag(0.5, 300.0));
    uint32_t queued[2] = {};
    RunOnIop(
        [&] {
            sld_GiveSlaveTask(1, SLAVE_CMD_PAUSE, 0);
            sld_GiveSlaveTask(1, SLAVE_CMD_RESUME, 0);
            queued[0] = gStream[1].mulCommandQueue;
            sld_GiveSlaveTask(0, SLAVE_CMD_START, 0);
            sld_GiveSlaveTask(0, SLAVE_CMD_TERMINATE, 0);
            queued[1] = gStream[0].mulCommandQueue;
        },
        kServerPriority);
    EXPECT_EQ(queued[0], uint32_t(SLAVE_CMD_RESUME));
    EXPECT_EQ(queued[1], uint32_t(SLAVE_CMD_TERMINATE));
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: STREAM_MODE_IDLE: RESUME WHAT?\n");
    // Opened without start: READY until started; a volume change meanwhile is
    // only traced and the stream starts at the volume it was opened with.
    StreamNotices notices;
    ASSERT_EQ(OpenHost(0, "Q.VAG", 4, 0, 1, 0x10000800), 0);
    StepSound(50);
    EXPECT_EQ(Status(0), 8u);
    EXPECT_EQ(sld_IsStreamReady(0), 1);
    gDebugLevel = kDebugGeneral;
    ASSERT_EQ(Give(0, SLAVE_CMD_SETVOLUME, 0x3FFF3FFF), 0);
    gDebugLevel = 0;
    EXPECT_NE(iop::TakeIopConsole().find("IOP [W:0]: SLAVE_CMD_SETVOLUME: 0x3fff3fff\n"), std::string::npos);
    ASSERT_EQ(Give(0, SLAVE_CMD_START), 0);
    EXPECT_EQ(Status(0), 4u);
    EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VP_VOLL))), 0x1000);
    EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(0, 23, iop::SD_VP_VOLR))), 0x0800);
    // While playing, the volume goes out at once.
    ASSERT_EQ(Give(0, SLAVE_CMD_SETVOLUME, 0x3FFF3FFF), 0);
    EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VP_VOLL))), 0x3FFF);
    EXPECT_LT(PlayUntilIdle(0, 2000), 2000u);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{4u << 1});
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioStream, MissingHostFilePlaysDefaultFromTheFirstDirectoryThatHasIt)
{
    host.WriteFile("SOUND/DEFAULT.VBX", StreamVbx({StreamVag(0.3, 700.0)}, 0x800));
    host.WriteFile("LATER/DEFAULT.VBX", StreamVbx({StreamVag(0.3, 200.0)}, 0x800));
    RunOnIop([] { u_AddToStreamPath("host0:LATER/"); }, kServerPriority);
    iop::TakeIopConsole();
    ASSERT_EQ(OpenHost(1, "NOPE.VBX", 2, 0), 0);
    EXPECT_EQ(Status(1), 8u);
    EXPECT_STREQ(gStream[1].mcWorkBuffer, "host0:SOUND/DEFAULT.VBX");
    EXPECT_STREQ(gStream[1].mucFileName[1], "NOPE.VBX");
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: __slv_OpenFileOnHost: cannot open file: NOPE.VBX\n"
                                     "__slv_OpenFileOnHost: Play DEFAULT_STREAM Could not find stream DEFAULT.VBX\n");
}

// A failed open ends the stream as an error, and the program hears of it
// as of any end: it may be waiting for the stream.
TEST_F(AudioStream, FailedOpensSendTheirNoticeAndLeaveTheChannelUsable)
{
    const std::vector<uint8_t> vag = StreamVag(0.2, 500.0);
    host.WriteFile("SOUND/GOOD.VAG", vag);
    host.WriteFile("SOUND/JUNK.VAG", std::vector<uint8_t>(600, 0x41));
    // Two tracks: the second track's header lies beyond what the file holds.
    std::vector<uint8_t> cut = StreamVbx({StreamVag(0.2, 500.0), StreamVag(0.2, 600.0)}, 0x800);
    cut.resize(0x800);
    host.WriteFile("SOUND/CUT.VBX", cut);
    StreamNotices notices;
    ASSERT_EQ(OpenHost(0, "CUT.VBX", 1, 1), 0);
    const std::string console = iop::TakeIopConsole();
    EXPECT_NE(console.find("StreamOpen: file read failed. host0:SOUND/CUT.VBX \n"), std::string::npos);
    EXPECT_NE(console.find("ERROR IOP: SLAVE_CMD_OPEN FAILED!\n"), std::string::npos);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{1u << 1});
    ASSERT_EQ(OpenHost(0, "JUNK.VAG", 2, 1), 0);
    EXPECT_NE(iop::TakeIopConsole().find("ERROR IOP: Unsupported format for stream\n"), std::string::npos);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{2u << 1});
    EXPECT_EQ(Status(0), 2u);
    // A disc stream whose reads keep failing from its open on.
    disc.WriteFile("ZOVRNM/SOUND/GOOD.VAG", vag);
    CdFailNextReads(100000);
    ASSERT_EQ(OpenDisc(1, "GOOD.VAG", 7, 1), 0);
    CdFailNextReads(0);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{1u | 7u << 1});
    iop::TakeIopConsole();
    ASSERT_EQ(OpenHost(0, "GOOD.VAG", 6, 1), 0);
    EXPECT_LT(PlayUntilIdle(0, 1000), 1000u);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{6u << 1});
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioStream, ReadAndTransferFailuresWhilePlaying)
{
    // Longer than a read buffer, so that reads happen while it plays.
    const std::vector<uint8_t> vbx = StreamVbx({StreamVag(1.4, 300.0, 96000), StreamVag(1.4, 350.0, 96000)}, 0x800);
    ASSERT_GT(vbx.size(), 0x21000u);
    disc.WriteFile("ZOVRNM/SOUND/F.VBX", vbx);
    // A file shorter than its header claims.
    host.WriteFile("SOUND/SHORT.VBX", std::vector<uint8_t>(vbx.begin(), vbx.begin() + 0x21000));
    const uint32_t handles = HostOpenHandleCount();
    StreamNotices notices;
    // A busy drive and a few failing reads are waited out; a failing transfer
    // loses one half and the stream goes on.
    ASSERT_EQ(OpenDisc(0, "F.VBX", 3, 1), 0);
    StepSound(100);
    CdBusyForPolls(40);
    CdFailNextReads(2);
    iop::SetSoundTransferSeam(0, true);
    EXPECT_LT(PlayUntilIdle(0, 2000), 2000u);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{3u << 1});
    std::string console = iop::TakeIopConsole();
    EXPECT_NE(console.find("ERROR IOP: IOP Encountered sceCdRead error\n"), std::string::npos);
    EXPECT_NE(console.find("[W:0] STREAM_MODE_PLAY VoiceTrans FAILED\n"), std::string::npos);
    // A disc that never reads ends the stream as an error, with its notice.
    ASSERT_EQ(OpenDisc(0, "F.VBX", 3, 1), 0);
    CdFailNextReads(1000);
    EXPECT_LT(PlayUntilIdle(0, 2000), 2000u);
    CdFailNextReads(0);
    console = iop::TakeIopConsole();
    EXPECT_NE(console.find("__slv_ReadNextCdReadBuf FAILED"), std::string::npos);
    EXPECT_NE(console.find("ERROR IOP: time to terminate the stream: 0\n"), std::string::npos);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{3u << 1});
    // So does a host file that ends early.
    ASSERT_EQ(OpenHost(0, "SHORT.VBX", 3, 1), 0);
    EXPECT_LT(PlayUntilIdle(0, 2000), 2000u);
    console = iop::TakeIopConsole();
    EXPECT_NE(console.find("__slv_ReadBuffer: partial read FAILED\n"), std::string::npos);
    EXPECT_NE(console.find("ERROR IOP: time to terminate the stream: 0\n"), std::string::npos);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{3u << 1});
    EXPECT_EQ(HostOpenHandleCount(), handles);
    // A notice that cannot be queued is named; the channel goes on.
    SetSifSendCmdFailure(true);
    ASSERT_EQ(OpenDisc(0, "F.VBX", 8, 1), 0);
    EXPECT_LT(PlayUntilIdle(0, 2000), 2000u);
    EXPECT_EQ(iop::TakeIopConsole(), "sceSifSendCmd FAILED TO QUEUE\n");
    SetSifSendCmdFailure(false);
    ASSERT_EQ(OpenDisc(0, "F.VBX", 8, 1), 0);
    EXPECT_EQ(Status(0), 4u);
}

TEST_F(AudioStream, PauseResumeAndRepositionWhilePlaying)
{
    const std::vector<uint8_t> vbx = StreamVbx({StreamVag(1.4, 300.0, 96000), StreamVag(1.4, 350.0, 96000)}, 0x800);
    disc.WriteFile("ZOVRNM/SOUND/P.VBX", vbx);
    ASSERT_EQ(OpenDisc(0, "P.VBX", 7, 1), 0);
    StepSound(200);
    const auto position = [] { return slv_GetStreamPosition(0); };
    const uint32_t playing = position();
    EXPECT_GT(playing, 0x4000u);  // 0.2 s at 96 kHz: some 11 KB per track
    ASSERT_EQ(Give(0, SLAVE_CMD_PAUSE), 0);
    EXPECT_EQ(gStream[0].mulStreamState & (STREAM_MODE_PAUSED | STREAM_MODE_PLAY), STREAM_MODE_PAUSED | STREAM_MODE_PLAY);
    EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VP_VOLL))), 0);
    const uint32_t paused = position();
    StepSound(100);
    EXPECT_EQ(position(), paused);
    ASSERT_EQ(Give(0, SLAVE_CMD_RESUME), 0);
    EXPECT_EQ(gStream[0].mulStreamState & STREAM_MODE_PAUSED, 0u);
    EXPECT_EQ(iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(0, 22, iop::SD_VP_VOLL))), 0x3FFF);
    StepSound(50);
    EXPECT_GT(position(), paused);

    // Past the file: refused with its lines; within it: reopened there.
    int32_t result = -1;
    RunOnIop([&] { result = slv_SetStreamPosition(0, uint32_t(vbx.size()) + 1); }, kServerPriority);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(iop::TakeIopConsole(), "slv_SetStreamPosition: position out of range\nStreamFileSize: " +
                                         std::to_string(vbx.size()) + " bytes Position: " +
                                         std::to_string(vbx.size() + 1) + "\n");
    RunOnIop([&] { result = slv_SetStreamPosition(0, 0x18000); }, kServerPriority);
    EXPECT_EQ(result, 0);
    for (int i = 0; i < 200 && gStream[0].mulStartByteOffset != 0x18000; ++i) StepSound(1);
    Settle(0);
    EXPECT_EQ(Status(0), 4u);
    const uint32_t moved = position();
    EXPECT_GE(moved, 0x18000u);
    EXPECT_LT(moved, 0x18000u + 0x1000);
    StepSound(100);
    EXPECT_GT(position(), moved);
    StreamNotices notices;
    ASSERT_EQ(Give(0, SLAVE_CMD_TERMINATE), 0);
    EXPECT_LT(PlayUntilIdle(0, 500), 500u);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{7u << 1});
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

// A new stream opened by sector onto a channel that waits READY, or one
// that plays and is paused, plays from its first sample to its last: the
// wake-up that the open gives the channel is not taken for a played half.
TEST_F(AudioStream, OpenOntoAReadyOrPausedChannelPlaysTheWholeNewStream)
{
    const std::vector<std::vector<uint8_t>> vags = {StreamVag(0.9, 330.0, 144000), StreamVag(0.9, 523.0, 144000)};
    const std::vector<uint8_t> vbx = StreamVbx(vags, 0x800);
    ASSERT_GT(vbx.size(), 128 + 0x20000u);
    disc.WriteFile("ZOVRNM/SOUND/NEW.VBX", vbx);
    // Silent, so that the voices' tap holds nothing of it.
    soundtool::VagOptions options;
    options.streamPad = true;
    const std::vector<uint8_t> quiet =
        soundtool::MakeVag(soundtool::MakeSilence(144000, 0.9), 144000, options);
    disc.WriteFile("ZOVRNM/SOUND/FIRST.VBX", StreamVbx({quiet, quiet}, 0x800));
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "ready");
        ASSERT_EQ(OpenDisc(0, "FIRST.VBX", 2, paused ? 1 : 0), 0);
        if (paused) {
            StepSound(300);
            ASSERT_EQ(Give(0, SLAVE_CMD_PAUSE), 0);
            ASSERT_NE(gStream[0].mulStreamState & STREAM_MODE_PAUSED, 0u);
        } else {
            ASSERT_EQ(Status(0), 8u);
        }
        StreamNotices notices;
        iop::StartSoundCapture();
        // Through the module's server, which wakes the channel's thread.
        sceCdlFILE found;
        ASSERT_EQ(sceCdSearchFile(&found, "\\ZOVRNM\\SOUND\\NEW.VBX;1"), 1);
        const StreamOpenDirectFastRequest request{found.lsn, found.size, 0, 5, 0x3FFF3FFF, 1, 1};
        int32_t result = -1;
        RunOnIop([&] { result = RPC_StreamOpenDirectFast(0, request); }, kServerPriority);
        ASSERT_EQ(result, 0);
        Settle(0);
        EXPECT_LT(PlayUntilIdle(0, 3000), 3000u);
        for (int32_t voice : {22, 23}) {
            SCOPED_TRACE(voice);
            EXPECT_EQ(Missed(iop::TakeVoiceTap(0, voice), Signal(TrackData(vags[size_t(voice - 22)])), 3), 0u);
        }
        EXPECT_EQ(notices.Take(), std::vector<uint32_t>{5u << 1});
        iop::StopSoundCapture();
    }
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

// A host read that fails is tried again on the next pass and the stream
// plays whole; reads that keep failing end the stream with its notice.
TEST_F(AudioStream, FailedHostReadIsRetriedAndGivingUpSendsTheNotice)
{
    const std::vector<std::vector<uint8_t>> vags = {StreamVag(0.9, 330.0, 144000), StreamVag(0.9, 523.0, 144000)};
    const std::vector<uint8_t> vbx = StreamVbx(vags, 0x800);
    ASSERT_GT(vbx.size(), 128 + 0x20000u);
    host.WriteFile("SOUND/R.VBX", vbx);
    const uint32_t handles = HostOpenHandleCount();
    const auto retries = [](const std::string& console) {
        size_t count = 0;
        for (size_t at = 0; (at = console.find("FAILED (retry!)\n", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    StreamNotices notices;
    iop::StartSoundCapture();
    ASSERT_EQ(OpenHost(0, "R.VBX", 3, 1), 0);
    HostFailNextReads(1);
    EXPECT_LT(PlayUntilIdle(0, 3000), 3000u);
    for (int32_t voice : {22, 23}) {
        SCOPED_TRACE(voice);
        EXPECT_EQ(Missed(iop::TakeVoiceTap(0, voice), Signal(TrackData(vags[size_t(voice - 22)])), 3), 0u);
    }
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{3u << 1});
    std::string console = iop::TakeIopConsole();
    EXPECT_EQ(retries(console), 1u);
    EXPECT_EQ(console.find("terminate"), std::string::npos);
    iop::StopSoundCapture();

    ASSERT_EQ(OpenHost(0, "R.VBX", 4, 1), 0);
    HostFailNextReads(1000);
    EXPECT_LT(PlayUntilIdle(0, 3000), 3000u);
    HostFailNextReads(0);
    EXPECT_EQ(notices.Take(), std::vector<uint32_t>{4u << 1});
    console = iop::TakeIopConsole();
    EXPECT_EQ(retries(console), 8u);
    EXPECT_NE(console.find("ERROR IOP: time to terminate the stream: 0\n"), std::string::npos);
    EXPECT_EQ(HostOpenHandleCount(), handles);
}

// Outside data may give a size that ends in the middle of a 16-byte block:
// such a one-shot ends once, from the host and by sector.
TEST_F(AudioStream, OneShotWhoseSizeEndsMidBlockEndsOnce)
{
    std::vector<uint8_t> vag = StreamVag(0.3, 440.0);
    const uint32_t size = uint32_t(vag[12]) << 24 | uint32_t(vag[13]) << 16 | uint32_t(vag[14]) << 8 | vag[15];
    const uint32_t grown = size + 8;
    ASSERT_EQ(grown % 16, 8u);
    for (int i = 0; i < 4; ++i) vag[size_t(12 + i)] = uint8_t(grown >> (24 - 8 * i));
    vag.insert(vag.end(), 8, 0);
    host.WriteFile("SOUND/ODD.VAG", vag);
    disc.WriteFile("ZOVRNM/SOUND/ODD.VAG", vag);
    for (const bool fromDisc : {false, true}) {
        SCOPED_TRACE(fromDisc ? "disc" : "host");
        StreamNotices notices;
        if (fromDisc) ASSERT_EQ(OpenDisc(1, "ODD.VAG", 6, 1), 0);
        else ASSERT_EQ(OpenHost(1, "ODD.VAG", 6, 1), 0);
        EXPECT_LT(PlayUntilIdle(1, 1000), 1000u);
        StepSound(500);
        EXPECT_EQ(Status(1), 2u);
        EXPECT_EQ(notices.Take(), std::vector<uint32_t>{1u | 6u << 1});
        iop::TakeIopConsole();
    }
}

}  // namespace
