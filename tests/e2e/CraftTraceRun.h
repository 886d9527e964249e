// A pad script played on the sample disc at 16 ms a frame, with a host root
// and a card root of its own in the directory, and the crafts' state written
// at every frame (ZOV_CRAFT_TRACE_FD) to the file "trace.txt" there.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/SampleDiscCopy.h"
#include "support/TempDir.h"

namespace crafttrace {

inline std::filesystem::path TracePath(const TempDir& dir) { return dir / "trace.txt"; }

inline SProgramRun PlayWithCraftTrace(const TempDir& dir, const std::filesystem::path& script,
                                      double timeoutSeconds = 180.0)
{
    dir.MakeDir("host");
    dir.MakeDir("cards");
    // Left open across the fork and exec: the game writes to it.
    const int fd = ::open(TracePath(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << TracePath(dir) << ": " << std::strerror(errno);
        return {};
    }
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = dir / "host";
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    options.environment["ZOV_PAD_SCRIPT"] = script.string();
    options.environment["ZOV_CARD_ROOT"] = (dir / "cards").string();
    options.environment["ZOV_CRAFT_TRACE_FD"] = std::to_string(fd);
    options.timeoutSeconds = timeoutSeconds;
    const SProgramRun run = RunFlightgame(std::nullopt, options);
    ::close(fd);
    return run;
}

}  // namespace crafttrace
