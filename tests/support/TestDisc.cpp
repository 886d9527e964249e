#include "support/TestDisc.h"

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "game/VoskarGame.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/FrameClock.h"
#include "platform/host/HostFileIo.h"
#include "platform/sound/SoundPacer.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

// Ends the main loop once the start-up has counted the given pulses, or
// that many less its last stage's count frames after it.
class CStopAtPulse : public CEventSink<CFramePulseEvent> {
public:
    CStopAtPulse(CVoskarGame& game, uint32_t pulse, const std::function<void(CVoskarGame&)>& probe)
        : mGame(game), mPulse(pulse), mProbe(probe)
    {
        if (mPulse) game.GetTaskManager().CFramePulseEventSource::AddSink(this);
    }
    ~CStopAtPulse()
    {
        if (mPulse) mGame.GetTaskManager().CFramePulseEventSource::RemoveSink(this);
    }
    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        // The start-up counts to its last stage and stops counting; the
        // frames after it go on from there.
        const uint32_t counted = mGame.GetInitPulses();
        if (counted > 0)
            mPulsesSeen = std::max(mPulsesSeen, counted);
        else if (mPulsesSeen > 0)
            mPulsesSeen = std::max(mPulsesSeen + 1, kLastStartUpPulse);
        if (mPulsesSeen < mPulse) return true;
        if (mProbe) {
            mProbe(mGame);
            mProbe = nullptr;
        }
        mGame.GetTaskManager().Stop();
        return true;
    }

private:
    CVoskarGame& mGame;
    uint32_t mPulse;
    std::function<void(CVoskarGame&)> mProbe;
    uint32_t mPulsesSeen = 0;
};

[[noreturn]] void RunChild(int output, const std::filesystem::path& hostRoot, uint32_t stopAtPulse,
                           const std::function<void(CVoskarGame&)>& probe, const std::function<void()>& beforeBoot)
{
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    close(output);
    setvbuf(stdout, nullptr, _IONBF, 0);
    SetLogWarningStream(stdout);
    SetDiscRoot(SourceDir() / "data/disc");
    SetHostRoot(hostRoot);
    if (beforeBoot) beforeBoot();
    // As the program does: with ZOV_FRAME_STEP_MS set, every frame moves the
    // clocks by that step, however fast the frames are drawn.
    host::StartFrameStepClock(host::ReadFrameStepMs().value_or(0));
    EnlistProgramClasses();
    if (!StartSoundPacer()) _exit(1);
    PlatformStartup();
    {
        const char* argv[] = {"flightgame", nullptr};
        CProgramArgs programArgs(1, argv);
        CVoskarGame game;
        CStopAtPulse stop(game, stopAtPulse, probe);
        RunApplication(0, 0);
    }
    PlatformShutdown();
}

}  // namespace

STestDiscRun BootTestDisc(uint32_t stopAtPulse, unsigned timeoutSeconds,
                          const std::function<void(CVoskarGame&)>& probe, const std::function<void()>& beforeBoot)
{
    STestDiscRun run;
    TempDir host("zov-testdisc");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        close(pipeEnds[0]);
        alarm(timeoutSeconds);
        RunChild(pipeEnds[1], host.Path(), stopAtPulse, probe, beforeBoot);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.log.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) run.timedOut = true;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.Path(), error)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), host.Path()).generic_string();
        run.hostFiles[name] = host.ReadFile(name);
    }
    return run;
}

std::string LinesStartingWith(const std::string& log, const char* prefix)
{
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) found += line + "\n";
    return found;
}

std::string ErrorLines(const std::string& log) { return LinesStartingWith(log, "ERR:"); }
