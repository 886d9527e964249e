#include "game/CraftTrace.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "ai/AISupport.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "platform/host/DescriptorSetting.h"
#include "platform/host/FrameClock.h"

namespace crafttrace {
namespace {

constexpr const char* kSetting = "ZOV_CRAFT_TRACE_FD";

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
    static host::SDescriptorOutput trace{kSetting, "the trace"};
    if (!host::WriteToDescriptor(fd, block, trace)) fd = -1;
}

}  // namespace

std::string CheckCraftTraceSetting()
{
    std::string problem;
    host::ReadDescriptorSetting(kSetting, problem);
    return problem;
}

void StartCraftTraceFromEnvironment()
{
    static int fd = -1;
    if (fd >= 0) return;
    std::string problem;
    fd = host::ReadDescriptorSetting(kSetting, problem);
    if (fd < 0) return;
    host::AddFrameHook([](uint64_t frame) { WriteFrame(fd, frame); });
}

}  // namespace crafttrace
