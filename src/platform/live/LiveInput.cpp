#include "platform/live/LiveInput.h"

#include <SDL2/SDL.h>

namespace live {

bool StartLiveInput(bool /*window*/, std::string& /*error*/) { return true; }

void HandleLiveInputEvent(const SDL_Event& /*event*/) {}

void FinishLiveInputPass() {}

void StopLiveInput() {}

}  // namespace live
