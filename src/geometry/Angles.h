#pragma once
// Angles travel in degrees through files, properties, commands and script
// methods and are held in radians; the factors are the single-precision
// values every conversion uses.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kPi = 3.14159265f;
