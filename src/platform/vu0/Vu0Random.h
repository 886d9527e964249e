#pragma once
// Stand-in for vector unit 0's random-number register. The game seeds it
// once at construction; the particle kernels draw from it.
#include <cstdint>

// Initialises the register from the single-precision value (the unit's
// random-init instruction) and counts the writes.
void Vu0InitRandom(float seed);
// The value the register was last initialised from, 0.0 before any write.
float Vu0GetRandomSeed();
// How many times the register has been initialised in this process.
uint32_t Vu0GetRandomInitCount();
// Steps the register and answers its value, uniform in [1, 2).
float Vu0NextRandom();
