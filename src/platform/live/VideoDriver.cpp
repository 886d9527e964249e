#include "platform/live/VideoDriver.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/host/ShownText.h"

namespace live {

namespace {

const char* Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

SVideoDrivers WindowVideoDrivers()
{
    SVideoDrivers drivers;
    if (const char* named = Setting("SDL_VIDEODRIVER")) {
        // SDL tries the names of the list in turn itself.
        drivers.names.push_back(named);
        drivers.named = true;
        drivers.where = std::string("SDL_VIDEODRIVER=") + host::ShownText(named);
        return drivers;
    }
    // X first, as SDL orders them: a Wayland desktop's X server serves too.
    const char* x11 = Setting("DISPLAY");
    const char* wayland = Setting("WAYLAND_DISPLAY");
    if (x11) drivers.names.push_back("x11");
    if (wayland) drivers.names.push_back("wayland");
    if (x11) drivers.where = std::string("DISPLAY=") + host::ShownText(x11);
    if (wayland) drivers.where += std::string(x11 ? ", " : "") + "WAYLAND_DISPLAY=" + host::ShownText(wayland);
    return drivers;
}

bool StartWindowVideo(const SVideoDrivers& drivers, std::string& error)
{
    std::string failures;
    for (const std::string& name : drivers.names) {
        // The user's setting is SDL's own; otherwise the hint holds SDL to
        // the one driver tried, with no fall-back.
        if (!drivers.named) SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!drivers.named) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (started) return true;
        failures += (failures.empty() ? "" : "; ") + (drivers.named ? std::string() : name + ": ") + SDL_GetError();
    }
    error = "no window on " + (drivers.where.empty() ? std::string("no display") : drivers.where) +
            (failures.empty() ? "" : " (" + failures + ")");
    return false;
}

}  // namespace live
