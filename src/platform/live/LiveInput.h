#pragma once
// The live controllers, keyboard and mouse (SDL2) feeding the pad and USB stand-ins.
#include <string>
union SDL_Event;
namespace live {
// Opens the game controllers, reads the key map (its path a setting) and plugs the
// keyboard and mouse into the USB stand-in when a window exists (keys and mouse only
// come through one). False, with the message in error (naming file and line), when the
// key map is refused: the program then exits 64.
bool StartLiveInput(bool window, std::string& error);
// The key map alone, read ahead of the start (which then takes it as read): the back end
// reads it before anything else it says, so that a refused map is the run's one line.
bool ReadLiveKeyMap(bool window, std::string& error);
// Every SDL event the pump takes, in order (the pump handles window events itself too).
void HandleLiveInputEvent(const SDL_Event& event);
// After each pump pass: the held state to the pad and USB seams, rumble from the actuator bytes.
void FinishLiveInputPass();
void StopLiveInput();
}  // namespace live
