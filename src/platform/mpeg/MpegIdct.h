#pragma once
// The inverse 8 x 8 DCT of the MPEG stand-in's video decoder: a separable
// integer transform, rows then columns, whose results are saturated to
// -256..255 as the video standard asks. It meets the IEEE 1180 accuracy
// bounds (its test runs that procedure).
#include <cstdint>

// Transforms the 64 coefficients of block (row-major) in place.
void MpegInverseDct(int16_t block[64]);
