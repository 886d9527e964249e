#include "platform/vu0/Vu0Random.h"

#include <cstring>

namespace {
float g_seed = 0.0f;
uint32_t g_writes = 0;
// Never 0 (the generator would stay there).
uint32_t g_state = 0x2545F491u;
}  // namespace

void Vu0InitRandom(float seed)
{
    g_seed = seed;
    ++g_writes;
    uint32_t bits = 0;
    std::memcpy(&bits, &seed, sizeof(bits));
    g_state = bits ^ 0x2545F491u;
    if (g_state == 0) g_state = 0x2545F491u;
}

float Vu0GetRandomSeed() { return g_seed; }

uint32_t Vu0GetRandomInitCount() { return g_writes; }

float Vu0NextRandom()
{
    // xorshift32; its top 23 bits become the mantissa of a number in [1, 2).
    g_state ^= g_state << 13;
    g_state ^= g_state >> 17;
    g_state ^= g_state << 5;
    const uint32_t bits = 0x3F800000u | (g_state >> 9);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
