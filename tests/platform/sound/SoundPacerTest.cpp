#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/FrameClock.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"
#include "platform/memcard/LibMc.h"
#include "platform/memcard/McCardStore.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"
#include "platform/sound/SoundProcessor.h"
#include "platform/sound/SoundPacer.h"
#include "soundtool/SoundFiles.h"
#include "support/MemCardFixture.h"
#include "support/RunProgram.h"
#include "support/SignalledChild.h"
#include "support/TempDir.h"

namespace {

// The file is a complete WAV: its sizes agree with its length.
void ExpectCompleteWav(const std::string& bytes)
{
    ASSERT_GE(bytes.size(), 44u);
    soundtool::WavData wav;
    const std::vector<uint8_t> raw(bytes.begin(), bytes.end());
    std::string error;
    ASSERT_TRUE(soundtool::ParseWav(raw, wav, &error)) << error;
    EXPECT_EQ(wav.sampleRate, 48000u);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samples.size() * 2 + 44, bytes.size());
    EXPECT_EQ(uint32_t(uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 |
                       uint32_t(uint8_t(bytes[7])) << 24),
              bytes.size() - 8);
    for (int16_t s : wav.samples) ASSERT_EQ(s, 0);  // no master volume set: silence
}

TEST(SoundPacer, StopCompletesTheWavFile)
{
    TempDir dir{"zov-pacer"};
    ASSERT_TRUE(StartSoundPacerWithOutput((dir / "out.wav").string()));
    StopSoundPacer();
    StopSoundPacer();
    ExpectCompleteWav(dir.ReadFile("out.wav"));
    ResetIopForTests();
}

// Under a fixed-step clock sound time moves only as frames pass (and
// the shut-down's wait), by exactly the step, and the file holds just that.
TEST(SoundPacer, UnderAFixedStepSoundTimeFollowsTheFrames)
{
    TempDir dir{"zov-pacer"};
    host::ResetFrameClock();
    host::StartFrameStepClock(10);
    ASSERT_TRUE(StartSoundPacerWithOutput((dir / "out.wav").string()));
    const uint64_t start = iop::CountSoundSteps();
    for (int i = 0; i < 3; ++i) host::NotifyFrameShown();
    EXPECT_EQ(iop::CountSoundSteps() - start, 30u);
    EXPECT_TRUE(WaitForSoundTime(5));
    EXPECT_EQ(iop::CountSoundSteps() - start, 35u);
    StopSoundPacer();
    host::ResetFrameClock();
    const std::string bytes = dir.ReadFile("out.wav");
    ExpectCompleteWav(bytes);
    EXPECT_EQ(bytes.size(), 44u + 35u * 48u * 4u);
    ResetIopForTests();
}

// A server whose call waits the sound time it is sent, in milliseconds (a
// delay on the clock that sound time steps).
constexpr uint32_t kSoundWaitServer = 0x7790;
uint32_t g_waitReceive;
iop::SifRpcServerData g_waitServer;
iop::SifRpcDataQueue g_waitQueue;

// Function 1 notes instead the sound steps taken when it is served.
std::atomic<uint64_t> g_stepsWhenServed{0};

void* WaitSoundTime(int32_t fno, void* data, int32_t)
{
    if (fno == 1) {
        g_stepsWhenServed = iop::CountSoundSteps();
        return nullptr;
    }
    iop::DelayThread(*static_cast<uint32_t*>(data) * 1000);
    return nullptr;
}

int32_t SoundWaitModule(int32_t, char**)
{
    iop::iop_thread_t param;
    param.priority = 40;
    param.thread = [](void*) {
        iop::sceSifSetRpcQueue(&g_waitQueue, iop::GetThreadId());
        iop::sceSifRegisterRpc(&g_waitServer, kSoundWaitServer, WaitSoundTime, &g_waitReceive, sizeof g_waitReceive,
                               0, &g_waitQueue);
        iop::sceSifRpcLoop(&g_waitQueue);
    };
    iop::StartThread(iop::CreateThread(&param), nullptr);
    return iop::RESIDENT_END;
}

const iop::CIopModuleRegistration g_soundWaitModule("SYS\\SOUNDWAIT.IRX", "soundwait", SoundWaitModule,
                                                    [] {
                                                        g_waitServer = {};
                                                        g_waitQueue = {};
                                                    });

// Under a fixed step, between frames, a call the program waits for whose
// server waits for sound time gets just that much, stepped ahead without
// waiting for a frame, and the next frames hand that much less over.
TEST(SoundPacer, UnderAFixedStepAWaitedCallGetsJustTheSoundTimeItsServerWaits)
{
    host::ResetFrameClock();
    host::StartFrameStepClock(10);
    ASSERT_TRUE(StartSoundPacerWithOutput(""));
    ASSERT_GT(sceSifLoadModule("SYS\\SOUNDWAIT.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kSoundWaitServer, 0);
    ASSERT_TRUE(iop::WaitIopIdle());
    const uint64_t start = iop::CountSoundSteps();
    for (uint32_t ms : {3u, 1u, 2u}) {
        // On a thread of its own, so a call never served (no step ahead)
        // fails here rather than hanging: a frame then lets it end.
        auto call = std::async(std::launch::async, [&cd, ms] {
            return sceSifCallRpc(&cd, 0, 0, &ms, sizeof ms, nullptr, 0, nullptr, nullptr);
        });
        const bool ended = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ended) << ms << " ms: no step was taken ahead";
        if (!ended) host::NotifyFrameShown();
        EXPECT_EQ(call.get(), 0);
    }
    // A step is counted just after its mix, which follows the call's end.
    for (int i = 0; i < 5000 && iop::CountSoundSteps() - start < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(iop::CountSoundSteps() - start, 6u);
    host::NotifyFrameShown();
    host::NotifyFrameShown();
    EXPECT_EQ(iop::CountSoundSteps() - start, 20u) << "the frames pay the 6 ms stepped ahead back";
    StopSoundPacer();
    host::ResetFrameClock();
    ResetIopForTests();
}

// The step taken ahead for a call goes on mixing after the call has ended;
// the program's next call reaches its server only once that step is done,
// so what it does lands between steps, at the same sound sample every run
// (here the mix is slowed by its sink, which a call served meanwhile would
// overtake).
TEST(SoundPacer, UnderAFixedStepTheNextCallWaitsForTheStepTakenAheadToEnd)
{
    host::ResetFrameClock();
    host::StartFrameStepClock(10);
    ASSERT_TRUE(StartSoundPacerWithOutput(""));
    iop::SetSoundSink([](const int16_t*, uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    ASSERT_GT(sceSifLoadModule("SYS\\SOUNDWAIT.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kSoundWaitServer, 0);
    ASSERT_TRUE(iop::WaitIopIdle());
    for (int round = 0; round < 3; ++round) {
        const uint64_t start = iop::CountSoundSteps();
        auto calls = std::async(std::launch::async, [&cd] {
            const uint32_t ms = 1;
            return sceSifCallRpc(&cd, 0, 0, &ms, sizeof ms, nullptr, 0, nullptr, nullptr) == 0 &&
                   sceSifCallRpc(&cd, 1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr) == 0;
        });
        ASSERT_EQ(calls.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(calls.get());
        EXPECT_EQ(g_stepsWhenServed - start, 1u) << "round " << round << ": served while the step mixed";
    }
    iop::SetSoundSink(nullptr);
    StopSoundPacer();
    host::ResetFrameClock();
    ResetIopForTests();
}

// A module that, 3 ms of sound time after it starts, sends the program a
// notice (command 0), as a stream's end does.
SifCmdHeader g_notice;

int32_t NoticeModule(int32_t, char**)
{
    iop::iop_thread_t param;
    param.priority = 40;
    param.thread = [](void*) {
        iop::DelayThread(3000);
        g_notice = SifCmdHeader{};
        iop::sceSifSendCmd(0, &g_notice, sizeof g_notice, 0, nullptr, 0);
    };
    iop::StartThread(iop::CreateThread(&param), nullptr);
    return iop::RESIDENT_END;
}

const iop::CIopModuleRegistration g_noticeModule("SYS\\NOTICE.IRX", "notice", NoticeModule, [] {});

// A notice sent while a frame's sound time is stepped has reached the
// program when the frame goes on, however slowly its handler runs: what the
// program has heard of the modules follows the frames.
TEST(SoundPacer, UnderAFixedStepANoticeSentInAFramesStepsArrivesBeforeTheFrameGoesOn)
{
    static std::atomic<bool> heard{false};
    heard = false;
    SifCmdHandlerData table[1];
    SifCmdHandlerData* previous = sceSifSetCmdBuffer(table, 1);
    sceSifAddCmdHandler(0, [](void*, void*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        heard = true;
    }, nullptr);
    host::ResetFrameClock();
    host::StartFrameStepClock(10);
    ASSERT_TRUE(StartSoundPacerWithOutput(""));
    ASSERT_GT(sceSifLoadModule("SYS\\NOTICE.IRX", 0, nullptr), 0);
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_FALSE(heard);
    host::NotifyFrameShown();
    EXPECT_TRUE(heard);
    StopSoundPacer();
    host::ResetFrameClock();
    ResetIopForTests();
    WaitEeInterruptsIdle();
    sceSifRemoveCmdHandler(0);
    sceSifSetCmdBuffer(previous, 0);
}

// A card request awaited as the game awaits one: polled, and waited for
// while it runs.
int32_t AwaitCard(int32_t accepted)
{
    if (accepted != 0) return accepted;
    int32_t command = 0, result = 0;
    while (sceMcSync(kMcNoWait, &command, &result) == 0) McWaitForRequest();
    return result;
}

// The card waits for no sound time, so under a fixed step its requests
// between two frames take none, however long its disk keeps each write (and
// the I/O processor with it): sound time stays where the frames put it, and
// a run's sound does not depend on the disk's speed. The pacer pauses after
// seeing the processor rest between two requests, so the next request is
// under way, its module busy, when the pacer looks at what the program
// waits for.
TEST(SoundPacer, UnderAFixedStepASlowCardsRequestsTakeNoSoundTime)
{
    MemCardFixture cards;
    ASSERT_NO_FATAL_FAILURE(cards.StartCards());
    host::ResetFrameClock();
    host::StartFrameStepClock(10);
    ASSERT_TRUE(StartSoundPacerWithOutput(""));
    mc::SetMcHostWriteDelay(4000);
    SetSoundPacerAheadPause(3000);
    const uint64_t start = iop::CountSoundSteps();
    const std::vector<uint8_t> bytes(600, 7);
    // The game's own work between requests.
    const auto work = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    for (uint64_t frame = 0; frame < 6; ++frame) {
        const std::string name = "/save" + std::to_string(frame);
        const int32_t fd = AwaitCard(sceMcOpen(0, 0, name.c_str(), mc::kMcCreate | mc::kMcWrite));
        EXPECT_GE(fd, 0);
        for (int i = 0; i < 3; ++i) {
            work();
            EXPECT_EQ(AwaitCard(sceMcWrite(fd, bytes.data(), int32_t(bytes.size()))), int32_t(bytes.size()));
        }
        work();
        EXPECT_EQ(AwaitCard(sceMcClose(fd)), 0);
        EXPECT_EQ(iop::CountSoundSteps() - start, 10 * frame) << "steps taken for the card's requests, frame "
                                                                << frame;
        host::NotifyFrameShown();
    }
    StopSoundPacer();
    host::ResetFrameClock();
    SetSoundPacerAheadPause(0);
    mc::SetMcHostWriteDelay(0);
    cards.StopCards();
}

TEST(SoundPacer, ExitThroughStdExitCompletesTheWavFile)
{
    // Not a TempDir: its exit handler would remove it in the exiting child.
    // The child re-runs this test, so it learns the directory from the
    // environment.
    const char* given = std::getenv("ZOV_PACER_EXIT_DIR");
    const std::filesystem::path dir =
        given ? std::filesystem::path(given)
              : std::filesystem::temp_directory_path() / ("zov-pacer-exit-" + std::to_string(::getpid()));
    if (!given) ::setenv("ZOV_PACER_EXIT_DIR", dir.c_str(), 1);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "exit.wav").string();
    EXPECT_EXIT(
        {
            StartSoundPacerWithOutput(path);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    ExpectCompleteWav(bytes);
}

// The output's directory is made when it is not there yet, as the host
// root is; an output no directory can be made for is refused, named.
TEST(SoundPacer, AnOutputsMissingDirectoryIsMadeAndOneUnderAFileIsRefusedNamingIt)
{
    TempDir dir{"zov-pacer"};
    ASSERT_TRUE(StartSoundPacerWithOutput((dir / "missing/deeper/out.wav").string()));
    EXPECT_TRUE(StopSoundPacer());
    ExpectCompleteWav(dir.ReadFile("missing/deeper/out.wav"));

    dir.WriteFile("afile", std::string("x"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(StartSoundPacerWithOutput((dir / "afile/out.wav").string()));
    StopSoundPacer();
    const std::string named = "flightgame: ZOV_SOUND_WAV " + (dir / "afile/out.wav").string() + ": ";
    EXPECT_NE(testing::internal::GetCapturedStderr().find(named), std::string::npos);
    ResetIopForTests();
}

TEST(SoundPacer, AnOutputThatIsNotARegularFileIsRefusedAndLeftAsItIs)
{
    TempDir dir{"zov-pacer"};
    dir.WriteFile("real.wav", std::string("real contents"));
    dir.MakeDir("sub");
    std::filesystem::create_symlink(dir / "real.wav", dir / "link.wav");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::vector<std::string> before = ListTree(dir.Path());
    for (const char* name : {"link.wav", "pipe", "sub"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(StartSoundPacerWithOutput((dir / name).string())) << name;
        StopSoundPacer();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("flightgame: ZOV_SOUND_WAV " + (dir / name).string() + ": "), std::string::npos) << err;
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        EXPECT_EQ(ListTree(dir.Path()), before) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.wav"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
    EXPECT_EQ(dir.ReadFile("real.wav"), "real contents");
    ResetIopForTests();
}

// A link planted beside the output under a name the run could guess
// ("<output>.tmp<pid>") would make the run overwrite what it points to: no
// link is ever followed or replaced.
TEST(SoundPacer, ALinkPlantedBesideTheOutputIsNeverWrittenThrough)
{
    TempDir dir{"zov-pacer"};
    dir.WriteFile("victim.txt", std::string("victim"));
    const std::filesystem::path planted = dir / ("out.wav.tmp" + std::to_string(::getpid()));
    std::filesystem::create_symlink(dir / "victim.txt", planted);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(StartSoundPacerWithOutput((dir / "out.wav").string()));
    EXPECT_TRUE(StopSoundPacer());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir.ReadFile("victim.txt"), "victim");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "out.wav")));
    ExpectCompleteWav(dir.ReadFile("out.wav"));
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"out.wav", planted.filename().string(), "victim.txt"}));
    ResetIopForTests();
}

// A run stopped by a signal while the file is open leaves neither the
// output nor its temporary file.
TEST(SoundPacer, ARunStoppedByASignalLeavesNoTemporaryFile)
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        TempDir dir{"zov-pacer"};
        const SSignalledChild run = RunChildUntilSignalled(
            [&dir](int tellFd) {
                const bool open = StartSoundPacerWithOutput((dir / "out.wav").string());
                (void)!::write(tellFd, open ? "1" : "0", 1);
            },
            signalNumber,
            [&dir](const std::string&) {
                EXPECT_EQ(ListTree(dir.Path()).size(), 1u) << "the temporary file while the run goes on";
            });
        EXPECT_EQ(run.told, "1");
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << strsignal(signalNumber);
        EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>()) << strsignal(signalNumber);
    }
}

}  // namespace
