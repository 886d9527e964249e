// The movie player over the booted sound modules: movies made by psstool
// played from a host file or the disc stream, their pictures shown at y 40
// in the order made, their sound through core 0's block transfer into the
// mix; the pad's skip; the audio decoder's transfers on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Configuration.h"
#include "core/ProgramClasses.h"
#include "core/Task.h"
#include "core/TaskManager.h"
#include "core/StorageMedium.h"
#include "gl/GL.h"
#include "media/audioclient/AudioRpc.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/video/AudioDecoder.h"
#include "media/video/NullVideoManager.h"
#include "media/video/PS2VideoManager.h"
#include "media/video/PS2MpegPlayer.h"
#include "media/video/VoBuf.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/cdvd/CdStream.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/FrameClock.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopMemory.h"
#include "platform/kernel/EeKernel.h"
#include "platform/kernel/Timer.h"
#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundPacer.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundRegisters.h"
#include "psstool/PssAudio.h"
#include "psstool/PssStream.h"
#include "psstool/PssVideo.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/SoundClock.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

constexpr int32_t kMasterVolume = 0x3AFF;  // what the audio client gives core 0

struct SMovie {
    psstool::SVideoOptions options;
    std::vector<uint8_t> pcm;  // the track, header included; empty: none
    std::vector<uint8_t> bytes;
};

SMovie MakeMovie(int32_t width, int32_t height, int32_t frames, double seconds)
{
    SMovie movie;
    movie.options.width = width;
    movie.options.height = height;
    movie.options.frames = frames;
    movie.options.gop = 6;
    movie.options.bFrames = 2;
    if (seconds > 0) movie.pcm = psstool::MakePcmTrack(seconds, 440.0, 660.0, 9000.0);
    movie.bytes = psstool::Multiplex(psstool::MakeVideo(movie.options), movie.pcm);
    return movie;
}

// The track's samples in playing order, left and right interleaved.
std::vector<int16_t> TrackSamples(const std::vector<uint8_t>& pcm)
{
    std::vector<int16_t> out;
    for (size_t unit = psstool::kPcmHeaderBytes; unit + psstool::kPcmUnitBytes <= pcm.size();
         unit += psstool::kPcmUnitBytes)
        for (int32_t i = 0; i < psstool::kPcmUnitSamples; ++i) {
            int16_t l, r;
            std::memcpy(&l, &pcm[unit + size_t(i) * 2], 2);
            std::memcpy(&r, &pcm[unit + 256 + size_t(i) * 2], 2);
            out.push_back(l);
            out.push_back(r);
        }
    return out;
}

std::vector<uint32_t> ExpectedCorner(const psstool::SYuvPicture& p)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const size_t c = size_t(y / 2) * size_t(p.width / 2) + size_t(x / 2);
            out.push_back(MpegYCbCrToPixel(p.y[size_t(y * p.width + x)], p.cb[c], p.cr[c]));
        }
    return out;
}

// What the display showed: the picture's corner at y 40 each time a
// transfer to the display completes, leaving out repeats and the cleared
// screen.
struct SShownFrames {
    static SShownFrames*& Self()
    {
        static SShownFrames* self = nullptr;
        return self;
    }
    SShownFrames(int32_t width, int32_t height) : width(width), height(height)
    {
        Self() = this;
        handler = ee::AddDmacHandler(ee::kDmacGif, &SShownFrames::OnTransfer, -1);
    }
    ~SShownFrames()
    {
        ee::RemoveDmacHandler(ee::kDmacGif, handler);
        Self() = nullptr;
    }
    static int32_t OnTransfer(int32_t)
    {
        SShownFrames* self = Self();
        if (!self) return 0;
        GLsizei w = 0, h = 0;
        const uint32_t* front = zglGetFrontBuffer(&w, &h);
        std::vector<uint32_t> corner;
        for (int32_t y = 0; y < self->height; ++y) {
            const uint32_t* row = front + size_t(kVideoDrawY + y) * size_t(w);
            corner.insert(corner.end(), row, row + self->width);
        }
        const bool cleared = std::all_of(corner.begin(), corner.end(), [&](uint32_t p) { return p == corner[0]; });
        if (cleared || (!self->frames.empty() && self->frames.back() == corner)) return 0;
        if (self->frames.empty()) {
            self->firstShowPass = CPS2MpegPlayer::Live() ? CPS2MpegPlayer::Live()->Passes() : -1;
        }
        self->frames.push_back(std::move(corner));
        return 0;
    }
    int32_t width, height;
    int32_t handler = -1;
    int32_t firstShowPass = -1;
    std::vector<std::vector<uint32_t>> frames;
};

// The sound modules booted from the sample disc with sound time stepped on
// a thread while the play loop blocks; the movie on the host medium (or
// the disc); the pad library open on port 0.
class MoviePlayerTest : public testing::Test {
public:
    void SetUp() override
    {
        ee::ResetEeKernel();
        ResetDmaArena();
        ResetDmaController();
        EnlistPlatformSoundClasses();
        EnlistIopAudioClasses();
        UseSteppedSoundClock();
        SetDiscRoot(SourceDir() / "data/disc");
        audioclient::UnbindAudioServer();
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr), 0);
        {
            CSoundClockRunner clock;
            ASSERT_EQ(ZOVAL_init(), 0);
        }
        SetHostRoot(host.Path());
        SetStorageMedium(kMediumHost);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SIO2MAN.IRX;1", 0, nullptr), 0);
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1", 0, nullptr), 0);
        pad::ResetPads();
        ASSERT_EQ(scePadInit(0), 1);
        ASSERT_EQ(scePadPortOpen(0, 0, padBuffer), 1);
        iop::StartSoundCapture();
        clock = std::make_unique<CSoundClockRunner>();
    }
    void TearDown() override
    {
        clock.reset();
        CPS2MpegPlayer::SetPassHook(nullptr);
        CPS2MpegPlayer::SetStallLimitMs(0);
        iop::StopSoundCapture();
        audioclient::UnbindAudioServer();
        ResetIopForTests();
        pad::ResetPads();
        ResetCdStream();
        SetStorageMedium(kMediumHost);
        ee::ResetEeKernel();
        ResetDmaController();
        ResetDmaArena();
    }

    // Plays the movie from the host file to its end; the frames shown.
    std::vector<std::vector<uint32_t>> PlayFromHost(const SMovie& movie, float volume = 1.0f)
    {
        host.WriteFile("movie.pss", std::string(movie.bytes.begin(), movie.bytes.end()));
        CPS2MpegPlayer* player = CPS2MpegPlayer::GetInstance();
        SShownFrames shown(movie.options.width, movie.options.height);
        EXPECT_EQ(player->OpenFile("host:movie.pss"), 0);
        EXPECT_EQ(player->SetVolume(volume), 0);
        EXPECT_EQ(player->Play(), 0);
        EXPECT_EQ(player->RunPlayLoop(), 1);
        firstShowPass = shown.firstShowPass;
        passes = player->Passes();
        return shown.frames;
    }

    // The shown frames are the movie's pictures from the first on, in order;
    // the decoder's last few may stay unshown at the end.
    static void ExpectPicturesInOrder(const SMovie& movie, const std::vector<std::vector<uint32_t>>& frames)
    {
        const std::vector<psstool::SYuvPicture> pictures = psstool::ExpectedPictures(movie.options);
        ASSERT_GE(frames.size() + kVoBufFrames, pictures.size());
        ASSERT_LE(frames.size(), pictures.size());
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], ExpectedCorner(pictures[i])) << "picture " << i;
    }

    TempDir host{"zov-movie"};
    // Sound time moves for the whole test: the play loop blocks the thread.
    std::unique_ptr<CSoundClockRunner> clock;
    alignas(64) uint8_t padBuffer[256] = {};
    int32_t firstShowPass = -1;
    int32_t passes = 0;
};

// A 16 ms fixed-step clock for one test in place of the free-running sound
// clock, with the program's sound pacer handing sound time over at each
// frame shown, or with nothing moving sound time at all.
class CFixedStep {
public:
    CFixedStep(std::unique_ptr<CSoundClockRunner>& freeClock, bool pacer) : mPacer(pacer)
    {
        freeClock.reset();
        host::StartFrameStepClock(16);
        if (mPacer) {
            EXPECT_TRUE(StartSoundPacerWithOutput(""));
        }
    }
    ~CFixedStep()
    {
        if (mPacer) StopSoundPacer();
        host::StartFrameStepClock(0);
    }
    CFixedStep(const CFixedStep&) = delete;
    CFixedStep& operator=(const CFixedStep&) = delete;

private:
    bool mPacer;
};

// ----------------------------------------------------------------- playing

struct VolumeCase {
    float volume;
    int32_t inputVolume;  // what core 0's sound-data input volume gets
};

void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.volume; }

class MoviePlayerVolume : public MoviePlayerTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(MoviePlayerVolume, PlaysPicturesAtY40InOrderAndItsSoundThroughCore0)
{
    const SMovie movie = MakeMovie(64, 48, 40, 1.2);
    CLogRecorder log;
    const auto frames = PlayFromHost(movie, GetParam().volume);
    ExpectPicturesInOrder(movie, frames);
    for (const auto& [level, line] : log.lines) EXPECT_LT(level, kLogError) << line;

    // The sound: the mix is silent until the output starts, then the first
    // lap of the I/O processor's ring is the track after its 40-byte header,
    // at the input volume and the master volume.
    const std::vector<int16_t> mix = iop::TakeSoundMix();
    const std::vector<int16_t> track = TrackSamples(movie.pcm);
    const size_t lap = kAudioIopBytes / 2;
    ASSERT_GE(track.size(), lap);
    const int32_t input = GetParam().inputVolume;
    std::vector<int16_t> expected(lap);
    for (size_t i = 0; i < lap; ++i)
        expected[i] = int16_t(int64_t(track[i]) * input / 0x7FFF * kMasterVolume / 0x3FFF);
    // The first sound heard, and where the lap starts a few frames before it
    // (the tone starts at 0).
    const auto heard = std::find_if(mix.begin(), mix.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(heard, mix.end());
    const size_t first = size_t(heard - mix.begin()) / 2 * 2;
    bool found = false;
    for (size_t back = 0; back <= 64 && back <= first && !found; back += 2) {
        const size_t at = first - back;
        found = mix.size() - at >= lap && std::equal(expected.begin(), expected.end(), mix.begin() + long(at));
    }
    EXPECT_TRUE(found) << "the first lap of the mix is not the track at its volumes";

    // Afterwards: the input volume 0, the block transfer stopped, sound
    // memory at 0x4000 cleared, nothing left allocated.
    EXPECT_EQ(iop::sceSdGetParam(iop::SD_P_BVOLL), 0);
    std::vector<uint8_t> spu(kAudioZeroBytes, 0xAA);
    ASSERT_TRUE(iop::ReadSoundMemory(kAudioZeroSpuAddress, spu.data(), kAudioZeroBytes));
    EXPECT_TRUE(std::all_of(spu.begin(), spu.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(CPS2MpegPlayer::GetInstance()->IsInitialised());
    EXPECT_EQ(ee::GetDmacHandlerCount(ee::kDmacGif), 0u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, MoviePlayerVolume, testing::Values(VolumeCase{1.0f, 0x7FFF}, VolumeCase{0.5f, 16383}),
                         [](const testing::TestParamInfo<VolumeCase>& info) {
                             return info.param.volume == 1.0f ? std::string("Full") : std::string("Half");
                         });

// The sample disc's intro as the game plays it: made at the console's
// 640 x 448, its first picture covers the frame from the draw row down,
// edge to edge (the picture's last 40 rows fall below the frame), where a
// smaller movie would leave the frame's right and bottom as they were.
TEST_F(MoviePlayerTest, TheSampleDiscsIntroFillsTheFrameFromItsDrawRowDown)
{
    std::ifstream in(SourceDir() / "data/disc/ZOVRNM/MOVIES/ZOVIntro.pss", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    // The sequence header's size: 12 bits of width, 12 of height.
    const size_t header = file.find(std::string("\0\0\x01\xB3", 4));
    ASSERT_NE(header, std::string::npos) << "no MPEG sequence header in the sample intro";
    ASSERT_LE(header + 7, file.size());
    const auto byte = [&](size_t at) { return uint32_t(uint8_t(file[header + at])); };
    EXPECT_EQ(byte(4) << 4 | byte(5) >> 4, 640u);
    EXPECT_EQ((byte(5) & 0x0F) << 8 | byte(6), 448u);

    SMovie movie;
    movie.options.frames = 60;
    movie.bytes.assign(file.begin(), file.end());
    const int32_t shownRows = int32_t(CFrameBuffer::kDefaultHeight) - kVideoDrawY;
    const std::vector<psstool::SYuvPicture> pictures = psstool::ExpectedPictures(movie.options);
    ASSERT_FALSE(pictures.empty());
    std::vector<uint32_t> first = ExpectedCorner(pictures.front());
    first.resize(size_t(shownRows) * 640);
    // The picture's last shown row is no flat colour in its right half, so
    // the comparison below sees what a smaller movie would leave there.
    const auto lastRowRight = first.begin() + (shownRows - 1) * 640 + 320;
    EXPECT_GT(std::count_if(lastRowRight, first.end(), [&](uint32_t p) { return p != *lastRowRight; }), 0);

    movie.options.height = shownRows;
    const auto frames = PlayFromHost(movie);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), first) << "the first picture shown is not the intro's first, edge to edge";
}

TEST_F(MoviePlayerTest, MovieWithoutSoundStartsItsDisplayOnceFiveFramesAreDecoded)
{
    // The pictures (more than the input buffer's first blocks hold, which
    // the decoder reads before the stream ends), then padding packs enough
    // for many reads of the loop before the program's end code.
    SMovie movie = MakeMovie(160, 112, 60, 0.0);
    ASSERT_GT(movie.bytes.size(), size_t(psstool::kPackBytes));
    std::vector<uint8_t> pad(movie.bytes.begin(), movie.bytes.begin() + 14);  // the first pack's header
    const uint8_t padding[] = {0x00, 0x00, 0x01, 0xBE, (psstool::kPackBytes - 20) >> 8, (psstool::kPackBytes - 20) & 0xFF};
    pad.insert(pad.end(), padding, padding + 6);
    pad.resize(psstool::kPackBytes, 0xFF);
    std::vector<uint8_t> padded(movie.bytes.begin(), movie.bytes.end() - 4);
    for (int32_t i = 0; i < 1000; ++i) padded.insert(padded.end(), pad.begin(), pad.end());
    padded.insert(padded.end(), movie.bytes.end() - 4, movie.bytes.end());
    movie.bytes = padded;
    const auto frames = PlayFromHost(movie);
    ExpectPicturesInOrder(movie, frames);
    // The first picture went out while the loop still read the file.
    EXPECT_LT(firstShowPass, passes - 1);
}

TEST_F(MoviePlayerTest, MovieWithLittleSoundStillPlaysToItsEnd)
{
    // 30 pictures, 0.05 s of sound: the I/O processor's ring never fills.
    // The sound starts only with the last pictures, so its time follows them
    // here: a free-running clock may not get a turn before the movie ends.
    const SMovie movie = MakeMovie(64, 48, 30, 0.05);
    const CFixedStep step(clock, true);
    ASSERT_LT(movie.pcm.size(), size_t(kAudioIopBytes));
    const auto frames = PlayFromHost(movie);
    ExpectPicturesInOrder(movie, frames);
    const std::vector<int16_t> mix = iop::TakeSoundMix();
    EXPECT_TRUE(std::any_of(mix.begin(), mix.end(), [](int16_t s) { return s != 0; }));
}

TEST_F(MoviePlayerTest, MovieWhoseEndTheDecoderNeverFindsStillEnds)
{
    // A movie the fuzz target found: its end code goes into a broken
    // picture, so the decoder may ask for more data for ever (whether it
    // does depends on where the threads take turns).
    std::ifstream in(SourceDir() / "fuzz/seeds/MoviePlayerFuzz/movie-without-end", std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(input.size(), 2u);
    host.WriteFile("movie.pss", input.substr(2));
    CPS2MpegPlayer* player = CPS2MpegPlayer::GetInstance();
    ASSERT_EQ(player->OpenFile("host:movie.pss"), 0);
    ASSERT_EQ(player->Play(), 0);
    EXPECT_EQ(player->RunPlayLoop(), 1);
    EXPECT_FALSE(player->IsInitialised());
}

// ----------------------------------------------------------------- a fixed step

// Sound time that moves only with the frames shown: 30 pictures a second
// bring their sound faster than a 16 ms frame plays it, so the loop must
// let refreshes pass while it waits for the sound.
TEST_F(MoviePlayerTest, UnderAFixedStepTheMovieEndsAndItsSoundAndGameTimeMoveOn)
{
    const SMovie movie = MakeMovie(64, 48, 60, 2.0);
    const CFixedStep step(clock, true);
    const uint64_t startTicks = KernelClockTicks();
    const uint64_t startSound = iop::CountSoundSteps();
    const auto startReal = std::chrono::steady_clock::now();
    CLogRecorder log;
    const auto frames = PlayFromHost(movie);
    // Well under a second here; a loop that waits for sound time to creep
    // on by itself takes a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - startReal, std::chrono::seconds(20));
    ExpectPicturesInOrder(movie, frames);
    for (const auto& [level, line] : log.lines) EXPECT_LT(level, kLogError) << line;

    // Game and sound time moved on by about the track's two seconds: at
    // least the sound that went through the two rings (all but about 0.4 s),
    // and not a refresh for every pass of the loop (some 250, which would
    // come to twice as much).
    const uint64_t gameMs = (KernelClockTicks() - startTicks) * kKernelNanosecondsPerTick / 1000000u;
    EXPECT_GE(gameMs, 1500u);
    EXPECT_LE(gameMs, 2500u);
    EXPECT_GE(iop::CountSoundSteps() - startSound, 1500u);
    const std::vector<int16_t> mix = iop::TakeSoundMix();
    EXPECT_GT(std::count_if(mix.begin(), mix.end(), [](int16_t s) { return s != 0; }), 48000 * 2);
}

TEST_F(MoviePlayerTest, UnderAFixedStepAMovieWhoseSoundNeverPlaysIsEndedNamingIt)
{
    // Frames move the game's clock, but nothing steps sound time: the
    // sound is never played and the loop would wait for it for ever.
    const SMovie movie = MakeMovie(64, 48, 60, 2.0);
    const CFixedStep step(clock, false);
    CPS2MpegPlayer::SetStallLimitMs(300);
    CLogRecorder log;
    const auto frames = PlayFromHost(movie);
    EXPECT_LT(frames.size(), size_t(movie.options.frames));
    EXPECT_TRUE(log.Has(kLogError, "PS2MpegPlayer: no picture and no sound for 300 ms; movie host:movie.pss ended"));
    EXPECT_FALSE(CPS2MpegPlayer::GetInstance()->IsInitialised());
    EXPECT_EQ(ee::GetDmacHandlerCount(ee::kDmacGif), 0u);
}

TEST_F(MoviePlayerTest, PlayWithoutOpenIsRefusedAndMissingFileFailsTheOpen)
{
    CLogRecorder log;
    CPS2MpegPlayer* player = CPS2MpegPlayer::GetInstance();
    EXPECT_EQ(player->Play(), 1);
    EXPECT_TRUE(log.Has(kLogError, "cannot play pss stream without initialization"));
    EXPECT_EQ(player->OpenFile("host:missing.pss"), 1);
    EXPECT_TRUE(log.Has(kLogError, "Cannot open 'host0:missing.pss'(sceOpen)"));
    EXPECT_TRUE(log.Has(kLogError, "Could not InitializeAll"));
    EXPECT_FALSE(player->IsInitialised());
    EXPECT_EQ(ee::GetDmacHandlerCount(ee::kDmacGif), 0u);
}

// ----------------------------------------------------------------- the skip

struct SkipCase {
    const char* name;
    int32_t pressAtPass;  // 0: held from the start
    bool skipped;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

int32_t gPressAtPass = 0;
void PressAtPass(int32_t pass)
{
    if (pass == gPressAtPass) pad::SetPadButtons(0, 1u << 3);
}

class MoviePlayerSkip : public MoviePlayerTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(MoviePlayerSkip, NewlyPressedButtonSkipsFromTheFourthPassOn)
{
    const SMovie movie = MakeMovie(64, 48, 60, 2.0);
    gPressAtPass = GetParam().pressAtPass;
    if (gPressAtPass == 0) pad::SetPadButtons(0, 1u << 3);
    CPS2MpegPlayer::SetPassHook(PressAtPass);
    const auto frames = PlayFromHost(movie);
    const size_t pictures = size_t(movie.options.frames);
    if (GetParam().skipped) {
        EXPECT_LT(frames.size() + kVoBufFrames, pictures);
    } else {
        ExpectPicturesInOrder(movie, frames);
    }
    EXPECT_FALSE(CPS2MpegPlayer::GetInstance()->IsInitialised());
}

INSTANTIATE_TEST_SUITE_P(Presses, MoviePlayerSkip,
                         testing::Values(SkipCase{"HeldFromTheStart", 0, false}, SkipCase{"PressedInPassTwo", 2, false},
                                         SkipCase{"PressedInPassThree", 3, false},
                                         SkipCase{"PressedInPassFour", 4, true}),
                         [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------- the disc

TEST_F(MoviePlayerTest, DiscStreamGivesTheHostsFramesThroughShortReadsAndLogsItsErrors)
{
    const SMovie movie = MakeMovie(64, 48, 40, 1.0);
    const auto fromHost = PlayFromHost(movie);

    TempDir disc("zov-movie-disc");
    disc.WriteFile("ZOVRNM/MOVIES/MOVIE.PSS", std::string(movie.bytes.begin(), movie.bytes.end()));
    disc.WriteFile("ZOVRNM/AFTER.BIN", std::string(4096, 'x'));
    SetDiscRoot(disc.Path());
    sceCdlFILE file{};
    ASSERT_EQ(sceCdSearchFile(&file, "\\ZOVRNM\\MOVIES\\MOVIE.PSS;1"), 1);
    SetStorageMedium(kMediumDVD);

    CPS2MpegPlayer* player = CPS2MpegPlayer::GetInstance();
    auto playFromDisc = [&](auto&& seams) {
        SShownFrames shown(movie.options.width, movie.options.height);
        EXPECT_EQ(player->OpenSector(file.lsn, file.size), 0);
        seams();
        EXPECT_EQ(player->Play(), 0);
        EXPECT_EQ(player->RunPlayLoop(), 1);
        return shown.frames;
    };
    {
        CLogRecorder log;
        const auto frames = playFromDisc([] {
            CdStreamShortenNextReads(4, 5);
            CdStreamFailNextStops(2);
        });
        EXPECT_EQ(frames, fromHost);
        EXPECT_EQ(log.Count(kLogError, "sceCdStStop failed!"), 2u);
        EXPECT_EQ(log.Count(kLogError, "sceCdStRead"), 0u);
        EXPECT_FALSE(CdStreamIsRunning());
    }
    {
        // A read that fails delivers nothing: the reading ends there and the
        // loop ends with what came.
        CLogRecorder log;
        const auto frames = playFromDisc([] { CdStreamFailNextReads(1); });
        EXPECT_TRUE(log.Has(kLogError, "sceCdStRead: 48"));
        EXPECT_LT(frames.size(), fromHost.size());
    }
}

// ----------------------------------------------------------------- audio decoder alone

TEST_F(MoviePlayerTest, AudioDecoderSendsWholeUnitsAfterTheHeaderUntilTheIopRingIsFull)
{
    CLogRecorder log;
    const std::vector<uint8_t> pcm = psstool::MakePcmTrack(0.5, 300.0, 500.0, 7000.0);
    CAudioDecoder* decoder = GetAudioDecoder();
    std::vector<uint8_t> ring(kAudioRingBytes);
    ASSERT_EQ(decoder->audioDecCreate(ring.data(), kAudioRingBytes, kAudioIopBytes), 1);

    // Packets of 1000 sample bytes behind their 4-byte sub-header, each
    // offered in two parts as a ring's wrap would give them.
    std::vector<int32_t> sends;
    size_t at = 0;
    while (!decoder->IsIopBufferFull()) {
        ASSERT_LT(at, pcm.size());
        std::vector<uint8_t> packet = {0xA0, 0, 0, 0};
        const size_t n = std::min<size_t>(1000, pcm.size() - at);
        packet.insert(packet.end(), pcm.begin() + long(at), pcm.begin() + long(at + n));
        MpegStreamPacket p{MpegStreamKind::Pcm, 0, {packet.data(), packet.data() + 3}, {3, int32_t(packet.size()) - 3},
                           -1, -1};
        ASSERT_EQ(decoder->TakePacket(p), 1);
        at += n;
        if (const int32_t sent = decoder->SendToIop()) sends.push_back(sent);
    }
    EXPECT_EQ(decoder->IopBytesSent(), kAudioIopBytes);
    for (int32_t sent : sends) EXPECT_EQ(sent % kAudioSendUnit, 0) << sent;
    EXPECT_EQ(decoder->SendToIop(), 0);  // full until played
    std::vector<uint8_t> iopRing(kAudioIopBytes);
    ASSERT_TRUE(iop::IopMemoryRead(decoder->IopRing(), iopRing.data(), kAudioIopBytes));
    EXPECT_TRUE(std::equal(iopRing.begin(), iopRing.end(), pcm.begin() + psstool::kPcmHeaderBytes));

    // Packets that cannot be read or could never fit are dropped, not left
    // to stall the demultiplexer.
    const uint8_t tiny[3] = {0xA0, 0, 0};
    EXPECT_EQ(decoder->TakePacket(MpegStreamPacket{MpegStreamKind::Pcm, 0, {tiny, nullptr}, {3, 0}, -1, -1}), 1);
    std::vector<uint8_t> huge(kAudioRingBytes + 5);
    EXPECT_EQ(
        decoder->TakePacket(MpegStreamPacket{MpegStreamKind::Pcm, 0, {huge.data(), nullptr}, {int32_t(huge.size()), 0}, -1, -1}),
        1);
    EXPECT_EQ(log.Count(kLogError, "PCM packet of"), 2u);

    // Volumes outside 0..1 are refused; the one stored is applied at start.
    EXPECT_EQ(decoder->SetVolume(1.5f), 1);
    EXPECT_EQ(decoder->SetVolume(0.5f), 0);
    decoder->StartOutput();
    EXPECT_EQ(iop::sceSdGetParam(iop::SD_P_BVOLL), 16383);
    decoder->StopOutput();
    EXPECT_EQ(iop::sceSdGetParam(iop::SD_P_BVOLR), 0);
    decoder->Release();
    EXPECT_EQ(decoder->IopRing(), 0u);
}

// ----------------------------------------------------------------- the managers

struct SVideoEventLog : CEventSink<CVideoEvent> {
    bool HandleEvent(CVideoEvent& event, SourceType*) override
    {
        kinds.push_back(event.mucKind);
        return true;
    }
    std::vector<uint8_t> kinds;
};

TEST(NullVideoManager, PlaySendsStartedThenEndedBeforeItReturns)
{
    CNullVideoManager manager;
    SVideoEventLog events;
    manager.AddSink(&events);
    EXPECT_EQ(manager.PlayVideo("anything.pss", 1.0f), 0);
    EXPECT_EQ(events.kinds, (std::vector<uint8_t>{CVideoEvent::kStarted, CVideoEvent::kEnded}));
    manager.RemoveSink(&events);
}

class PS2VideoManagerTest : public MoviePlayerTest {
public:
    struct CIdleTask : CTask {
        int32_t Execute(float, float) override { return 0; }
    };
    void SetUp() override
    {
        MoviePlayerTest::SetUp();
        GetClassManager()->RegisterObject("TaskMgr", &tasks);
        tasks.AddTask("3D-Engine", &engineTask, 1, CTaskManager::kTaskAtEnd);
        ASSERT_EQ(tasks.Start(), 0);
    }
    void TearDown() override
    {
        tasks.RemoveAllTasks();
        GetClassManager()->UnregisterObject("TaskMgr");
        config.reset();
        MoviePlayerTest::TearDown();
    }
    void Configure(const std::string& rootLines, const std::string& videoDirs)
    {
        const std::string key = "[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey);
        host.WriteFile("zov.reg", "REGEDIT4\r\n" + key + "]\r\n" + rootLines + key + "\\Video]\r\n\"VideoDirs\"=\"" +
                                      videoDirs + "\"\r\n");
        config = std::make_unique<CConfiguration>(kConfigKey, kConfigKey);
    }
    bool EngineSuspended()
    {
        uint32_t runs = 0, interval = 0;
        float average = 0;
        bool suspended = false;
        tasks.GetTaskInfo("3D-Engine", runs, average, interval, suspended);
        return suspended;
    }
    CTaskManager tasks;
    CIdleTask engineTask;
    std::unique_ptr<CConfiguration> config;
};

TEST_F(PS2VideoManagerTest, ReadsItsDirectoriesAndPlaysDefaultForAMissingName)
{
    Configure("\"GameDir\"=\"data\"\r\n", "$movies; Other ;;");
    const SMovie movie = MakeMovie(64, 48, 12, 0.3);
    host.WriteFile("data/movies/DEFAULT.PSS", std::string(movie.bytes.begin(), movie.bytes.end()));
    CPS2VideoManager manager;
    EXPECT_EQ(manager.GetVideoDirectories(),
              (std::vector<std::string>{"data/movies\\", "other\\"}));
    EXPECT_THROW(CPS2VideoManager second, unsigned);
    ASSERT_EQ(manager.Initialize(), 0);
    SVideoEventLog events;
    manager.AddSink(&events);

    CLogRecorder log;
    EXPECT_EQ(manager.PlayVideo("missing.pss", 1.0f), 0);
    // The stand-in plays, and the log names the movie it stands in for.
    EXPECT_EQ(log.Count(kLogWarning,
                        "Movie \"missing.pss\" is not in the video directories; playing \"DEFAULT.PSS\" in its place."),
              1u);
    EXPECT_TRUE(manager.IsPlaying());
    EXPECT_FALSE(manager.IsRenderingOn());
    EXPECT_TRUE(EngineSuspended());
    EXPECT_EQ(events.kinds, (std::vector<uint8_t>{CVideoEvent::kStarted}));
    EXPECT_EQ(manager.Execute(16.0f, 16.0f), 0);  // the whole movie
    EXPECT_TRUE(manager.IsEndRequested());
    manager.Poll();
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_TRUE(manager.IsRenderingOn());
    EXPECT_FALSE(EngineSuspended());
    EXPECT_EQ(events.kinds, (std::vector<uint8_t>{CVideoEvent::kStarted, CVideoEvent::kEnded}));
    manager.RemoveSink(&events);
}

TEST_F(PS2VideoManagerTest, StopWhilePlayingEndsAtOnceAndRefusalsLeaveTheStateAlone)
{
    Configure("", "movies");
    const SMovie movie = MakeMovie(64, 48, 12, 0.3);
    host.WriteFile("movies/intro.pss", std::string(movie.bytes.begin(), movie.bytes.end()));
    CPS2VideoManager manager;
    SVideoEventLog events;
    manager.AddSink(&events);
    CLogRecorder log;

    EXPECT_EQ(manager.StopVideo(), 1);          // idle
    EXPECT_EQ(manager.PlayLoadedVideo(1.0f), 1);  // nothing loaded
    EXPECT_EQ(manager.PlayVideo("absent.pss", 1.0f), 1);  // no such file, no "DEFAULT.PSS"
    EXPECT_TRUE(events.kinds.empty());
    EXPECT_EQ(manager.SetVolume(1.5f), 1);

    EXPECT_EQ(manager.LoadVideo("intro.pss", 0.5f), 0);
    EXPECT_FALSE(log.Has(kLogWarning, "Movie "));  // found under its own name
    EXPECT_FALSE(manager.IsIdle());
    EXPECT_EQ(manager.LoadVideo("intro.pss", 0.5f), 1);  // not idle
    EXPECT_EQ(manager.PlayLoadedVideo(0.5f), 0);
    EXPECT_TRUE(EngineSuspended());
    EXPECT_EQ(manager.StopVideo(), 0);
    EXPECT_EQ(events.kinds, (std::vector<uint8_t>{CVideoEvent::kStarted, CVideoEvent::kEnded}));
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_TRUE(manager.IsRenderingOn());
    EXPECT_FALSE(EngineSuspended());
    EXPECT_FALSE(CPS2MpegPlayer::GetInstance()->IsInitialised());
    EXPECT_EQ(manager.PauseVideo(), 0);
    EXPECT_TRUE(log.Has(kLogInfo, "UNIMPLEMENTED:  CPS2VideoManager::Pause"));
    manager.RemoveSink(&events);
}

TEST_F(PS2VideoManagerTest, PathLongerThanItsBufferIsRefused)
{
    const std::string directory(250, 'd');
    Configure("", directory);
    host.WriteFile(directory + "/intro.pss", "x");
    CPS2VideoManager manager;
    CLogRecorder log;
    EXPECT_EQ(manager.PlayVideo("intro.pss", 1.0f), 1);
    EXPECT_TRUE(log.Has(kLogError, "Video path too long"));
    EXPECT_TRUE(manager.IsIdle());
    EXPECT_FALSE(manager.IsEndRequested());
}

}  // namespace
