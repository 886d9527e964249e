// SDL2 opened when the live back end first calls it, for the program: a
// headless run never loads SDL nor the dozens of libraries it brings (the
// display's, the sound servers', the message bus's), which cost a headless
// run pages and start-up time for nothing. Every SDL function the back end
// calls is defined here with SDL's own declaration (a signature unlike the
// header's would not compile) and goes to the library's, looked up once.
// Without the library, SDL's initialisation fails with the loader's reason,
// so the program says why it plays headless or silent. The tests and the
// benchmarks link SDL itself instead of this file.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct SLoaded {
    void* handle = nullptr;
    std::string error;
};

const SLoaded& Library()
{
    static const SLoaded* loaded = [] {
        auto* result = new SLoaded;  // lives to process exit, as SDL does
        result->handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!result->handle) {
            const char* why = dlerror();
            result->error = why ? why : std::string(kLibrary) + " cannot be loaded";
        }
        return result;
    }();
    return *loaded;
}

bool Loaded() { return Library().handle != nullptr; }

// The library's function; one that cannot be found ends the program, named
// (only the initialisation is called before the library is known to load).
template <class Function>
Function Find(const char* name)
{
    void* found = Loaded() ? dlsym(Library().handle, name) : nullptr;
    if (!found) {
        std::fprintf(stderr, "flightgame: %s: no %s in it\n", kLibrary, name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

#define ZOV_SDL_CALL(Result, name, parameters, arguments)                    \
    extern "C" Result SDLCALL name parameters                                \
    {                                                                         \
        static const auto function = Find<Result(SDLCALL*) parameters>(#name); \
        return function arguments;                                            \
    }

extern "C" int SDLCALL SDL_Init(Uint32 flags)
{
    if (!Loaded()) return -1;
    static const auto function = Find<int(SDLCALL*)(Uint32)>("SDL_Init");
    return function(flags);
}
extern "C" int SDLCALL SDL_InitSubSystem(Uint32 flags)
{
    if (!Loaded()) return -1;
    static const auto function = Find<int(SDLCALL*)(Uint32)>("SDL_InitSubSystem");
    return function(flags);
}
extern "C" const char* SDLCALL SDL_GetError(void)
{
    if (!Loaded()) return Library().error.c_str();
    static const auto function = Find<const char*(SDLCALL*)(void)>("SDL_GetError");
    return function();
}
extern "C" SDL_bool SDLCALL SDL_SetHint(const char* name, const char* value)
{
    if (!Loaded()) return SDL_FALSE;
    static const auto function = Find<SDL_bool(SDLCALL*)(const char*, const char*)>("SDL_SetHint");
    return function(name, value);
}

ZOV_SDL_CALL(SDL_bool, SDL_ResetHint, (const char* name), (name))
ZOV_SDL_CALL(void, SDL_Quit, (void), ())
ZOV_SDL_CALL(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
ZOV_SDL_CALL(Uint64, SDL_GetTicks64, (void), ())
ZOV_SDL_CALL(int, SDL_PollEvent, (SDL_Event * event), (event))
ZOV_SDL_CALL(void, SDL_TLSCleanup, (void), ())
// Sound.
ZOV_SDL_CALL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
             (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
              int allowed_changes),
             (device, iscapture, desired, obtained, allowed_changes))
ZOV_SDL_CALL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
ZOV_SDL_CALL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
// The window and its drawing.
ZOV_SDL_CALL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
             (title, x, y, w, h, flags))
ZOV_SDL_CALL(void, SDL_DestroyWindow, (SDL_Window * window), (window))
ZOV_SDL_CALL(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
ZOV_SDL_CALL(void, SDL_GetWindowSizeInPixels, (SDL_Window * window, int* w, int* h), (window, w, h))
ZOV_SDL_CALL(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))
ZOV_SDL_CALL(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
ZOV_SDL_CALL(int, SDL_ShowCursor, (int toggle), (toggle))
ZOV_SDL_CALL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
ZOV_SDL_CALL(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
ZOV_SDL_CALL(int, SDL_FillRect, (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color), (dst, rect, color))
ZOV_SDL_CALL(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
ZOV_SDL_CALL(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
ZOV_SDL_CALL(int, SDL_ConvertPixels,
             (int width, int height, Uint32 src_format, const void* src, int src_pitch, Uint32 dst_format, void* dst,
              int dst_pitch),
             (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch))
ZOV_SDL_CALL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc))
ZOV_SDL_CALL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
ZOV_SDL_CALL(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
ZOV_SDL_CALL(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info))
ZOV_SDL_CALL(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))
ZOV_SDL_CALL(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
             (renderer, r, g, b, a))
ZOV_SDL_CALL(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
ZOV_SDL_CALL(int, SDL_RenderCopy,
             (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),
             (renderer, texture, srcrect, dstrect))
ZOV_SDL_CALL(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
ZOV_SDL_CALL(int, SDL_RenderReadPixels,
             (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
             (renderer, rect, format, pixels, pitch))
ZOV_SDL_CALL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
             (renderer, format, access, w, h))
ZOV_SDL_CALL(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
ZOV_SDL_CALL(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode), (texture, blendMode))
ZOV_SDL_CALL(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
             (texture, rect, pixels, pitch))
// The keyboard and the controllers.
ZOV_SDL_CALL(SDL_Scancode, SDL_GetScancodeFromName, (const char* name), (name))
ZOV_SDL_CALL(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
ZOV_SDL_CALL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
ZOV_SDL_CALL(void, SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
ZOV_SDL_CALL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * gamecontroller), (gamecontroller))
ZOV_SDL_CALL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))
ZOV_SDL_CALL(int, SDL_GameControllerRumble,
             (SDL_GameController * gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble,
              Uint32 duration_ms),
             (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms))
