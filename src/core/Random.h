#pragma once
// The engine's random numbers: an R250 lagged-XOR generator over 250 words
// (taps 0 and 103), its table filled by a 32-bit shift-register generator
// from the seed. The game makes one and publishes it as "Random"; the same
// seed always gives the same sequence.
#include <cstdint>

#include "core/ZOVObject.h"

class CRandom : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F000006;
    static constexpr uint32_t kTableSize = 250;

    explicit CRandom(uint32_t seed);
    ~CRandom() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    uint32_t Next();
    // A draw scaled by 2^-32 into [0, 1) in single precision. The largest
    // draws would round up to exactly 1 in the conversion to float; they
    // give the largest float below 1 instead, so no caller meets the 1.
    static float ToUnit(uint32_t draw);
    float NextUnit() { return ToUnit(Next()); }
    // low + the next number modulo (high - low + 1), taken on unsigned
    // 32-bit numbers. The full range, whose width wraps to 0, answers the
    // next number itself (offset by low) instead of dividing by zero.
    int32_t GetRange(int32_t low, int32_t high);
    // Refills the table from the seeding state; answers the word written
    // to index 0.
    uint32_t Seed();
    // Steps the seeding generator 32 times and answers its new state.
    uint32_t NextShiftRegister();

    // Inspection.
    uint32_t GetIndexI() const { return mI; }
    uint32_t GetIndexJ() const { return mJ; }
    uint32_t GetSeedState() const { return mSeedState; }
    uint32_t GetTableWord(uint32_t index) const { return mTable[index % kTableSize]; }

private:
    uint32_t mSeedState;
    uint32_t mI = 0;
    uint32_t mJ = 0;
    uint32_t mTable[kTableSize] = {};
};
