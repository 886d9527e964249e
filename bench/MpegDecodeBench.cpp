// A 300-frame 640 x 448 movie made by psstool (I, P and B pictures, no
// sound), decoded through the movie's whole video path: the player's ring,
// the demultiplexer, the input buffer, the image-unit model, the decoder,
// the colour conversion and the output buffer, with the decoder thread
// taking turns with the main thread (which plays the display's part by
// releasing each decoded frame). Wall time: two host threads take part.
// Baselines in the same run:
// - BM_DecodeFromMemory: the decoder fed the elementary stream from memory
//   (its get-picture call, so with the stand-in's colour conversion);
// - BM_StandInConversion: that conversion alone over 300 decoded pictures,
//   so the decoder core alone is BM_DecodeFromMemory minus it;
// - BM_PlainConversion: a plain loop converting the same pictures to
//   32-bit pixels;
// - BM_FfmpegDecode: ffmpeg, when installed, decoding the same elementary
//   stream single-threaded to raw YUV thrown away, timed around the child
//   process; BM_FfmpegStartup runs it on a one-picture stream, the start-up
//   to take off.
// The movie player's play loop (BM_PlayLoop) over the same 300 pictures
// with ten seconds of sound: ring reads from a host file in the page cache,
// demultiplexing, the audio decoder's ring and transfers to the I/O
// processor (sound time stepped 8 ms at a time, as fast as it goes, on a
// thread of its own: the loop cannot end before the sound has played),
// the decoder thread, display into the frame buffer, swaps unpaced. Its
// baseline, BM_WholePathWithCopies: the whole path above over the same
// movie with sound, plus one plain copy of each picture into a frame buffer
// and of the PCM into a plain ring.
// Frames per second = 300 / time; a 60 Hz frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchStatistics.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/video/PS2MpegPlayer.h"
#include "media/video/VideoDecoder.h"
#include "media/video/ViBuf.h"
#include "media/video/VoBuf.h"
#include "platform/kernel/EeKernel.h"
#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/mpeg/LibMpeg.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SoundProcessor.h"
#include "psstool/PssAudio.h"
#include "psstool/PssStream.h"
#include "psstool/PssVideo.h"

extern char** environ;

namespace {

constexpr int32_t kFrames = 300;
constexpr int32_t kRingBytes = 64 * psstool::kPackBytes;

psstool::SVideoOptions MovieOptions(int32_t frames)
{
    psstool::SVideoOptions options;
    options.width = 640;
    options.height = 448;
    options.frames = frames;
    options.gop = 15;
    options.bFrames = 2;
    return options;
}

const psstool::SVideoStream& Video()
{
    static const psstool::SVideoStream video = psstool::MakeVideo(MovieOptions(kFrames));
    return video;
}

const std::vector<uint8_t>& Movie()
{
    static const std::vector<uint8_t> movie = psstool::Multiplex(Video(), {});
    return movie;
}

const std::vector<uint8_t>& Pcm()
{
    static const std::vector<uint8_t> pcm = psstool::MakePcmTrack(double(kFrames) / 30.0, 440.0, 660.0, 9000.0);
    return pcm;
}

const std::vector<uint8_t>& MovieWithSound()
{
    static const std::vector<uint8_t> movie = psstool::Multiplex(Video(), Pcm());
    return movie;
}

// The baseline's plain copies: each picture into a frame buffer, the PCM
// (after its sub-header) into a plain ring.
struct SPlainCopies {
    std::vector<uint32_t> frameBuffer = std::vector<uint32_t>(640 * 448);
    std::vector<uint8_t> pcmRing = std::vector<uint8_t>(49152);
    size_t pcmAt = 0;
};

int32_t CopyPcm(const MpegStreamPacket& packet, void* user)
{
    auto* copies = static_cast<SPlainCopies*>(user);
    int32_t skip = 4;
    for (int32_t part = 0; part < 2; ++part) {
        const int32_t from = std::min(skip, packet.length[part]);
        skip -= from;
        for (int32_t i = from; i < packet.length[part]; ++i) {
            copies->pcmRing[copies->pcmAt] = packet.data[part][i];
            copies->pcmAt = (copies->pcmAt + 1) % copies->pcmRing.size();
        }
    }
    return 1;
}

// One pass of the whole path; answers the frames that came out. With
// copies, the movie's PCM and each picture are copied as well.
int32_t DecodeWholePath(const std::vector<uint8_t>& movie = Movie(), SPlainCopies* copies = nullptr)
{
    static std::vector<uint8_t> work(kVideoWorkAreaSize);
    static std::vector<SViBufTimestamp> timestamps(kVideoTimestamps);
    static std::vector<uint8_t> frames(size_t(kVoBufFrames) * kVoBufFrameBytes);
    static std::vector<uint8_t> descriptors(size_t(kVoBufFrames) * kVoBufDescriptorBytes);
    ee::ResetEeKernel();
    ResetDmaArena();
    ResetDmaController();
    WriteHardwareRegister(D_CTRL, kDmaCtrlEnable);
    CVideoDecoder* decoder = GetVideoDecoder();
    CVoBuf* out = GetVoBuf();
    out->Setup(frames.data(), descriptors.data(), kVoBufFrames);
    const uint32_t data = DmaArenaAlloc(kVideoInputBlocks * kViBufBlockBytes);
    const uint32_t tags = DmaArenaAlloc(16 * (kVideoInputBlocks + 1));
    decoder->Create(work.data(), int32_t(work.size()), data, tags, kVideoInputBlocks, timestamps.data(),
                    kVideoTimestamps);
    sceMpegAddStrCallback(decoder->Mpeg(), MpegStreamKind::Video, 0, CVideoDecoder::VideoStreamCallback, decoder);
    if (copies) sceMpegAddStrCallback(decoder->Mpeg(), MpegStreamKind::Pcm, 0, CopyPcm, copies);
    ee::ee_thread_t param;
    param.func = VideoDecoderThreadMain;
    param.initialPriority = ee::kMainThreadPriority;
    const int32_t thread = ee::CreateThread(&param);
    ee::StartThread(thread, decoder);
    ee::RotateThreadReadyQueue(0);

    static std::vector<uint8_t> ring(kRingBytes);
    size_t fileAt = 0;
    int32_t head = 0, held = 0, shown = 0;
    bool endQueued = false;
    while (decoder->GetState() != kVideoFinished) {
        while (held < kRingBytes && fileAt < movie.size()) {
            const int32_t at = (head + held) % kRingBytes;
            const int32_t room = at >= head ? kRingBytes - at : head - at;
            const int32_t n = int32_t(std::min<size_t>(movie.size() - fileAt, size_t(room)));
            std::copy_n(movie.begin() + long(fileAt), n, ring.begin() + at);
            fileAt += size_t(n);
            held += n;
        }
        const int32_t taken = sceMpegDemuxPssRing(decoder->Mpeg(), ring.data() + head, held, ring.data(), kRingBytes);
        head = (head + taken) % kRingBytes;
        held -= taken;
        while (const uint32_t* frame = out->ReadyFrame()) {
            if (copies) std::copy_n(frame, copies->frameBuffer.size(), copies->frameBuffer.begin());
            out->Release();
            ++shown;
        }
        if (!endQueued && fileAt == movie.size() && held < psstool::kPackBytes) endQueued = decoder->PutEndCode() == 1;
        ee::RotateThreadReadyQueue(0);
    }
    shown += out->Count();
    ee::DeleteThread(thread);
    delete decoder;
    delete out;
    return shown;
}

void BM_WholePath(benchmark::State& state)
{
    Movie();
    int32_t frames = 0;
    for (auto _ : state) frames = DecodeWholePath();
    if (frames != kFrames) state.SkipWithError("the whole path lost frames");
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
    ee::ResetEeKernel();
}
BENCHMARK(BM_WholePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

void BM_WholePathWithCopies(benchmark::State& state)
{
    MovieWithSound();
    SPlainCopies copies;
    int32_t frames = 0;
    for (auto _ : state) frames = DecodeWholePath(MovieWithSound(), &copies);
    if (frames != kFrames) state.SkipWithError("the whole path lost frames");
    benchmark::DoNotOptimize(copies.frameBuffer.data());
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
    ee::ResetEeKernel();
}
BENCHMARK(BM_WholePathWithCopies)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

// The sound modules booted from the sample disc, sound time stepped on a
// thread as fast as it goes, the movie in a host file.
std::atomic<bool> g_stopSound{false};
std::thread g_soundTime;

void StopSound()
{
    g_stopSound = true;
    if (g_soundTime.joinable()) g_soundTime.join();
    iop::EndIopThreads();
}

void BootForPlayer()
{
    static bool booted = false;
    if (booted) return;
    booted = true;
    setenv("ZOV_NO_PACING", "1", 1);
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    iop::UseVirtualIopClock(false);
    SetDiscRoot(ZOV_SOURCE_DIR "/data/disc");
    g_soundTime = std::thread([] {
        while (!g_stopSound) iop::StepSoundClock(8, 1000);
    });
    if (sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr) <= 0 || ZOVAL_init() != 0)
        std::abort();
    std::atexit(StopSound);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zov-bench-movie-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    std::ofstream(root / "movie.pss", std::ios::binary)
        .write(reinterpret_cast<const char*>(MovieWithSound().data()), std::streamsize(MovieWithSound().size()));
    SetHostRoot(root);
    SetStorageMedium(kMediumHost);
}

void BM_PlayLoop(benchmark::State& state)
{
    BootForPlayer();
    CPS2MpegPlayer* player = CPS2MpegPlayer::GetInstance();
    for (auto _ : state) {
        if (player->OpenFile("host:movie.pss") != 0 || player->Play() != 0) {
            state.SkipWithError("the movie did not open");
            break;
        }
        player->RunPlayLoop();
    }
    state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlayLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

struct SMemoryDecoder {
    std::vector<uint8_t> work = std::vector<uint8_t>(kMpegWorkAreaSize);
    sceMpeg mp{};
    SMemoryDecoder()
    {
        sceMpegInit();
        sceMpegCreate(&mp, work.data(), int32_t(work.size()));
        MpegFeedDecoder(&mp, Video().bytes.data(), int32_t(Video().bytes.size()));
    }
    ~SMemoryDecoder() { sceMpegDelete(&mp); }
};

void BM_DecodeFromMemory(benchmark::State& state)
{
    std::vector<uint32_t> frame(size_t(kMpegFrameWidth) * kMpegFrameHeight);
    int32_t frames = 0;
    for (auto _ : state) {
        SMemoryDecoder d;
        frames = 0;
        while (sceMpegGetPicture(&d.mp, frame.data(), kMpegFrameMacroblocks) == 0) ++frames;
    }
    if (frames != kFrames) state.SkipWithError("the decoder lost frames");
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

// The first group's decoded pictures, each converted kFrames / count times.
struct SDecodedPictures {
    std::vector<std::vector<uint8_t>> y, cb, cr;
    SDecodedPictures()
    {
        SMemoryDecoder d;
        std::vector<uint32_t> frame(size_t(kMpegFrameWidth) * kMpegFrameHeight);
        for (int32_t i = 0; i < 15 && sceMpegGetPicture(&d.mp, frame.data(), kMpegFrameMacroblocks) == 0; ++i) {
            const MpegPicturePlanes p = MpegLastPicture(&d.mp);
            y.emplace_back(p.luma, p.luma + size_t(p.lumaStride) * size_t(p.height));
            cb.emplace_back(p.cb, p.cb + size_t(p.chromaStride) * size_t(p.height / 2));
            cr.emplace_back(p.cr, p.cr + size_t(p.chromaStride) * size_t(p.height / 2));
        }
    }
    MpegPicturePlanes Planes(size_t i) const
    {
        return {640, 448, y[i].data(), 640, cb[i].data(), cr[i].data(), 320};
    }
};

const SDecodedPictures& Pictures()
{
    static const SDecodedPictures pictures;
    return pictures;
}

void BM_StandInConversion(benchmark::State& state)
{
    const SDecodedPictures& p = Pictures();
    std::vector<uint32_t> frame(size_t(kMpegFrameWidth) * kMpegFrameHeight);
    for (auto _ : state)
        for (int32_t i = 0; i < kFrames; ++i) {
            MpegConvertPicture(p.Planes(size_t(i) % p.y.size()), frame.data());
            benchmark::DoNotOptimize(frame.data());
        }
    state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StandInConversion)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

void BM_PlainConversion(benchmark::State& state)
{
    const SDecodedPictures& p = Pictures();
    std::vector<uint32_t> frame(size_t(kMpegFrameWidth) * kMpegFrameHeight);
    for (auto _ : state)
        for (int32_t i = 0; i < kFrames; ++i) {
            const size_t k = size_t(i) % p.y.size();
            const uint8_t* y = p.y[k].data();
            const uint8_t* cb = p.cb[k].data();
            const uint8_t* cr = p.cr[k].data();
            for (int32_t row = 0; row < 448; ++row)
                for (int32_t x = 0; x < 640; ++x) {
                    const size_t c = size_t(row / 2) * 320 + size_t(x / 2);
                    frame[size_t(row) * 640 + size_t(x)] = MpegYCbCrToPixel(y[size_t(row) * 640 + size_t(x)], cb[c], cr[c]);
                }
            benchmark::DoNotOptimize(frame.data());
        }
    state.counters["fps"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainConversion)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", MinOf);

std::string FfmpegOnPath()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "ffmpeg";
        if (!dirs.substr(start, end - start).empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Writes the stream to a file of its own under the temporary folder.
std::string StreamFile(const char* name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       (std::string("mpegbench-") + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

// Decodes the file single-threaded to raw YUV thrown away; false when the
// child fails.
bool RunFfmpeg(const std::string& ffmpeg, const std::string& file)
{
    std::vector<std::string> args = {ffmpeg,      "-nostdin", "-loglevel", "error", "-threads", "1", "-i", file,
                                     "-threads", "1",        "-f",        "rawvideo", "-pix_fmt", "yuv420p", "-y",
                                     "/dev/null"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, ffmpeg.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FfmpegBench(benchmark::State& state, const std::vector<uint8_t>& stream, const char* name, int32_t frames)
{
    const std::string ffmpeg = FfmpegOnPath();
    if (ffmpeg.empty()) {
        state.SkipWithError("ffmpeg is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const std::string file = StreamFile(name, stream);
    bool ok = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ok = RunFfmpeg(ffmpeg, file) && ok;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(file);
    if (!ok) state.SkipWithError("ffmpeg failed");
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FfmpegDecode(benchmark::State& state) { FfmpegBench(state, Video().bytes, "movie.m2v", kFrames); }
BENCHMARK(BM_FfmpegDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

void BM_FfmpegStartup(benchmark::State& state)
{
    static const psstool::SVideoStream one = psstool::MakeVideo(MovieOptions(1));
    FfmpegBench(state, one.bytes, "one.m2v", 1);
}
BENCHMARK(BM_FfmpegStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

}  // namespace
