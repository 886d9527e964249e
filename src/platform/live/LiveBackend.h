#pragma once
// The live back end: the window, the sound device and the live input
// (controllers, keyboard and mouse), started as the settings ZOV_VIDEO and
// ZOV_AUDIO say (platform/host/Settings.h), and met by the rest of the
// program only through the stand-ins' seams: the frame buffer's present
// hook hands each swapped frame to the window's own thread (WindowThread.h),
// which shows it and pumps SDL's events; the sound pacer's device receiver
// plays the mix. With no display and no device asked for,
// nothing of it starts and the program runs headless as without it.
#include <cstdint>
#include <string>
#include <vector>

namespace live {

// Starts what the settings ask for, for a game captioned caption. -1 when
// the program goes on (live or headless); otherwise the exit code, after one
// line on the error stream naming the setting or file and why: 69 when
// ZOV_VIDEO=window finds no display or cannot make the window, 64 when the
// live input refuses its key map. A window that cannot be made under the
// automatic setting, or a sound device that cannot be opened, is said in
// one line and the program goes on without it. Call after the fixed-step
// clock is set and before the sound pacer starts.
int StartLiveBackend(const std::string& caption);

// Whether a window shows the frames; whether the sound plays on a device.
bool HasLiveWindow();
bool HasLiveSound();
// What the window shows once the newest frame swapped is shown, read on
// the window's thread (tests). False without a window.
bool ReadLiveWindow(std::vector<uint32_t>& pixels, int& width, int& height);
// Calls to the window made off its own thread (tests: none).
uint32_t CountLiveWindowCallsOffThread();

// What closing the window, or losing its display, does (the program ends
// the game as select does): run once, at the next swap, on the thread that
// swaps. A close the game does not hear of soon because it shows no frames
// (a long load) runs atOnce instead, when given, on the window's thread: it
// ends the process there. One of the two runs, never both; clearing the
// handlers waits for an atOnce that has begun (it never returns).
using CloseHandler = void (*)(void* context);
void SetLiveCloseHandler(CloseHandler handler, void* context, CloseHandler atOnce = nullptr);

// The sound device's underruns are counted until here (the mixer is about
// to stop, and the queue running dry then is none).
void FinishLiveSound();

// Stops the input, closes the window and the device, and says in one line
// how often the device ran dry and how much sound it was too late for, if
// it did. Idempotent.
void StopLiveBackend();

}  // namespace live
