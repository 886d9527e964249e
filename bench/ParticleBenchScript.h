// The particle model script both particle benchmarks run: a rising,
// growing, tinted smoke whose update touches every kind of operation.
#pragma once

namespace bench {

inline constexpr const char* kModelScript =
    "single rise = (0 0 0.01 0)\n"
    "single maxsize = (2 2 0 0)\n"
    "single tint = (0.5 0.5 0.5 1)\n"
    "updateonce:\n"
    "tint.r += (0.0001)\n"
    "init:\n"
    "pos = emitpos\n"
    "vel = (0.1 0.1 1 0)\n"
    "color = tint\n"
    "scale = (0.5 0.5)\n"
    "update:\n"
    "step t= vel\n"
    "pos += step\n"
    "grow t= (0.1 0.1 0 0)\n"
    "scale += grow\n"
    "scale = min maxsize\n"
    "vel += rise\n"
    "spin += (0.01)\n"
    "color.r = tint\n";

}  // namespace bench
