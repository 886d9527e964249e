// Our ADPCM encoder and the sound processor's decoder come from one reading
// of the format; these tests hold both against a decoder that is not ours:
// ffmpeg's "adpcm_psx" behind its "vag" demuxer, run as a child process.
// A short reference decoder written here from the format alone stands
// between them: with ffmpeg's prediction rounding (a truncating division by
// 64) it must give ffmpeg's output, with ours (+ 32 >> 6) the voice's tap,
// so that the rounding is shown to be the only difference. Without ffmpeg
// the tests say they are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/ProgramClasses.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/PS2SoundManager.h"
#include "media/sound/Sound.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SoundProcessor.h"
#include "soundtool/SoundFiles.h"
#include "support/ExternalDecoder.h"
#include "support/IopJob.h"
#include "support/SkipPolicy.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

// ------------------------------------------------------- reference decoder

enum class Rounding {
    Truncating,  // ffmpeg: (s1 * c0 + s2 * c1) / 64, towards zero
    Rounded,     // ours: (s1 * c0 + s2 * c1 + 32) >> 6
};

// Decodes whole 16-byte blocks: byte 0 the shift (low four bits) and the
// predictor (high four), byte 1 the flags (they steer a voice, not the
// decode), then 28 four-bit samples, the low nibble of each byte first. Each
// sample is the nibble sign-extended, put in the top of 16 bits and shifted
// right, plus the prediction from the two previous outputs, held to 16 bits.
// The history goes on from one call to the next.
struct ReferenceDecoder {
    Rounding rounding;
    int32_t s1 = 0;
    int32_t s2 = 0;

    void Decode(const std::vector<uint8_t>& data, std::vector<int16_t>& out)
    {
        static constexpr int32_t kPairs[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
        for (size_t at = 0; at + 16 <= data.size(); at += 16) {
            const uint8_t* block = &data[at];
            const int32_t shift = block[0] & 0x0F;
            const int32_t predictor = block[0] >> 4;
            const int32_t c0 = predictor < 5 ? kPairs[predictor][0] : 0;
            const int32_t c1 = predictor < 5 ? kPairs[predictor][1] : 0;
            for (int32_t n = 0; n < 28; ++n) {
                const uint8_t byte = block[2 + n / 2];
                const int32_t nibble = (n % 2 == 0 ? byte & 0x0F : byte >> 4);
                const int32_t scaled = ((nibble ^ 8) - 8) * 4096 >> shift;
                const int32_t sum = s1 * c0 + s2 * c1;
                const int32_t prediction = rounding == Rounding::Truncating ? sum / 64 : (sum + 32) >> 6;
                const int32_t sample = std::clamp(scaled + prediction, -32768, 32767);
                out.push_back(int16_t(sample));
                s2 = s1;
                s1 = sample;
            }
        }
    }
};

std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& data, Rounding rounding, int passes = 1)
{
    ReferenceDecoder decoder{rounding};
    std::vector<int16_t> out;
    for (int pass = 0; pass < passes; ++pass) decoder.Decode(data, out);
    return out;
}

// ------------------------------------------------------------------ signals

constexpr uint32_t kRate = 48000;
constexpr size_t kSignalSamples = 28 * 250;  // whole blocks, about 0.15 s
constexpr double kSeconds = double(kSignalSamples) / kRate;

enum class Signal { Tone, Sweep, Noise, Click, Square };

const char* SignalName(Signal s)
{
    switch (s) {
    case Signal::Tone: return "Tone";
    case Signal::Sweep: return "Sweep";
    case Signal::Noise: return "Noise";
    case Signal::Click: return "Click";
    case Signal::Square: return "Square";
    }
    return "?";
}

std::vector<int16_t> MakeSignal(Signal s)
{
    std::vector<int16_t> pcm;
    switch (s) {
    case Signal::Tone: pcm = soundtool::MakeTone(kRate, 440.0, kSeconds, 12000.0); break;
    case Signal::Sweep: pcm = soundtool::MakeSweep(kRate, 100.0, 12000.0, kSeconds, 12000.0); break;
    case Signal::Noise: {
        uint32_t state = 12345;  // a fixed seed: the same noise every run
        for (size_t i = 0; i < kSignalSamples; ++i) {
            state = state * 1664525u + 1013904223u;
            pcm.push_back(int16_t(int32_t(state >> 16) % 16001 - 8000));
        }
        break;
    }
    case Signal::Click:
        pcm.assign(kSignalSamples, 0);
        pcm[4000] = 20000;
        pcm[4001] = -12000;
        pcm[4002] = 6000;
        break;
    case Signal::Square:
        // Full scale, 400 Hz: each edge overshoots, so the decodes clamp at
        // both ends.
        for (size_t i = 0; i < kSignalSamples; ++i) pcm.push_back((i / 60) % 2 ? int16_t(-32768) : int16_t(32767));
        break;
    }
    pcm.resize(kSignalSamples, 0);
    return pcm;
}

// Signal to noise in dB of a decode against its source.
double SnrDb(const std::vector<int16_t>& source, const std::vector<int16_t>& decoded)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        signal += double(source[i]) * source[i];
        const double d = double(decoded[i]) - source[i];
        noise += d * d;
    }
    return noise == 0 ? 999.0 : 10.0 * std::log10(signal / noise);
}

// The samples at which a decode holds full scale, + for the top, - for the
// bottom.
std::vector<int64_t> ClampedAt(const std::vector<int16_t>& decoded, size_t n)
{
    std::vector<int64_t> at;
    for (size_t i = 0; i < n; ++i) {
        if (decoded[i] == 32767) at.push_back(int64_t(i));
        if (decoded[i] == -32768) at.push_back(-int64_t(i) - 1);
    }
    return at;
}

std::vector<uint8_t> VagData(const std::vector<uint8_t>& vag)
{
    soundtool::VagFile file;
    std::string error;
    EXPECT_TRUE(soundtool::ParseVag(vag, file, &error)) << error;
    return file.data;
}

struct SignalCase {
    Signal signal;
    bool loop;
};

std::string SignalCaseName(const SignalCase& c)
{
    return std::string(SignalName(c.signal)) + (c.loop ? "Looping" : "OneShot");
}
void PrintTo(const SignalCase& c, std::ostream* os) { *os << SignalCaseName(c); }

const SignalCase kSignalCases[] = {{Signal::Tone, false},  {Signal::Tone, true},  {Signal::Sweep, false},
                                   {Signal::Sweep, true},  {Signal::Noise, false}, {Signal::Noise, true},
                                   {Signal::Click, false}, {Signal::Click, true},  {Signal::Square, false},
                                   {Signal::Square, true}};

std::vector<uint8_t> SignalVag(const SignalCase& c)
{
    soundtool::VagOptions options;
    options.loop = c.loop;
    options.name = SignalName(c.signal);
    return soundtool::MakeVag(MakeSignal(c.signal), kRate, options);
}

// ------------------------------------------------------------------ streams

// Two tracks of a stream, each a stream-padded VAG of a signal repeated to
// 2.8 s: about 77 KB a track, past the preload of a voice's two 0x4000-byte
// halves of sound memory several times over, and the stream past a 0x20000-
// byte read buffer, so that refills and a read-buffer swap fall inside the
// signal.
constexpr size_t kStreamSamples = 28 * 4800;

std::vector<uint8_t> StreamTrack(Signal s)
{
    std::vector<int16_t> pcm;
    while (pcm.size() < kStreamSamples) {
        const std::vector<int16_t> part = MakeSignal(s);
        pcm.insert(pcm.end(), part.begin(), part.end());
    }
    pcm.resize(kStreamSamples);
    soundtool::VagOptions options;
    options.streamPad = true;
    options.name = SignalName(s);
    return soundtool::MakeVag(pcm, kRate, options);
}

const std::vector<std::vector<uint8_t>>& StreamTracks()
{
    static const std::vector<std::vector<uint8_t>> tracks = {StreamTrack(Signal::Tone), StreamTrack(Signal::Sweep)};
    return tracks;
}

// ffmpeg's decodes of every case's VAG and of the stream's tracks, by name
// ("ToneOneShot", "Track0"), in one run of ffmpeg made once (an empty map
// when it failed).
const std::map<std::string, std::vector<int16_t>>& FfmpegDecodes()
{
    static const std::map<std::string, std::vector<int16_t>> decodes = [] {
        TempDir dir("zov-adpcm-ffmpeg");
        std::vector<std::string> names;
        std::vector<SVagDecode> files;
        const auto add = [&](const std::string& name, const std::vector<uint8_t>& vag) {
            names.push_back(name);
            files.push_back({dir.WriteFile(name + ".vag", vag), (vag.size() - 48) / 16 * 28, {}});
        };
        for (const SignalCase& c : kSignalCases) add(SignalCaseName(c), SignalVag(c));
        for (size_t t = 0; t < StreamTracks().size(); ++t) add("Track" + std::to_string(t), StreamTracks()[t]);
        std::string error;
        std::map<std::string, std::vector<int16_t>> out;
        EXPECT_TRUE(DecodeVagsWithFfmpeg(files, error)) << error;
        for (size_t i = 0; i < files.size(); ++i) out[names[i]] = files[i].samples;
        return out;
    }();
    return decodes;
}

// ------------------------------------------------------------ the real path

// The program's sound path over the real module on the sample disc: libsd,
// the sound driver and ZOVAUDIO loaded, the audio client started, sound time
// stepped by hand.
class SoundPathOverModule : public testing::Test {
public:
    // ffmpeg's decodes are made here, once: its start-up is most of their
    // time.
    static void SetUpTestSuite()
    {
        s_missing = ExternalVagDecoderMissing();
        if (s_missing.empty()) FfmpegDecodes();
    }
    void SetUp() override
    {
        if (!s_missing.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << s_missing;
        EnlistPlatformSoundClasses();
        EnlistIopAudioClasses();
        UseSteppedSoundClock();
        SetDiscRoot(SourceDir() / "data/disc");
        audioclient::UnbindAudioServer();
        ZOVAL_sound_test(0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr), 0);
        CSoundClockRunner clock;
        ASSERT_EQ(ZOVAL_init(), 0);
        m_started = true;
    }
    void TearDown() override
    {
        if (m_started) {
            CSoundClockRunner clock;
            ZOVAL_shutdown();
        }
        iop::StopSoundCapture();
        audioclient::UnbindAudioServer();
        ResetIopForTests();
    }

    static std::string s_missing;
    TempDir dir{"zov-adpcm"};
    bool m_started = false;
};

std::string SoundPathOverModule::s_missing;

class IndependentDecoder : public SoundPathOverModule, public testing::WithParamInterface<SignalCase> {};

TEST_P(IndependentDecoder, FfmpegAndTheVoiceDifferOnlyByThePredictionRounding)
{
    const SignalCase c = GetParam();
    const std::vector<int16_t> pcm = MakeSignal(c.signal);
    const std::vector<uint8_t> vag = SignalVag(c);
    const std::vector<uint8_t> data = VagData(vag);
    const size_t samples = data.size() / 16 * 28;

    // ffmpeg against the reference with its rounding, over the whole file.
    const auto found = FfmpegDecodes().find(SignalCaseName(c));
    ASSERT_NE(found, FfmpegDecodes().end());
    const std::vector<int16_t>& ffmpeg = found->second;
    ASSERT_EQ(ffmpeg.size(), samples);
    EXPECT_EQ(ReferenceDecode(data, Rounding::Truncating), ffmpeg);

    // The voice, played by the sound manager at 48 kHz (pitch 0x1000).
    CSound sound;
    sound.SetName(SignalCaseName(c) + ".vbx");
    auto* copy = static_cast<uint8_t*>(HookedAllocateAligned(64, vag.size()));
    std::memcpy(copy, vag.data(), vag.size());
    sound.AdoptData(copy, uint32_t(vag.size()));
    sound.AddRef();
    std::vector<int16_t> tap;
    {
        CPS2SoundManager manager;
        ASSERT_EQ(manager.Initialize(0), 0);
        int32_t playId = 0;
        {
            CSoundClockRunner clock;
            ASSERT_EQ(manager.LoadSample(&sound, playId, 1, 1, 1.0f, 0.0f), 0);
        }
        iop::StartSoundCapture();
        ASSERT_EQ(manager.PlayLoadedSample(playId, 1, 1), 0);
        ASSERT_TRUE(iop::WaitIopIdle());
        StepSound(uint32_t(samples * (c.loop ? 2 : 1) / 48) + 20);
        for (int32_t core = 0; core < 2; ++core)
            for (int32_t voice = 0; voice < 24; ++voice) {
                std::vector<int16_t> t = iop::TakeVoiceTap(core, voice);
                if (std::any_of(t.begin(), t.end(), [](int16_t v) { return v != 0; })) {
                    EXPECT_TRUE(tap.empty()) << "a second voice sounds: " << core << ":" << voice;
                    tap = std::move(t);
                }
            }
        CSoundClockRunner clock;
        manager.Uninitialize();
    }
    // Capture starts just before the play request; once the module has taken
    // it (the I/O processor idle) the voice is keyed on before the first
    // step's mix: the tap's first sample is the file's first. A looping sound comes back to its first block
    // with the history carried on, as a second pass of the decoder.
    constexpr size_t kKeyOnDelay = 0;
    const std::vector<int16_t> ours = ReferenceDecode(data, Rounding::Rounded, c.loop ? 2 : 1);
    ASSERT_GE(tap.size(), kKeyOnDelay + ours.size());
    const std::vector<int16_t> played(tap.begin() + kKeyOnDelay, tap.begin() + long(kKeyOnDelay + ours.size()));
    EXPECT_EQ(played, ours);
    // The one-shot's last block is silent and loops on itself: nothing
    // sounds after it.
    if (!c.loop) {
        EXPECT_TRUE(
            std::all_of(tap.begin() + long(kKeyOnDelay + ours.size()), tap.end(), [](int16_t v) { return v == 0; }));
    }

    int32_t largest = 0;
    for (size_t i = 0; i < samples; ++i) largest = std::max(largest, std::abs(int32_t(ffmpeg[i]) - played[i]));
    const double snrTap = SnrDb(pcm, played), snrFfmpeg = SnrDb(pcm, ffmpeg);
    RecordProperty("LargestFfmpegTapDifference", largest);
    RecordProperty("SnrVoiceDb", std::to_string(snrTap));
    RecordProperty("SnrFfmpegDb", std::to_string(snrFfmpeg));
    // Both are near the source. A four-bit coder does well on a tone and
    // worse on what changes fast: white noise, a sweep to 12 kHz, edges.
    const double floorDb = c.signal == Signal::Tone ? 45.0 : 20.0;
    EXPECT_GT(snrTap, floorDb);
    EXPECT_GT(snrFfmpeg, floorDb);

    if (c.signal == Signal::Square) {
        const std::vector<int64_t> clamped = ClampedAt(played, samples);
        EXPECT_TRUE(std::any_of(clamped.begin(), clamped.end(), [](int64_t v) { return v >= 0; }));
        EXPECT_TRUE(std::any_of(clamped.begin(), clamped.end(), [](int64_t v) { return v < 0; }));
        EXPECT_EQ(ClampedAt(ffmpeg, samples), clamped);
        EXPECT_EQ(ClampedAt(ReferenceDecode(data, Rounding::Truncating), samples), clamped);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, IndependentDecoder, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) { return SignalCaseName(info.param); });

}  // namespace

namespace {

class IndependentDecoderStream : public SoundPathOverModule, public testing::WithParamInterface<bool> {
public:
    void TearDown() override
    {
        SoundPathOverModule::TearDown();
        SetDiscRoot(SourceDir() / "data/disc");
        SetHostRoot(m_hostRoot);
    }
    std::filesystem::path m_hostRoot = GetHostRoot();
};

TEST_P(IndependentDecoderStream, EachVoicePlaysItsTrackAsTheReferenceDecodesIt)
{
    const bool fromDisc = GetParam();
    const std::vector<std::vector<uint8_t>>& vags = StreamTracks();
    std::vector<uint8_t> vbx;
    std::string error;
    ASSERT_TRUE(soundtool::MakeVbx(vags, 0x800, 0, vbx, &error)) << error;
    // ffmpeg against the reference with its rounding.
    for (size_t t = 0; t < vags.size(); ++t) {
        const auto found = FfmpegDecodes().find("Track" + std::to_string(t));
        ASSERT_NE(found, FfmpegDecodes().end());
        EXPECT_EQ(ReferenceDecode(VagData(vags[t]), Rounding::Truncating), found->second) << "track " << t;
    }
    dir.WriteFile("disc/ZOVRNM/SOUND/TWO.VBX", vbx);
    dir.WriteFile("host/SOUND/TWO.VBX", vbx);
    // Opened without starting: the preload's reads take what time they take,
    // and the voices are keyed on only once it is in sound memory.
    if (fromDisc) {
        SetDiscRoot(dir / "disc");
        sceCdlFILE file{};
        ASSERT_EQ(sceCdSearchFile(&file, "\\ZOVRNM\\SOUND\\TWO.VBX;1"), 1);
        ASSERT_EQ(ZOVAL_open_stream_sectors(file.lsn, file.size, 0, 9, 1, nullptr, 0, 0, 1.0f), 0);
    } else {
        SetHostRoot(dir / "host");
        ASSERT_EQ(ZOVAL_add_stream_dir("host0:SOUND/"), 0);
        ASSERT_EQ(ZOVAL_open_stream_file("TWO.VBX", 0, 9, 1, nullptr, 0, 0, 1.0f), 0);
    }
    uint32_t waited = 0;
    while (ZOVAL_is_stream_ready(0) != 1 && waited < 1000) {
        StepSound(1);
        ++waited;
    }
    ASSERT_EQ(ZOVAL_is_stream_ready(0), 1);
    const uint32_t preloaded = iop::CountVoiceTransfers();
    iop::StartSoundCapture();
    ZOVAL_start_stream(0);
    ASSERT_TRUE(iop::WaitIopIdle());
    StepSound(uint32_t(kStreamSamples / 48) + 100);
    // Refills while the voices played: at least two of each voice's halves
    // (a transfer counts 16 parts).
    EXPECT_GE(iop::CountVoiceTransfers() - preloaded, 2u * 2u * 16u);
    for (int32_t voice : {22, 23}) {
        SCOPED_TRACE(voice);
        const std::vector<int16_t> tap = iop::TakeVoiceTap(0, voice);
        const std::vector<int16_t> ours = ReferenceDecode(VagData(vags[size_t(voice - 22)]), Rounding::Rounded);
        // Once the module has taken the start (the I/O processor idle), both
        // voices are keyed on before the first step's mix, at the start of
        // the track's stream: its VAG header's
        // three blocks, which the first preload silences with the pad after
        // them, then the data. The final trim cuts the last 12 blocks (the
        // tool's pad after the signal): silence from there on.
        constexpr size_t kKeyOnDelay = 0;
        constexpr size_t kHeaderSamples = soundtool::kVagHeaderBytes / 16 * 28;
        constexpr size_t kTrimmedSamples = 12 * 28;
        const size_t start = kKeyOnDelay + kHeaderSamples;
        const size_t length = ours.size() - kTrimmedSamples;
        ASSERT_GE(tap.size(), start + length);
        EXPECT_TRUE(std::all_of(tap.begin(), tap.begin() + long(start), [](int16_t v) { return v == 0; }));
        EXPECT_EQ(std::vector<int16_t>(tap.begin() + long(start), tap.begin() + long(start + length)),
                  std::vector<int16_t>(ours.begin(), ours.begin() + long(length)));
        EXPECT_TRUE(std::all_of(tap.begin() + long(start + length), tap.end(), [](int16_t v) { return v == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, IndependentDecoderStream, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BySectors" : "FromTheHost");
                         });

}  // namespace
