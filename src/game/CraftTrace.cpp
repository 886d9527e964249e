#include "game/CraftTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "ai/AISupport.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "platform/host/FrameClock.h"

namespace crafttrace {
namespace {

constexpr const char* kSetting = "ZOV_CRAFT_TRACE_FD";

int TraceDescriptor(const char* text)
{
    int fd = -1;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, fd);
    if (parsed.ec != std::errc() || parsed.ptr != end || fd < 0) return -1;
    return fd;
}

// Writes the whole text; false when the descriptor takes no more.
bool WriteAll(int fd, const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += size_t(wrote);
    }
    return true;
}

void AppendCraft(std::string& block, const std::string& name, CCraft* craft)
{
    const CVector3 position = GetWorldPosition(craft);
    const CMatrix3& axes = GetWorldAxes(craft);
    const CVector3 forward = axes.GetRow(1);
    const CVector3 up = axes.GetRow(2);
    const CVector3& velocity = craft->GetVelocity();
    char line[512];
    const int length = std::snprintf(
        line, sizeof line, " %.3f %.3f %.3f %.5f %.5f %.5f %.5f %.5f %.5f %.3f %.3f %.3f %.2f %.2f\n", position.x,
        position.y, position.z, forward.x, forward.y, forward.z, up.x, up.y, up.z, velocity.x, velocity.y, velocity.z,
        craft->GetHullHitPoints(), craft->GetShieldHitPoints());
    block += "craft ";
    block += name.empty() ? std::string("-") : name;
    if (length > 0) block.append(line, std::min(size_t(length), sizeof line - 1));
}

void WriteFrame(int& fd, uint64_t frame)
{
    if (fd < 0) return;
    std::string block = "frame " + std::to_string(frame) + "\n";
    if (CCraftManager* manager = FindCraftManager()) {
        std::vector<std::pair<std::string, CCraft*>> crafts;
        for (CCraft* craft : manager->GetCrafts()) crafts.emplace_back(craft->GetName(), craft);
        std::stable_sort(crafts.begin(), crafts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, craft] : crafts) AppendCraft(block, name, craft);
    }
    block += "end\n";
    if (!WriteAll(fd, block)) fd = -1;
}

}  // namespace

std::string CheckCraftTraceSetting()
{
    const char* text = std::getenv(kSetting);
    if (!text || !*text) return std::string();
    const std::string named = std::string(kSetting) + "=\"" + text + "\": ";
    const int fd = TraceDescriptor(text);
    if (fd < 0) return named + "not a descriptor number";
    if (::fcntl(fd, F_GETFD) < 0) return named + "no descriptor " + std::to_string(fd) + " is open";
    return std::string();
}

void StartCraftTraceFromEnvironment()
{
    const char* text = std::getenv(kSetting);
    if (!text || !*text) return;
    static int fd = -1;
    if (fd >= 0) return;
    fd = TraceDescriptor(text);
    if (fd < 0) return;
    host::AddFrameShownHook([](uint64_t frame) { WriteFrame(fd, frame); });
}

}  // namespace crafttrace
