// Movies come from outside the program, and so do the names and volumes of
// the video commands. Over the platform booted once from the sample disc as
// flightgame boots it (sound time paced in real time), each input is either
// a whole movie put through the movie player's play loop from a host file
// (the demultiplexer, the audio decoder's callback, ring and transfers, the
// decoder thread; the pad untouched), or a list of calls of the four video
// commands on the platform video manager. The loop must return, everything
// the player made must be released, and a stop must leave the manager idle
// with the 3D engine's rendering on.
//
// Input: byte 0 bit 0 picks the form. 0: byte 1 is the volume in 1/255,
// the rest the movie. 1: calls, each a byte picking the command, a byte the
// argument count (0 to 3), then each argument: a kind byte (integer, float,
// text) and its value.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

#include "FuzzGame.h"
#include "FuzzReader.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "game/VoskarGame.h"
#include "media/video/PS2MpegPlayer.h"
#include "media/video/PS2VideoManager.h"
#include "platform/host/HostFileIo.h"
#include "platform/kernel/EeKernel.h"

namespace movieplayerfuzz {

namespace {

constexpr FuzzGameCommand kCommands[] = {&CVoskarGame::PlayVideo, &CVoskarGame::LoadVideo, &CVoskarGame::StopVideo,
                                         &CVoskarGame::SetVideoVolume};
constexpr size_t kMaxCalls = 16;
constexpr size_t kMaxMovie = 1 << 19;

CVoskarGame& Game()
{
    static CVoskarGame* game = [] {
        CVoskarGame* made = BootFuzzGame();
        if (made->InitSoundSystem() != 0 || made->InitVideoSystem() != 0) std::abort();
        if (!dynamic_cast<CPS2VideoManager*>(made->GetVideoManager())) std::abort();
        return made;
    }();
    return *game;
}

const std::filesystem::path& HostRoot()
{
    static const std::filesystem::path root = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("zov-movie-fuzz-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(made);
        return made;
    }();
    return root;
}

void PlayMovie(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxMovie) return;
    {
        std::ofstream out(HostRoot() / "fuzz.pss", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    SetHostRoot(HostRoot());
    SetStorageMedium(kMediumHost);
    CPS2MpegPlayer* player = CPS2MpegPlayer::GetInstance();
    if (player->OpenFile("host:fuzz.pss") != 0) std::abort();
    player->SetVolume(float(data[0]) / 255.0f);
    if (player->Play() != 0) std::abort();
    player->RunPlayLoop();
    if (player->IsInitialised() || ee::GetDmacHandlerCount(ee::kDmacGif) != 0) std::abort();
    SetStorageMedium(kMediumDVD);
}

CValue Argument(CFuzzReader& in)
{
    switch (in.Byte() % 3) {
    case 0: return CValue(int32_t(in.Word()));
    case 1: return CValue(in.Float());
    default: return CValue(in.Text());
    }
}

void RunCommands(CVoskarGame& game, CFuzzReader& in)
{
    RunFuzzGameCommands(game, in, kCommands, kMaxCalls, Argument);
    CVideoManager* video = game.GetVideoManager();
    video->StopVideo();
    video->Poll();
    auto* platform = static_cast<CPS2VideoManager*>(video);
    // A movie loaded and never played stays open in the player until the
    // next open; the manager is idle with rendering on whatever came before.
    if (!platform->IsIdle() || !platform->IsRenderingOn()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CVoskarGame& game = Game();
    if (size < 1) return 0;
    if ((data[0] & 1) == 0) {
        PlayMovie(data + 1, size - 1);
    } else {
        CFuzzReader in(data + 1, size - 1);
        RunCommands(game, in);
    }
    return 0;
}

}  // namespace movieplayerfuzz
