#pragma once
// Angles travel in degrees through files, properties, commands and script
// methods and are held in radians; the factors are the single-precision
// values every conversion uses.
// Shared maths below the 3D engine (geometry/math/), for every subsystem
// from storage up; it includes nothing of the system but this set and core.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.14159265f;
