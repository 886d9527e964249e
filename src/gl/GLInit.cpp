#include "gl/GLInit.h"

#include "gl/GLContext.h"

namespace {

struct SGLSetup {
    bool initialized = false;
    int32_t flickerFilter = 0;
    uint32_t commandPool = 0;
    uint32_t bufferPool = 0;
    uint32_t otherPool = 0;
};
constinit SGLSetup g_setup;

uint32_t& Pool(int32_t kind)
{
    if (kind == kZglPoolCommand) return g_setup.commandPool;
    if (kind == kZglPoolBuffer) return g_setup.bufferPool;
    return g_setup.otherPool;
}

}  // namespace

int32_t zglInit()
{
    if (g_setup.initialized) return 0;
    BindGLContextToDisplay();
    g_setup.initialized = true;
    return 0;
}

bool zglIsInitialized() { return g_setup.initialized; }

void zglSetFlickerFilter(int32_t mode) { g_setup.flickerFilter = mode == 0 ? 0 : 1; }
int32_t zglGetFlickerFilter() { return g_setup.flickerFilter; }
uint8_t zglGetReadCircuitAlpha() { return g_setup.flickerFilter ? 0x7F : 0xFF; }

void zglSetPoolSize(int32_t kind, uint32_t size) { Pool(kind) = size; }
uint32_t zglGetPoolSize(int32_t kind) { return Pool(kind); }
