#include "core/Random.h"

namespace {
constexpr uint32_t kTapDistance = 103;
}  // namespace

CRandom::CRandom(uint32_t seed) : mSeedState(seed) { Seed(); }

CRandom::~CRandom() = default;

bool CRandom::IsKindOf(uint32_t classID) const { return classID == kClassID || CZOVObject::IsKindOf(classID); }

uint32_t CRandom::Next()
{
    const uint32_t r = mTable[mI] ^ mTable[mJ];
    mTable[mI] = r;
    mI = mI == kTableSize - 1 ? 0 : mI + 1;
    mJ = mJ == kTableSize - 1 ? 0 : mJ + 1;
    return r;
}

float CRandom::ToUnit(uint32_t draw)
{
    constexpr float kLargestBelowOne = 0x1.fffffep-1f;
    const float unit = static_cast<float>(draw) * 0x1p-32f;
    return unit < kLargestBelowOne ? unit : kLargestBelowOne;
}

int32_t CRandom::GetRange(int32_t low, int32_t high)
{
    const uint32_t r = Next();
    const uint32_t width = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    const uint32_t offset = width == 0 ? r : r % width;
    return static_cast<int32_t>(static_cast<uint32_t>(low) + offset);
}

uint32_t CRandom::Seed()
{
    mI = 0;
    mJ = kTapDistance;
    uint32_t last = 0;
    for (uint32_t n = kTableSize; n-- > 0;) {
        last = NextShiftRegister();
        mTable[n] = last;
    }
    // Make the words 3, 10, ..., 220 linearly independent, so the generator
    // cannot fall into a short cycle whatever the seed.
    uint32_t mask = 0xFFFFFFFFu;
    uint32_t bit = 0x80000000u;
    for (uint32_t n = 0; n < 32; ++n) {
        uint32_t& word = mTable[7 * n + 3];
        word = (word & mask) | bit;
        mask >>= 1;
        bit >>= 1;
    }
    return last;
}

uint32_t CRandom::NextShiftRegister()
{
    uint32_t s = mSeedState;
    for (int step = 0; step < 32; ++step) {
        const uint32_t f = (s ^ (s >> 1) ^ (s >> 2) ^ (s >> 3) ^ (s >> 5) ^ (s >> 7)) & 1u;
        s = ((s >> 1) | (s << 31));
        s = (s & ~1u) | f;
    }
    mSeedState = s;
    return s;
}
