#include "platform/live/LiveBackend.h"

#include <SDL2/SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/PlatformStartup.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/FrameClock.h"
#include "platform/host/Settings.h"
#include "platform/live/LiveAudio.h"
#include "platform/live/LiveInput.h"
#include "platform/live/LiveWindow.h"
#include "platform/live/VideoDriver.h"
#include "platform/live/WindowThread.h"
#include "platform/pad/PadScript.h"
#include "platform/sound/SoundPacer.h"

namespace live {

namespace {

struct SBackend {
    bool live = false;  // SDL is initialised
    bool input = false;
    bool inputRefused = false;  // the live input refused its key map
    std::atomic<bool> closeRun{false};
    CloseHandler onClose = nullptr;
    void* closeContext = nullptr;
    // The handler for a close the game does not hear of, and the lock its
    // run holds to the end.
    std::mutex closeMu;
    CloseHandler onCloseAtOnce = nullptr;
    CWindowThread window;
    CLiveAudio audio;
};

// Made only when something live is asked for: a headless run allocates
// nothing here, so its memory is laid out as without the back end.
SBackend* g_backend = nullptr;

SBackend& B()
{
    if (!g_backend) g_backend = new SBackend;  // lives to process exit, as the hooks and the window's thread may
    return *g_backend;
}

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

void Say(const std::string& line) { std::fprintf(stderr, "flightgame: %s\n", line.c_str()); }

// At each swap, on whichever thread swaps: the frame handed to the window's
// thread, and a close asked for there acted on here, once the game can
// hear of it.
void OnSwap(const CFrameBuffer& frame, void*)
{
    SBackend& b = B();
    b.window.Hand(frame.GetFrontBuffer(), frame.GetWidth(), frame.GetHeight());
    if (b.onClose && b.window.IsCloseAsked() && !b.closeRun.exchange(true)) b.onClose(b.closeContext);
}

// On the window's thread: a close the game has not heard of, as it shows no
// frames.
void OnCloseUnheeded()
{
    SBackend& b = B();
    std::lock_guard<std::mutex> lock(b.closeMu);
    if (b.onCloseAtOnce && !b.closeRun.exchange(true)) b.onCloseAtOnce(b.closeContext);
}

void PushToDevice(const int16_t* stereo, uint32_t frames) { B().audio.Push(stereo, frames); }
// A step of sound (a millisecond) fits the device's ring.
bool DeviceWantsStep() { return B().audio.WantsFrames(CLiveAudio::kRate / 1000); }

// The libraries SDL tries in turn print their own failures (ALSA a dozen
// lines when there is no card, libwayland one without its runtime
// directory); the program says what came of it in one line.
class CQuietErrorStream {
public:
    CQuietErrorStream()
    {
        std::fflush(stderr);
        mKept = dup(STDERR_FILENO);
        mQuiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (mKept >= 0 && mQuiet >= 0) dup2(mQuiet, STDERR_FILENO);
    }
    ~CQuietErrorStream()
    {
        if (mKept >= 0 && mQuiet >= 0) dup2(mKept, STDERR_FILENO);
        if (mQuiet >= 0) close(mQuiet);
        if (mKept >= 0) close(mKept);
    }
    CQuietErrorStream(const CQuietErrorStream&) = delete;
    CQuietErrorStream& operator=(const CQuietErrorStream&) = delete;

private:
    int mKept = -1;
    int mQuiet = -1;
};

bool EnsureSdl()
{
    SBackend& b = B();
    if (b.live) return true;
    // The program handles its own signals (the WAV file's temporary name is
    // removed on SIGINT and SIGTERM); SDL would turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return false;
    b.live = true;
    return true;
}

}  // namespace

int StartLiveBackend(const std::string& caption)
{
    const host::EVideoMode video = host::ReadVideoMode().value_or(host::EVideoMode::kAuto);
    const host::EAudioMode audio = host::ReadAudioMode().value_or(host::EAudioMode::kAuto);
    const bool display = HasDisplay();
    if (video == host::EVideoMode::kWindow && !display) {
        Say(std::string(host::kVideoSetting) + "=window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return kExitCodeUnavailable;
    }
    // The key map is read before anything else is said: a refused map ends
    // the run with its one line (the headless line would say the game
    // plays on). It is read for a window, and for a device with the setting
    // set, as the live input takes it.
    const bool realTime = host::GetFrameStepMs() == 0;
    const bool mayShowWindow = video != host::EVideoMode::kNone && display;
    if (mayShowWindow || (audio == host::EAudioMode::kDevice && realTime)) {
        std::string error;
        if (!ReadLiveKeyMap(mayShowWindow, error)) {
            Say(error);
            return kExitCodeRefused;
        }
    }
    // Nothing but the disc itself can press a button here: said once, so
    // that a run that sits on its start page until the idle exit is not
    // taken for a hang.
    if (video == host::EVideoMode::kAuto && !display && host::GetFrameStepMs() == 0 && !pad::IsPadScriptRunning())
        Say("no display (neither DISPLAY nor WAYLAND_DISPLAY is set) and no pad script (" +
            std::string(pad::kPadScriptSetting) + "): playing headless in real time with no input, until the game "
            "ends itself (the sample disc's start page does after 30 s without a button, with 2)");
    // Headless, and no device asked for: nothing of the back end starts.
    if ((video == host::EVideoMode::kNone || !display) && audio != host::EAudioMode::kDevice) return -1;
    SBackend& b = B();
    if (mayShowWindow) {
        std::string error;
        const CFrameBuffer& frame = GetFrameBuffer();
        // The live input starts on the window's thread, which pumps its
        // events; a key map it refuses ends the program.
        CWindowThread::SHandlers handlers;
        handlers.started = [&b](CLiveWindow&, std::string& refusal) {
            b.input = StartLiveInput(true, refusal);
            b.inputRefused = !b.input;
            return b.input;
        };
        handlers.event = HandleLiveInputEvent;
        handlers.passEnd = FinishLiveInputPass;
        handlers.stopping = StopLiveInput;
        handlers.closeUnheeded = OnCloseUnheeded;
        if (!EnsureSdl()) {
            error = std::string("no window: ") + SDL_GetError();
        } else {
            // The window's thread starts SDL's video while this one waits.
            const CQuietErrorStream quiet;
            b.window.Start(caption, frame.GetWidth(), frame.GetHeight(), std::move(handlers), error);
        }
        if (b.inputRefused) {
            Say(error);
            StopLiveBackend();
            return kExitCodeRefused;
        }
        if (!b.window.IsRunning()) {
            if (video == host::EVideoMode::kWindow) {
                Say(std::string(host::kVideoSetting) + "=window: " + error);
                StopLiveBackend();
                return kExitCodeUnavailable;
            }
            Say(error + "; playing headless");
        }
    }
    // The device follows sound time in real time only: a fixed-step run's
    // sound follows its frames instead.
    const bool wantSound =
        audio == host::EAudioMode::kDevice || (audio == host::EAudioMode::kAuto && b.window.IsRunning());
    if (wantSound && !realTime && audio == host::EAudioMode::kDevice)
        Say(std::string(host::kAudioSetting) + "=device: the sound device plays in real time only, not under " +
            host::kFrameStepSetting + "; playing on without it");
    if (wantSound && realTime) {
        std::string error;
        {
            const CQuietErrorStream quiet;
            if (!EnsureSdl() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                error = std::string("no sound device: ") + SDL_GetError();
            } else if (!b.audio.Open(error)) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
        if (b.audio.IsOpen())
            SetSoundPacerDevice(PushToDevice, DeviceWantsStep);
        else
            Say(error + "; playing on without sound");
    }
    if (!b.live) return -1;
    if (b.window.IsRunning()) {
        GetFrameBuffer().SetPresentHook(OnSwap, nullptr);
        return -1;
    }
    // No window: the key map named by its setting is still checked.
    std::string error;
    if (!StartLiveInput(false, error)) {
        Say(error);
        StopLiveBackend();
        return kExitCodeRefused;
    }
    b.input = true;
    return -1;
}

bool HasLiveWindow() { return g_backend && g_backend->window.IsRunning(); }
bool HasLiveSound() { return g_backend && g_backend->audio.IsOpen(); }

bool ReadLiveWindow(std::vector<uint32_t>& pixels, int& width, int& height)
{
    return g_backend && g_backend->window.ReadBack(pixels, width, height);
}

uint32_t CountLiveWindowCallsOffThread() { return g_backend ? g_backend->window.CountCallsOffThread() : 0; }

void SetLiveCloseHandler(CloseHandler handler, void* context, CloseHandler atOnce)
{
    if (!g_backend) return;
    std::lock_guard<std::mutex> lock(g_backend->closeMu);
    g_backend->onClose = handler;
    g_backend->closeContext = context;
    g_backend->onCloseAtOnce = atOnce;
}

void FinishLiveSound()
{
    if (g_backend) g_backend->audio.Finish();
}

void StopLiveBackend()
{
    if (!g_backend || !g_backend->live) return;
    SBackend& b = *g_backend;
    GetFrameBuffer().SetPresentHook(nullptr, nullptr);
    // The window's thread stops the live input itself, on its thread.
    const bool window = b.window.IsRunning();
    b.window.Stop();
    if (b.input && !window) StopLiveInput();
    b.input = false;
    b.inputRefused = false;
    if (b.audio.IsOpen()) {
        SetSoundPacerDevice(nullptr);
        b.audio.Finish();
        b.audio.Close();
        if (const std::string shortfalls = b.audio.DescribeShortfalls(); !shortfalls.empty()) Say(shortfalls);
    }
    // Every thread that used SDL has stopped: the window's, the device's.
    // A display whose connection broke is left alone: shutting SDL's
    // video down would ask it again.
    if (!CLiveWindow::IsConnectionLost()) SDL_Quit();
    b.live = false;
    b.closeRun = false;
}

}  // namespace live
