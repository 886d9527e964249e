// The GL library's part of the program's start-up (see ClassRegistration.h):
// it fills the platform start-up's graphics slot and draws the memory
// manager's halt screen, both of which core calls at a fixed moment without
// knowing the GL library.
#include "core/MemoryManager.h"
#include "core/PlatformStartup.h"
#include "core/ProgramClasses.h"
#include "gl/GL.h"
#include "gl/GLInit.h"
#include "platform/boot/PlatformCallLog.h"

namespace {

constexpr uint32_t kGlPoolSize = 2048;

// Right after the static registrations: the library, the flicker filter and
// two of its buffers.
void StartGraphics()
{
    RecordPlatformCall("zglInit");
    zglInit();
    RecordPlatformCall("zglSetFlickerFilter 1");
    zglSetFlickerFilter(1);
    RecordPlatformCall("zglSetPoolSize 1 2048");
    zglSetPoolSize(1, kGlPoolSize);
    RecordPlatformCall("zglSetPoolSize 4 2048");
    zglSetPoolSize(kZglPoolCommand, kGlPoolSize);
}

// The whole screen in one colour, whatever scissor box the interrupted frame
// had set, shown at once.
void DrawHaltScreen(float red, float green, float blue)
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zglSwapBuffers();
}

}  // namespace

void EnlistGLClasses()
{
    SetGraphicsStartup(StartGraphics);
    SetMemoryHaltScreen(DrawHaltScreen);
}
