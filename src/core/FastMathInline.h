#pragma once
// The fast polynomial maths of Utilities.h in inline form, for loops over
// many particles or segments: the compiler sees the whole body, keeps the
// coefficients in registers and can run the loop over several lanes. The
// out-of-line FastSin, FastCos and FastExp are these very functions, so both
// give the same bits. The Lanes forms below run four values at once with
// the same operations in the same order, so each lane has the bits of the
// one-value form too.
#include <cmath>
#include <cstdint>

namespace fastmath {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kHalfPi = 1.57079633f;
inline constexpr float kTwoPi = 6.28318531f;
inline constexpr float kInvTwoPi = 0.15915494f;
inline constexpr float kSinCoeffs[4] = {-0.166666672f, 0.00833333377f, -0.000198412701f, 2.75573188e-06f};
inline constexpr float kExpCoeffs[7] = {1.0f,          0.249998689f,    0.0312575847f,  0.0025913713f,
                                        0.000171562002f, 5.43019996e-06f, 6.90600018e-07f};
// From 2^23 on, floats are whole units apart and the single-precision
// product below loses the angle altogether (about 1e9 leaves it far outside
// [-pi, pi]): such angles are wrapped in double precision. Smaller angles
// keep the single-precision wrap, bit for bit.
inline constexpr float kDoubleWrapFrom = 8388608.0f;

// Truncated toward zero; out-of-range values saturate and NaN gives 0.
inline int32_t Truncate(float f)
{
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Into [-pi, pi].
inline float WrapAngle(float a)
{
    if (std::fabs(a) >= kDoubleWrapFrom)
        return static_cast<float>(std::remainder(static_cast<double>(a), 6.283185307179586));
    if (a > kPi) return a - kTwoPi * static_cast<float>(Truncate((a + kPi) * kInvTwoPi));
    if (a < -kPi) return a - kTwoPi * static_cast<float>(Truncate((a - kPi) * kInvTwoPi));
    return a;
}

// sin x for x in [0, pi/2]; T is float, or Lanes below for four at once.
template <class T>
inline T SinPolyOf(T x)
{
    const T x2 = x * x;
    T term = x;
    T s = x;
    for (float c : kSinCoeffs) {
        term *= x2;
        s += c * term;
    }
    return s;
}

inline float SinPoly(float x) { return SinPolyOf(x); }

inline float Sin(float a)
{
    const float wrapped = WrapAngle(a);
    float x = std::fabs(wrapped);
    if (x > kHalfPi) x = kPi - x;
    const float s = SinPoly(x);
    return wrapped < 0.0f ? -s : s;
}

inline float Cos(float a)
{
    const float wrapped = WrapAngle(a);
    return SinPoly(kHalfPi - std::fabs(wrapped));
}

// (polynomial in x)^4, the series of e^(x/4); T as for SinPolyOf.
template <class T>
inline T ExpOf(T x)
{
    T p{};
    T power = p + 1.0f;
    for (float c : kExpCoeffs) {
        p += c * power;
        power *= x;
    }
    const T p2 = p * p;
    return p2 * p2;
}

inline float Exp(float x) { return ExpOf(x); }

// --- Four values at once ---
// GCC's portable vector types: each operation is one instruction over the
// four lanes, also where the build's floating-point settings keep a plain
// loop with the angle wrap's selects from being vectorised.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));

inline Lanes Splat(float x) { return Lanes{x, x, x, x}; }

inline Lanes AbsLanes(Lanes x)
{
    // The sign bit cleared, as fabs does.
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(x) & 0x7FFFFFFF);
}

// True when any lane of the mask is set.
inline bool AnyLane(LaneMask m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }

// WrapAngle in each lane. Lanes at or beyond the double-precision limit
// take the one-value form; NaN stays NaN as there.
inline Lanes WrapLanes(Lanes a)
{
    if (__builtin_expect(AnyLane(AbsLanes(a) >= kDoubleWrapFrom), 0)) {
        for (int i = 0; i < 4; ++i) a[i] = WrapAngle(a[i]);
        return a;
    }
    // Below the limit (a + pi) / 2pi is well within 32-bit integers, where
    // Truncate is the plain conversion. NaN lanes pass neither test.
    const Lanes up = a - kTwoPi * __builtin_convertvector(
                                      __builtin_convertvector((a + kPi) * kInvTwoPi, LaneMask), Lanes);
    const Lanes down = a - kTwoPi * __builtin_convertvector(
                                        __builtin_convertvector((a - kPi) * kInvTwoPi, LaneMask), Lanes);
    return a > kPi ? up : (a < -kPi ? down : a);
}

inline Lanes SinLanes(Lanes a)
{
    const Lanes wrapped = WrapLanes(a);
    Lanes x = AbsLanes(wrapped);
    x = x > kHalfPi ? kPi - x : x;
    const Lanes s = SinPolyOf(x);
    return wrapped < 0.0f ? -s : s;
}

inline Lanes CosLanes(Lanes a) { return SinPolyOf(kHalfPi - AbsLanes(WrapLanes(a))); }

inline Lanes ExpLanes(Lanes x) { return ExpOf(x); }

}  // namespace fastmath
