#pragma once
// The crafts' state, frame by frame, for programs that watch a run
// (ZOV_CRAFT_TRACE_FD=N): at each frame that passes, a block on descriptor N
//   frame F
//   craft NAME X Y Z FX FY FZ UX UY UZ VX VY VZ HULL SHIELD
//   ...
//   reticle X Y R
//   screen NAME X Y R
//   offscreen NAME X Y
//   ...
//   end
// with every craft in play (the top-level crafts, ordered by name; "-" for a
// craft without one): its world position, its forward and up axes, its
// velocity, and its hull's and shield's hit points. While the player's HUD
// page shows its aiming reticle, the block goes on with what the screen
// shows, in pixels of the panel (origin top left, y down): the reticle's
// ring as drawn (its centre and radius), then each craft as the HUD's
// trackers place it, by the view the frame was drawn with: on the screen,
// its drawn centre and the pixels its bounding radius covers; off it (or
// behind the eye), the point whose direction from the screen's middle the
// tracker's edge arrow points along. Frames count from the program's first
// frame, as a pad script's do. A descriptor that fails to take a block
// (closed by the reader) ends the trace.
#include <string>

namespace crafttrace {
// The setting's text checked: "" when it is unset or names an open
// descriptor, else the reason it is refused.
std::string CheckCraftTraceSetting();
// Starts writing the blocks when the setting names a descriptor.
void StartCraftTraceFromEnvironment();
}  // namespace crafttrace
