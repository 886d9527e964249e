#pragma once
// The flight models' angles: degrees in files, properties and script
// methods, radians held (geometry/math/Angles.h), and the turns they use.
#include "geometry/math/Angles.h"

constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRightAngle = 0.5f * kPi;
