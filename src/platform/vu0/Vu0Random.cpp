#include "platform/vu0/Vu0Random.h"

namespace {
float g_seed = 0.0f;
uint32_t g_writes = 0;
}  // namespace

void Vu0InitRandom(float seed)
{
    g_seed = seed;
    ++g_writes;
}

float Vu0GetRandomSeed() { return g_seed; }

uint32_t Vu0GetRandomInitCount() { return g_writes; }
