#include "game/CraftTrace.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "ai/AISupport.h"
#include "core/NamedObjectCache.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/Viewport.h"
#include "god/AbsGameObjectDB.h"
#include "hud/DynamicReticle.h"
#include "hud/HUDPage.h"
#include "hud/PageManager.h"
#include "hud/TargetTracker.h"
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

// The player's aiming reticle as its HUD page shows it; null while no page
// with one is shown.
CDynamicReticle* ShownReticle()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* craft = database ? dynamic_cast<CCraft*>(database->GetPlayer(0)) : nullptr;
    static CNamedObjectCache<CPageManager> pages{"PageMgr"};
    CPageManager* manager = pages.Get();
    if (!craft || !manager || craft->GetHudPageID() == 0) return nullptr;
    auto* page = dynamic_cast<CHUDPage*>(manager->FindPage(static_cast<int32_t>(craft->GetHudPageID())));
    // The page's own dynamic reticle stays drawn whatever secondary weapon
    // is selected.
    CDynamicReticle* reticle = page && page->IsShown() ? page->GetRoles().mpDynamicReticle : nullptr;
    return reticle && !reticle->IsHidden() ? reticle : nullptr;
}

// What the player's screen shows of the aim and the crafts: the reticle's
// ring as drawn, and each craft where the HUD's trackers would place it,
// by the view the frame was drawn with.
void AppendScreen(std::string& block, const std::vector<std::pair<std::string, CCraft*>>& crafts)
{
    CDynamicReticle* reticle = ShownReticle();
    static CNamedObjectCache<CAbs3DEngine> engines{"3DEngine"};
    CAbs3DEngine* engine = engines.Get();
    CViewport* viewport = reticle && engine ? engine->GetViewport(reticle->GetPanel()) : nullptr;
    CSGNode* ring = reticle ? reticle->GetIcon().GetNode() : nullptr;
    if (!viewport || !ring) return;
    if (ring->GetDirtyBits() & kNodeDirtyWorld) ring->Refresh(kNodeDirtyWorld);
    const float* centre = ring->GetWorldPosition();
    char line[160];
    std::snprintf(line, sizeof line, "reticle %.1f %.1f %.1f\n", centre[0], centre[1],
                  ring->GetBoundingSphere().radius);
    block += line;
    for (const auto& [name, craft] : crafts) {
        CTargetTracker::SScreenPlace place;
        if (!CTargetTracker::PlaceOnScreen(viewport->view, *craft, place)) continue;
        const char* shown = name.empty() ? "-" : name.c_str();
        if (place.onScreen)
            std::snprintf(line, sizeof line, "screen %s %.1f %.1f %.1f\n", shown, place.screen.x, place.screen.y,
                          place.pixelRadius);
        else
            std::snprintf(line, sizeof line, "offscreen %s %.1f %.1f\n", shown, place.screen.x, place.screen.y);
        block += line;
    }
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
        AppendScreen(block, crafts);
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
