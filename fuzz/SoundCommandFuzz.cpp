// The game's sound, stream and sound-processor commands over the real
// managers: the platform's sample manager (wrapped by the positioned-sound
// adapter) and stream manager, the audio client and ZOVAUDIO, booted once
// from the sample disc as flightgame boots it, with sound time paced in real
// time. Each input is a list of calls: a byte picks one of the 17 commands,
// a byte the argument count (0 to 3), then each argument: a kind byte
// (integer, float, flag or text) and its value; texts are any bytes, so
// sound and stream names come from the input. After the calls every stream
// and sample is stopped, and no stream may be left running on the module: a
// channel is idle, or holds a stream that was loaded and never started,
// which stopping leaves open for the next open of that channel to meet.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "FuzzGame.h"
#include "FuzzReader.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "media/sound/SoundManager.h"
#include "media/sound/StreamManager.h"

namespace soundcommandfuzz {

namespace {

constexpr FuzzGameCommand kCommands[] = {
    &CVoskarGame::PlaySound,      &CVoskarGame::LoadSound,       &CVoskarGame::StopSound,
    &CVoskarGame::PauseSound,     &CVoskarGame::ResumeSound,     &CVoskarGame::SetSoundVolume,
    &CVoskarGame::ReclaimSoundRes, &CVoskarGame::PlayStream,     &CVoskarGame::LoadStream,
    &CVoskarGame::StopStream,     &CVoskarGame::PauseStream,     &CVoskarGame::ResumeStream,
    &CVoskarGame::SetStreamVolume, &CVoskarGame::StopAllStreams, &CVoskarGame::ProfileSPU,
    &CVoskarGame::CleanSPU,       &CVoskarGame::SoundTest,
};

// The most calls of one input: each may wait for the module.
constexpr size_t kMaxCalls = 24;

CVoskarGame& Game()
{
    static CVoskarGame* game = [] {
        CVoskarGame* made = BootFuzzGame();
        if (made->InitSoundSystem() != 0 || made->InitMusicSystem() != 0) std::abort();
        return made;
    }();
    return *game;
}

CValue Argument(CFuzzReader& in)
{
    switch (in.Byte() % 4) {
    case 0: return CValue(int32_t(in.Word()));
    case 1: return CValue(in.Float());
    case 2: return CValue(in.Byte() % 2 == 1);
    default: return CValue(in.Text());
    }
}

// Idle, or loaded and never started (and no start on its way): nothing of
// it is heard.
bool Silent(const zovaudio::StreamChannel& channel)
{
    using namespace zovaudio;
    constexpr uint32_t kRunning =
        STREAM_MODE_PLAY | STREAM_MODE_BUFCHG | STREAM_MODE_FINISHEDREADING | STREAM_MODE_JUSTSTARTED;
    return channel.mulStreamState == STREAM_MODE_IDLE ||
           (!channel.mbStreamStartedPlayback && !(channel.mulStreamState & kRunning) &&
            !(channel.mulCommandQueue & (SLAVE_CMD_START | SLAVE_CMD_OPEN | SLAVE_CMD_OPEN_DIRECT)));
}

// Steps until neither stream channel of the module runs; false when one
// still runs after two seconds.
bool StreamsStopped()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        using zovaudio::gStream;
        if (Silent(gStream[0]) && Silent(gStream[1])) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CVoskarGame& game = Game();
    CFuzzReader in(data, size);
    RunFuzzGameCommands(game, in, kCommands, kMaxCalls, Argument);
    if (CStreamManager* streams = game.GetStreamManager()) streams->StopAllStreams();
    if (C3DSoundManager* sound = game.GetSoundManager()) sound->StopAllSamples();
    if (!StreamsStopped()) {
        std::fprintf(stderr, "a stream was left running after StopAllStreams\n");
        std::abort();
    }
    return 0;
}

}  // namespace soundcommandfuzz
