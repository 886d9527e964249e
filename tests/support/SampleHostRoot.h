#pragma once
// A host root holding the generated sample disc (data/disc/ZOVRNM, made by
// `make disc`) for a game run headless from the host (kMediumHost): every
// file of the disc's game directory but its index, under names in lower
// case as the host medium looks them up (the packs, the class library, the
// loose sounds), and the registry with its console echo of the log off;
// and the main loop run through the staged start-up only.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "engine3d/Voskar3DEngine.h"
#include "game/VoskarGame.h"

// With withBasePack false the base pack is left for the caller to write.
inline bool CopySampleDiscToHostRoot(const std::filesystem::path& zovrnm, const std::filesystem::path& root,
                                     bool withBasePack, std::string& error)
{
    namespace fs = std::filesystem;
    if (!fs::is_regular_file(zovrnm / "ZOV.REG")) {
        error = (zovrnm / "ZOV.REG").string() + ": not made yet (make disc makes it)";
        return false;
    }
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(zovrnm, failed)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), zovrnm).generic_string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "zudaduve.cd" || name == "zov.reg" || (!withBasePack && name == "base.pak")) continue;
        const fs::path target = root / name;
        fs::create_directories(target.parent_path(), failed);
        if (failed || !fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, failed)) {
            error = target.string() + ": " + failed.message();
            return false;
        }
    }
    if (failed) {
        error = zovrnm.string() + ": " + failed.message();
        return false;
    }
    std::ifstream in(zovrnm / "ZOV.REG", std::ios::binary);
    std::stringstream registry;
    registry << in.rdbuf();
    std::string text = registry.str();
    for (size_t at = text.find("\"LogToCout\"=1"); at != std::string::npos; at = text.find("\"LogToCout\"=1", at))
        text.replace(at, 13, "\"LogToCout\"=0");
    if (!(std::ofstream(root / "zov.reg", std::ios::binary) << text)) {
        error = (root / "zov.reg").string() + ": could not be written";
        return false;
    }
    return true;
}

// Ends the main loop once the start-up task has gone. Without drawing, the
// 3D engine's task is kept suspended at every frame pulse: the start-up's
// pictures are most of its time, and a run that does not look at them
// need not pay for them.
class CStopAfterStartup : public CEventSink<CFramePulseEvent> {
public:
    explicit CStopAfterStartup(CVoskarGame& game, bool drawFrames = true) : mGame(game), mbDraw(drawFrames)
    {
        game.GetTaskManager().CFramePulseEventSource::AddSink(this);
    }
    ~CStopAfterStartup() { mGame.GetTaskManager().CFramePulseEventSource::RemoveSink(this); }
    CStopAfterStartup(const CStopAfterStartup&) = delete;
    CStopAfterStartup& operator=(const CStopAfterStartup&) = delete;
    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        if (!mbDraw) mGame.GetTaskManager().SuspendTask(CVoskar3DEngine::kTaskName);
        if (!mGame.GetTaskManager().GetTask("InitGame")) mGame.GetTaskManager().Stop();
        return true;
    }

private:
    CVoskarGame& mGame;
    bool mbDraw;
};

// The frames of the start-up, the game left running after them: the main
// loop alone, since the application's Run also ends the game.
inline int32_t RunThroughStartup(CVoskarGame& game, bool drawFrames = true)
{
    CStopAfterStartup stop(game, drawFrames);
    return game.GetTaskManager().Run();
}
