#include "gl/GLRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// Textured runs are compiled a second time for processors with AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZOV_GL_AVX2_SPANS 1
#include <immintrin.h>
#endif

namespace {
// Vertex positions are snapped to 1/4096 pixel for coverage; edge functions
// are exact integers on that grid, so shared edges neither leave gaps nor
// draw twice, and no edge moves by more than 1/8192 pixel. Positions within
// the viewport's limits (2^15 pixels) keep every product inside 2^58.
constexpr int64_t kSubPixels = 4096;

int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

[[gnu::always_inline]] inline uint32_t ToByte(float value)
{
    value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return uint32_t(value * 255.0f + 0.5f);
}

// floor() of a double within int64's range, without a library call.
int64_t FloorInt64(double x)
{
    const int64_t i = int64_t(x);
    return i - (double(i) > x ? 1 : 0);
}

bool DepthPasses(GLenum function, float z, float stored)
{
    switch (function) {
    case GL_LESS: return z < stored;
    case GL_LEQUAL: return z <= stored;
    case GL_EQUAL: return z == stored;
    case GL_GREATER: return z > stored;
    case GL_GEQUAL: return z >= stored;
    case GL_NOTEQUAL: return z != stored;
    case GL_ALWAYS: return true;
    default: return false;
    }
}

// Interpolated values, in this order: depth, 1/w, then each attribute,
// times 1/w where the triangle is seen in perspective.
constexpr int kPlanes = kAttrCount + 2;

// What a span is given beside its planes: the texture filter and, for a
// triangle without perspective whose texel coordinates fit fixed point, the
// coordinates at the span's first fragment and their step, times the size
// in 1/65536 texel (less half a texel when filtered).
struct SSpanExtra {
    bool linear = false;
    bool flat = false;   // one colour at every vertex: the colour planes hold it undivided
    bool fixed = false;
    int64_t u = 0, du = 0, v = 0, dv = 0;
};

// Four channels at once (the compiler's vector types): a texel word's bytes
// as floats, and back. Sums of bytes times the bilinear weights stay below
// 2^24, so they are exact in floats and round as the integer filter does.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Byte4 = uint8_t __attribute__((vector_size(4)));

[[gnu::always_inline]] inline Float4 Channels(uint32_t word)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int32_t(word));
    return Float4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
#else
    Byte4 bytes;
    std::memcpy(&bytes, &word, 4);
    return __builtin_convertvector(__builtin_convertvector(bytes, Int4), Float4);
#endif
}

// Each channel (0 to a little over 255) truncated to its byte.
[[gnu::always_inline]] inline uint32_t Word(Float4 channels)
{
#ifdef __SSE2__
    const __m128i words = _mm_cvttps_epi32(__m128(channels));
    const __m128i halves = _mm_packs_epi32(words, words);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(halves, halves)));
#else
    const Byte4 bytes = __builtin_convertvector(__builtin_convertvector(channels, Int4), Byte4);
    uint32_t word;
    std::memcpy(&word, &bytes, 4);
    return word;
#endif
}

[[gnu::always_inline]] inline uint32_t Pack(const float c[4])
{
    return ToByte(c[0]) | ToByte(c[1]) << 8 | ToByte(c[2]) << 16 | ToByte(c[3]) << 24;
}

// --- Four or eight fragments a step ----------------------------------------
// Lane k of a step is fragment n + k of a run. Each lane takes the very
// operations the fragment took alone (the same single-precision steps in the
// same order, one IEEE division a lane), so the words written are the same
// as one fragment at a time, bit for bit, however many lanes a step has.
// Four lanes fill the processor's 16-byte registers; eight, its 32-byte
// ones where it has AVX2. The helpers below take the eight-lane vectors by
// reference and are inlined into the AVX2 runs, never called: no 32-byte
// vector crosses a call, so the compiler's warning that such a crossing
// passes them differently without AVX does not apply. It reports the
// eight-lane results at the end of the compilation, so the warning stays
// off from here to the end.
#pragma GCC diagnostic ignored "-Wpsabi"
using Mask4 = Int4;   // a lane all ones where true, zero where false
using Uint4 = uint32_t __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Uint8 = uint32_t __attribute__((vector_size(32)));
using Mask8 = Int8;

// The vectors of one width, from any of them: floats, signed and unsigned
// words, and the lanes' count.
template <int kCount_, class TFloat, class TInt, class TUint>
struct SLaneTypes {
    static constexpr int kCount = kCount_;
    using Float = TFloat;
    using Int = TInt;
    using Uint = TUint;
};
template <class T> struct SLanes;
template <> struct SLanes<Float4> : SLaneTypes<4, Float4, Int4, Uint4> {};
template <> struct SLanes<Int4> : SLaneTypes<4, Float4, Int4, Uint4> {};
template <> struct SLanes<Float8> : SLaneTypes<8, Float8, Int8, Uint8> {};
template <> struct SLanes<Int8> : SLaneTypes<8, Float8, Int8, Uint8> {};
template <class T> using FloatOf = typename SLanes<T>::Float;
template <class T> using IntOf = typename SLanes<T>::Int;
template <class T> using UintOf = typename SLanes<T>::Uint;

// x in every lane of a vector of type V.
template <class V, class T>
[[gnu::always_inline]] inline V Broadcast(T x)
{
    return V{} + x;
}
// 0, 1, 2... lane by lane.
template <class I>
[[gnu::always_inline]] inline I Iota()
{
    I lanes{};
    for (int k = 0; k < SLanes<I>::kCount; ++k) lanes[k] = k;
    return lanes;
}
template <class I>
[[gnu::always_inline]] inline FloatOf<I> ToFloat(const I& x)
{
    return __builtin_convertvector(x, FloatOf<I>);
}

// The lower and the upper four lanes of eight.
[[gnu::always_inline]] inline Int4 Lower(const Int8& x) { return __builtin_shufflevector(x, x, 0, 1, 2, 3); }
[[gnu::always_inline]] inline Int4 Upper(const Int8& x) { return __builtin_shufflevector(x, x, 4, 5, 6, 7); }

[[gnu::always_inline]] inline bool Any(Mask4 m)
{
#ifdef __SSE2__
    return _mm_movemask_epi8(__m128i(m)) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}
[[gnu::always_inline]] inline bool Any(const Mask8& m) { return Any(Lower(m) | Upper(m)); }

[[gnu::always_inline]] inline bool All(Mask4 m)
{
#ifdef __SSE2__
    return _mm_movemask_epi8(__m128i(m)) == 0xFFFF;
#else
    return (m[0] & m[1] & m[2] & m[3]) == -1;
#endif
}
[[gnu::always_inline]] inline bool All(const Mask8& m) { return All(Lower(m) & Upper(m)); }

// a < b ? a : b and a > b ? a : b on each lane, as the processor's minimum
// and maximum take them: one instruction, b where either is NaN (the
// compiler makes the eight-lane comparisons that instruction too).
[[gnu::always_inline]] inline Float4 Lesser(Float4 a, Float4 b)
{
#ifdef __SSE2__
    return Float4(_mm_min_ps(__m128(a), __m128(b)));
#else
    return a < b ? a : b;
#endif
}
[[gnu::always_inline]] inline Float4 Greater(Float4 a, Float4 b)
{
#ifdef __SSE2__
    return Float4(_mm_max_ps(__m128(a), __m128(b)));
#else
    return a > b ? a : b;
#endif
}
[[gnu::always_inline]] inline Float8 Lesser(const Float8& a, const Float8& b) { return a < b ? a : b; }
[[gnu::always_inline]] inline Float8 Greater(const Float8& a, const Float8& b) { return a > b ? a : b; }

// ToByte on each lane of the four channels (one vector a channel): the
// fragments' words. A channel above 0 is at most 1; any other (NaN too) is 0.
template <class F>
[[gnu::always_inline]] inline IntOf<F> PackLanes(const F c[4])
{
    UintOf<F> words{};
    for (int j = 0; j < 4; ++j) {
        const F high = Lesser(Broadcast<F>(1.0f), c[j]);   // 1 < c ? 1 : c
        words |= UintOf<F>(__builtin_convertvector(Greater(high, F{}) * 255.0f + 0.5f, IntOf<F>)) << (8 * j);
    }
    return IntOf<F>(words);
}

#ifdef ZOV_GL_AVX2_SPANS
// Eight lanes' first ones through the processor's masked moves, which touch
// no memory past them (compiled for AVX2 and inlined into the AVX2 runs
// only; the loaded words come back through a reference, see Bilinear()).
[[gnu::target("avx2")]] inline __m256i FirstLanes(int lanes)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
[[gnu::target("avx2")]] inline void MaskedLoad(const float* p, int lanes, Float8& v)
{
    v = Float8(_mm256_maskload_ps(p, FirstLanes(lanes)));
}
[[gnu::target("avx2")]] inline void MaskedLoad(const uint32_t* p, int lanes, Int8& v)
{
    v = Int8(_mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstLanes(lanes)));
}
[[gnu::target("avx2")]] inline void MaskedStore(float* p, int lanes, const Float8& v)
{
    _mm256_maskstore_ps(p, FirstLanes(lanes), __m256(v));
}
[[gnu::target("avx2")]] inline void MaskedStore(uint32_t* p, int lanes, const Int8& v)
{
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes(lanes), __m256i(v));
}
#endif

// The first lanes of a run's words (lanes of them, the others zero), and
// back: a run's last step may hold fewer than a step's lanes.
template <class TVector, class T>
[[gnu::always_inline]] inline TVector LoadLanes(const T* p, int lanes)
{
    static_assert(sizeof(T) * SLanes<TVector>::kCount == sizeof(TVector));
    TVector v{};
    if (lanes == SLanes<TVector>::kCount) std::memcpy(&v, p, sizeof v);
#ifdef ZOV_GL_AVX2_SPANS
    else if constexpr (SLanes<TVector>::kCount == 8) MaskedLoad(p, lanes, v);
#endif
    else std::memcpy(&v, p, sizeof(T) * size_t(lanes));
    return v;
}
template <class TVector, class T>
[[gnu::always_inline]] inline void StoreLanes(T* p, const TVector& v, int lanes)
{
    static_assert(sizeof(T) * SLanes<TVector>::kCount == sizeof(TVector));
    if (lanes == SLanes<TVector>::kCount) std::memcpy(p, &v, sizeof v);
#ifdef ZOV_GL_AVX2_SPANS
    else if constexpr (SLanes<TVector>::kCount == 8) MaskedStore(p, lanes, v);
#endif
    else std::memcpy(p, &v, sizeof(T) * size_t(lanes));
}

// floor() of each lane (within int32's range), without a library call.
template <class F>
[[gnu::always_inline]] inline IntOf<F> FloorLanes(const F& x)
{
    const IntOf<F> i = __builtin_convertvector(x, IntOf<F>);
    return i + (ToFloat(i) > x);   // a true comparison is -1
}

// The texture coordinate times the size, kept where int32 arithmetic holds
// (repeat: the fraction only; clamp: just outside the edges). NaN gives 0.
template <class F>
[[gnu::always_inline]] inline F Scaled(const F& given, uint32_t size, bool repeat)
{
    using I = IntOf<F>;
    F coordinate = given;
    if (repeat) {
        // A million or more either way has no fraction, as 0 has: such a
        // coordinate (NaN too) is taken as 0, where floor() stays in int32.
        const F magnitude = F(I(coordinate) & Broadcast<I>(0x7FFFFFFF));
        coordinate = F(I(coordinate) & (magnitude < 1e6f));
        coordinate -= ToFloat(FloorLanes(coordinate));
    } else {
        // -1 to 2, NaN at 0.
        coordinate = Greater(Broadcast<F>(-1.0f),
                             Lesser(Broadcast<F>(2.0f), F(I(coordinate) & (coordinate == coordinate))));
    }
    return coordinate * float(size);
}

// Texel coordinates: repeat wraps into the texture, clamp stops at its edge.
// Scaled() leaves a repeated coordinate at most one texel outside, which
// one addition of the size each way brings back.
template <class I>
[[gnu::always_inline]] inline I Wrap(const I& i, int32_t size, bool repeat)
{
    if (repeat) return i + (Broadcast<I>(size) & (i < 0)) - (Broadcast<I>(size) & (i >= size));
    return i < 0 ? I{} : (i > size - 1 ? Broadcast<I>(size - 1) : i);
}

// a times b on each lane, both from 0 to 32767: one multiply-add of 16-bit
// halves, the high halves being zero (SSE2 has no 32-bit lane product).
[[gnu::always_inline]] inline Int4 MultiplySmall(Int4 a, Int4 b)
{
#ifdef __SSE2__
    return Int4(_mm_madd_epi16(__m128i(a), __m128i(b)));
#else
    return a * b;
#endif
}
[[gnu::always_inline]] inline Int8 MultiplySmall(const Int8& a, const Int8& b) { return a * b; }

// Channel j (0 red to 3 alpha) of a step's texel words, 0 to 255.
template <class I>
[[gnu::always_inline]] inline FloatOf<I> ChannelOf(const I& words, int j)
{
    return ToFloat(IntOf<I>(__builtin_convertvector(words, UintOf<I>) >> (8 * j)) & 0xFF);
}

#ifdef __SSE2__
// One lane's filtered texel: top and bottom hold the lane's two texels of
// each row, channel by channel side by side as 16-bit halves; wx and wy the
// weights (256 - a in the low half, a in the high) of every lane.
template <int kLane>
[[gnu::always_inline]] inline __m128i BilinearLane(__m128i top, __m128i bottom, __m128i wx, __m128i wy)
{
    const __m128i x = _mm_shuffle_epi32(wx, kLane * 0x55), y = _mm_shuffle_epi32(wy, kLane * 0x55);
    // Each row's channels (at most 255 x 256) in its own half of a lane,
    // taken 32768 down to fit signed halves.
    const __m128i pair = _mm_or_si128(_mm_madd_epi16(top, x), _mm_slli_epi32(_mm_madd_epi16(bottom, x), 16));
    const __m128i rows = _mm_xor_si128(pair, _mm_set1_epi32(int32_t(0x80008000u)));
    // The 256 x 32768 the rows lost, and a half to round.
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(rows, y), _mm_set1_epi32(256 * 32768 + 32768)), 16);
}
#endif

// The four texels around each lane, t00 and t10 on the upper row (the
// second one column on), weighted by the lane's position between them in
// 1/256 texel (ax across, ay down): the words of the filtered channels,
// each (sum of texel times weight + 32768) / 65536 rounded down, the sum
// exact. In integer lanes, each row's pair in one multiply-add, then the
// two rows; elsewhere in floats, where the sums (below 2^24) are exact too.
[[gnu::always_inline]] inline Int4 Bilinear(Int4 t00, Int4 t10, Int4 t01, Int4 t11, Int4 ax, Int4 ay)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = __m128i((256 - ax) | (ax << 16)), wy = __m128i((256 - ay) | (ay << 16));
    // A lane's texel pair channel by channel: lanes 0 and 1, then 2 and 3.
    const __m128i top01 = _mm_unpacklo_epi8(__m128i(t00), __m128i(t10)),
                  top23 = _mm_unpackhi_epi8(__m128i(t00), __m128i(t10));
    const __m128i bottom01 = _mm_unpacklo_epi8(__m128i(t01), __m128i(t11)),
                  bottom23 = _mm_unpackhi_epi8(__m128i(t01), __m128i(t11));
    const __m128i f0 = BilinearLane<0>(_mm_unpacklo_epi8(top01, zero), _mm_unpacklo_epi8(bottom01, zero), wx, wy);
    const __m128i f1 = BilinearLane<1>(_mm_unpackhi_epi8(top01, zero), _mm_unpackhi_epi8(bottom01, zero), wx, wy);
    const __m128i f2 = BilinearLane<2>(_mm_unpacklo_epi8(top23, zero), _mm_unpacklo_epi8(bottom23, zero), wx, wy);
    const __m128i f3 = BilinearLane<3>(_mm_unpackhi_epi8(top23, zero), _mm_unpackhi_epi8(bottom23, zero), wx, wy);
    return Int4(_mm_packus_epi16(_mm_packs_epi32(f0, f1), _mm_packs_epi32(f2, f3)));
#else
    const Float4 fx = ToFloat(ax), fy = ToFloat(ay);
    const Float4 w00 = (256.0f - fx) * (256.0f - fy), w10 = fx * (256.0f - fy), w01 = (256.0f - fx) * fy, w11 = fx * fy;
    Uint4 words{};
    for (int j = 0; j < 4; ++j) {
        const Float4 sum = ChannelOf(t00, j) * w00 + ChannelOf(t10, j) * w10 + ChannelOf(t01, j) * w01 +
                           ChannelOf(t11, j) * w11;
        words |= Uint4(__builtin_convertvector((sum + 32768.0f) * (1.0f / 65536.0f), Int4)) << (8 * j);
    }
    return Int4(words);
#endif
}
#ifdef ZOV_GL_AVX2_SPANS
// The same on eight lanes in 32-byte registers, whose instructions work on
// each 16-byte half as the four-lane ones do: lanes 0 to 3 in the lower
// half, 4 to 7 in the upper. Compiled for AVX2 and inlined into the AVX2
// runs only (they are flattened); the words come back through a reference,
// as a call between code compiled with AVX and without would pass a
// returned 32-byte vector differently.
template <int kLane>
[[gnu::target("avx2")]] inline __m256i BilinearLane(__m256i top, __m256i bottom, __m256i wx, __m256i wy)
{
    const __m256i x = _mm256_shuffle_epi32(wx, kLane * 0x55), y = _mm256_shuffle_epi32(wy, kLane * 0x55);
    const __m256i pair =
        _mm256_or_si256(_mm256_madd_epi16(top, x), _mm256_slli_epi32(_mm256_madd_epi16(bottom, x), 16));
    const __m256i rows = _mm256_xor_si256(pair, _mm256_set1_epi32(int32_t(0x80008000u)));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(rows, y), _mm256_set1_epi32(256 * 32768 + 32768)),
                             16);
}
[[gnu::target("avx2")]] inline void Bilinear(const Int8& t00, const Int8& t10, const Int8& t01, const Int8& t11,
                                             const Int8& ax, const Int8& ay, Int8& words)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wx = __m256i((256 - ax) | (ax << 16)), wy = __m256i((256 - ay) | (ay << 16));
    const __m256i top01 = _mm256_unpacklo_epi8(__m256i(t00), __m256i(t10)),
                  top23 = _mm256_unpackhi_epi8(__m256i(t00), __m256i(t10));
    const __m256i bottom01 = _mm256_unpacklo_epi8(__m256i(t01), __m256i(t11)),
                  bottom23 = _mm256_unpackhi_epi8(__m256i(t01), __m256i(t11));
    const __m256i f0 =
        BilinearLane<0>(_mm256_unpacklo_epi8(top01, zero), _mm256_unpacklo_epi8(bottom01, zero), wx, wy);
    const __m256i f1 =
        BilinearLane<1>(_mm256_unpackhi_epi8(top01, zero), _mm256_unpackhi_epi8(bottom01, zero), wx, wy);
    const __m256i f2 =
        BilinearLane<2>(_mm256_unpacklo_epi8(top23, zero), _mm256_unpacklo_epi8(bottom23, zero), wx, wy);
    const __m256i f3 =
        BilinearLane<3>(_mm256_unpackhi_epi8(top23, zero), _mm256_unpackhi_epi8(bottom23, zero), wx, wy);
    words = Int8(_mm256_packus_epi16(_mm256_packs_epi32(f0, f1), _mm256_packs_epi32(f2, f3)));
}
#endif
// Four lanes give their words back as such.
[[gnu::always_inline]] inline void Bilinear(Int4 t00, Int4 t10, Int4 t01, Int4 t11, Int4 ax, Int4 ay, Int4& words)
{
    words = Bilinear(t00, t10, t01, t11, ax, ay);
}

// What sampling reads of a texture, copied out of it: a span's writes to
// the colour and depth buffers would otherwise oblige the compiler to read
// the texture's fields again for every fragment.
struct SSampler {
    const uint32_t* texels = nullptr;
    const uint8_t* indices = nullptr;
    const uint32_t* palette = nullptr;
    uint32_t width = 0, height = 0;
    bool repeatS = false, repeatT = false, indexed = false;

    SSampler() = default;
    explicit SSampler(const SGLTexture& t)
        : texels(t.texels.data()), indices(t.indices.data()), palette(t.palette), width(t.width), height(t.height),
          repeatS(t.repeatS), repeatT(t.repeatT), indexed(t.indexed)
    {
    }

    // The texels at a step's indices into the texture (row times width plus column).
    template <class I>
    [[gnu::always_inline]] I Texels(const I& at) const
    {
        I words;
        if (indexed)
            for (int k = 0; k < SLanes<I>::kCount; ++k) words[k] = int32_t(palette[indices[at[k]]]);
        else
            for (int k = 0; k < SLanes<I>::kCount; ++k) words[k] = int32_t(texels[at[k]]);
        return words;
    }
#ifdef ZOV_GL_AVX2_SPANS
    // Eight texels in one gather (an AVX2 instruction: see Bilinear() for
    // the reference).
    [[gnu::always_inline]] Int8 Texels(const Int8& at) const
    {
        if (indexed) return Texels<Int8>(at);
        Int8 words;
        Gather(texels, at, words);
        return words;
    }
    [[gnu::target("avx2")]] static void Gather(const uint32_t* texels, const Int8& at, Int8& words)
    {
        words = Int8(_mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), __m256i(at), 4));
    }
#endif

    // The channels (0 to 255) of the texel at each lane's (u, v), one
    // vector a channel: the nearest texel, or the four around it weighted
    // in 1/256 steps and rounded to the nearest (Bilinear).
    template <bool kLinear, class F>
    [[gnu::always_inline]] void Sample(const F& u, const F& v, F channels[4]) const
    {
        using I = IntOf<F>;
        const int32_t w = int32_t(width), h = int32_t(height);
        const F su = Scaled(u, width, repeatS), sv = Scaled(v, height, repeatT);
        // Sides are at most 4096 texels, so every index fits int32 and a
        // row's start is a product of numbers below 2^15.
        const I stride = Broadcast<I>(w);
        I words;
        if constexpr (!kLinear) {
            words = Texels(MultiplySmall(Wrap(FloorLanes(sv), h, repeatT), stride) + Wrap(FloorLanes(su), w, repeatS));
        } else {
            // Positions in 1/256 texel, rounded to the nearest: a coordinate a
            // hair short of a texel centre samples that texel alone.
            const I fx = FloorLanes((su - 0.5f) * 256.0f + 0.5f), fy = FloorLanes((sv - 0.5f) * 256.0f + 0.5f);
            const I bx = fx >> 8, by = fy >> 8;
            const I x0 = Wrap(bx, w, repeatS), x1 = Wrap(I(bx + 1), w, repeatS);
            const I row0 = MultiplySmall(Wrap(by, h, repeatT), stride);
            const I row1 = MultiplySmall(Wrap(I(by + 1), h, repeatT), stride);
            Bilinear(Texels(I(row0 + x0)), Texels(I(row0 + x1)), Texels(I(row1 + x0)), Texels(I(row1 + x1)),
                     I(fx & 0xFF), I(fy & 0xFF), words);
        }
        for (int j = 0; j < 4; ++j) channels[j] = ChannelOf(words, j);
    }
};

// The depth test on a step's lanes, chosen once for a run from the
// function's bits (GL numbers them less 1, equal 2, greater 4, from "never"
// on). "Not equal" and "always" pass a NaN depth, which no comparison does:
// they are "equal" and "never" turned round.
template <class M>
struct SDepthTest {
    M less{}, equal{}, greater{}, flip{};

    explicit SDepthTest(GLenum function)
    {
        uint32_t bits = function >= GL_NEVER && function <= GL_ALWAYS ? function - GL_NEVER : 0;
        const bool turned = bits == GL_NOTEQUAL - GL_NEVER || bits == GL_ALWAYS - GL_NEVER;
        if (turned) bits ^= 7;
        less = Broadcast<M>(bits & 1 ? -1 : 0);
        equal = Broadcast<M>(bits & 2 ? -1 : 0);
        greater = Broadcast<M>(bits & 4 ? -1 : 0);
        flip = Broadcast<M>(turned ? -1 : 0);
    }
    [[gnu::always_inline]] M Passes(const FloatOf<M>& z, const FloatOf<M>& stored) const
    {
        return (((z < stored) & less) | ((z == stored) & equal) | ((z > stored) & greater)) ^ flip;
    }
};

// The two blend factors of a run, chosen once as lane masks: each factor is
// one of its terms (one, the source's colour or alpha, one less the
// source's alpha, the destination's colour) or zero, picked by bit
// selection, so every fragment gets the very float the factor names.
template <class F>
struct SBlend {
    using M = IntOf<F>;
    struct SFactor {
        M one{}, sourceAlpha{}, oneLessSourceAlpha{}, sourceColour{}, destinationColour{};
        explicit SFactor(GLenum factor)
        {
            const auto mask = [factor](GLenum name) { return Broadcast<M>(factor == name ? -1 : 0); };
            one = mask(GL_ONE);
            sourceAlpha = mask(GL_SRC_ALPHA);
            oneLessSourceAlpha = mask(GL_ONE_MINUS_SRC_ALPHA);
            sourceColour = mask(GL_SRC_COLOR);
            destinationColour = mask(GL_DST_COLOR);
        }
        // The terms that are the same in every channel.
        [[gnu::always_inline]] M Alpha(const F& alpha, const F& oneLess) const
        {
            return (M(Broadcast<F>(1.0f)) & one) | (M(alpha) & sourceAlpha) | (M(oneLess) & oneLessSourceAlpha);
        }
        [[gnu::always_inline]] F Channel(const M& alpha, const F& source, const F& destination) const
        {
            return F(alpha | (M(source) & sourceColour) | (M(destination) & destinationColour));
        }
    };
    SFactor source, destination;
    bool colourTerms = false;   // a factor reads a channel's own colour

    SBlend(GLenum sourceFactor, GLenum destinationFactor) : source(sourceFactor), destination(destinationFactor)
    {
        for (GLenum f : {sourceFactor, destinationFactor}) colourTerms = colourTerms || f == GL_SRC_COLOR || f == GL_DST_COLOR;
    }
    // c: the fragments' colours, blended over d, the pixels' (one vector a channel).
    [[gnu::always_inline]] void Over(F c[4], const F d[4]) const
    {
        const F oneLess = 1.0f - c[3];
        const M s = source.Alpha(c[3], oneLess), t = destination.Alpha(c[3], oneLess);
        F blended[4];
        if (colourTerms) {
            for (int j = 0; j < 4; ++j)
                blended[j] = c[j] * source.Channel(s, c[j], d[j]) + d[j] * destination.Channel(t, c[j], d[j]);
        } else {
            for (int j = 0; j < 4; ++j) blended[j] = c[j] * F(s) + d[j] * F(t);
        }
        std::copy(blended, blended + 4, c);
    }
};

// One run of a triangle's fragments: count of them from buffer index i on,
// the interpolated values start[] at the first. Left unset until a run is
// given (a triangle keeps a batch of them, filled one by one).
struct SRun {
    size_t i;
    int64_t count;
    float start[kPlanes];
};

// Runs of fragments, F's lanes a step, the interpolated values stepping by
// dX[] from one fragment to the next. Compiled once for each combination of
// the stages that shape the loop, so it carries no tests for stages that are
// off: kPerspective divides by the interpolated 1/w (off when w is the same
// at every vertex, where the planes hold the attributes themselves);
// kLinear filters the texture. The flags that only pick between two values a
// step (one colour, the depth write, replace) are tested in the loop on
// copies it keeps in registers: the branch always goes the same way, and a
// copy of the loop for each would triple the code for no measurable gain.
// What the runs share (the texture, the tests, the fog's colour, the steps)
// is set up once for all of a triangle's rows.
template <class F, bool kDepth, bool kTexture, bool kFog, bool kBlend, bool kPerspective, bool kLinear>
[[gnu::always_inline]] inline void Quads(const SFragmentState& s, const SSpanExtra& extra, const SRun* runs,
                                         int runCount, const float dX[kPlanes])
{
    using I = IntOf<F>;
    constexpr int kLanes = SLanes<F>::kCount;
    SSampler sampler;
    if constexpr (kTexture) sampler = SSampler(*s.texture);
    const SDepthTest<I> depthTest(s.depthFunc);
    const bool flat = extra.flat, write = s.depthWrite, replace = s.replace;
    const SBlend<F> blend(s.blendSource, s.blendDestination);
    const F fog[3] = {Broadcast<F>(s.fogColour[0]), Broadcast<F>(s.fogColour[1]), Broadcast<F>(s.fogColour[2])};
    float* const depthBuffer = s.depth;
    uint32_t* const colourBuffer = s.colour;
    // The lanes' fragment numbers, exact in floats (runs are far shorter than 2^24).
    const I lane = Iota<I>();
    // The planes as vectors: read through the pointers, they would be read
    // again after every write of a pixel or a depth, which might be them.
    F by[kPlanes];
    for (int j = 0; j < kPlanes; ++j) by[j] = Broadcast<F>(dX[j]);
    for (int r = 0; r < runCount; ++r) {
        const SRun& run = runs[r];
        const int64_t count = run.count;
        // No depth buffer without the depth test: an offset from null is undefined.
        float* const depth = kDepth ? depthBuffer + run.i : nullptr;
        uint32_t* const colour = colourBuffer + run.i;
        F from[kPlanes];
        for (int j = 0; j < kPlanes; ++j) from[j] = Broadcast<F>(run.start[j]);
        F fn = ToFloat(lane);
        for (int64_t n = 0; n < count; n += kLanes, fn += float(kLanes)) {
            const int lanes = int(std::min<int64_t>(kLanes, count - n));
            I pass = lane < lanes;
            if constexpr (kDepth) {
                const F z = from[0] + fn * by[0], stored = LoadLanes<F>(depth + n, lanes);
                pass &= depthTest.Passes(z, stored);
                if (!Any(pass)) continue;
                if (write) StoreLanes(depth + n, F(pass ? z : stored), lanes);
            }
            const F w = kPerspective ? 1.0f / (from[1] + fn * by[1]) : Broadcast<F>(1.0f);
            // One vector a channel, a lane a fragment.
            F c[4];
            for (int j = 0; j < 4; ++j) c[j] = flat ? from[2 + j] : (from[2 + j] + fn * by[2 + j]) * w;
            if constexpr (kTexture) {
                const F u = (from[2 + kAttrU] + fn * by[2 + kAttrU]) * w;
                const F v = (from[2 + kAttrV] + fn * by[2 + kAttrV]) * w;
                F t[4];
                sampler.Sample<kLinear>(u, v, t);
                for (int j = 0; j < 4; ++j) c[j] = replace ? t[j] * (1.0f / 255.0f) : c[j] * (t[j] * (1.0f / 255.0f));
            }
            if constexpr (kFog) {
                F f = (from[2 + kAttrFog] + fn * by[2 + kAttrFog]) * w;
                f = Greater(F{}, Lesser(Broadcast<F>(1.0f), f));   // 0 to 1, NaN kept
                for (int j = 0; j < 3; ++j) c[j] = f * c[j] + (1.0f - f) * fog[j];
            }
            if constexpr (kBlend) {
                const I before = LoadLanes<I>(colour + n, lanes);
                F d[4];
                for (int j = 0; j < 4; ++j) d[j] = ChannelOf(before, j) * (1.0f / 255.0f);
                blend.Over(c, d);
                StoreLanes(colour + n, I(pass ? PackLanes(c) : before), lanes);
            } else if (lanes == kLanes && All(pass)) {
                // Nothing of the pixels is read: the step waits on no load of
                // the colour buffer, which a run seldom finds in the cache.
                StoreLanes(colour + n, PackLanes(c), kLanes);
            } else {
                StoreLanes(colour + n, I(pass ? PackLanes(c) : LoadLanes<I>(colour + n, lanes)), lanes);
            }
        }
    }
}

// The runs' filter chosen once, then their fragments F's lanes a step.
template <class F, bool kDepth, bool kTexture, bool kFog, bool kBlend, bool kPerspective>
[[gnu::always_inline]] inline void FilteredQuads(const SFragmentState& s, const SSpanExtra& extra, const SRun* runs,
                                                 int runCount, const float dX[kPlanes])
{
    if (kTexture && extra.linear)
        Quads<F, kDepth, kTexture, kFog, kBlend, kPerspective, kTexture>(s, extra, runs, runCount, dX);
    else Quads<F, kDepth, kTexture, kFog, kBlend, kPerspective, false>(s, extra, runs, runCount, dX);
}

using RunsFunction = void (*)(const SFragmentState&, const SSpanExtra&, const SRun*, int, const float*);

template <bool kDepth, bool kTexture, bool kFog, bool kBlend, bool kPerspective>
void Runs(const SFragmentState& s, const SSpanExtra& extra, const SRun* runs, int runCount, const float dX[kPlanes])
{
    FilteredQuads<Float4, kDepth, kTexture, kFog, kBlend, kPerspective>(s, extra, runs, runCount, dX);
}

#ifdef ZOV_GL_AVX2_SPANS
// The textured runs compiled a second time for processors with AVX2, taken
// where the processor has it: the same operations on eight lanes a step, in
// instructions of three operands that leave the registers they read and
// load their constants whole. Fused multiply-adds stay off (they round once
// where the others round twice), so every word written is the same. The
// texels are gathered eight at a time (an AVX2 instruction that only a
// function compiled for it may hold: the gather is inlined into this one
// whole, as everything it calls is).
template <bool kDepth, bool kTexture, bool kFog, bool kBlend, bool kPerspective>
[[gnu::target("avx2"), gnu::flatten]] void Avx2Runs(const SFragmentState& s, const SSpanExtra& extra,
                                                    const SRun* runs, int runCount, const float dX[kPlanes])
{
    FilteredQuads<Float8, kDepth, kTexture, kFog, kBlend, kPerspective>(s, extra, runs, runCount, dX);
}

bool ProcessorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

// One word for every fragment that passes: written without a branch so that
// the loop runs several fragments at a time.
template <class Passes>
void DepthFill(const SFragmentState& s, size_t i, int64_t count, float z0, float dz, uint32_t word, Passes passes)
{
    float* depth = s.depth + i;
    uint32_t* colour = s.colour + i;
    if (s.depthWrite) {
        for (int64_t n = 0; n < count; ++n) {
            const float z = z0 + float(n) * dz, stored = depth[n];
            const bool pass = passes(z, stored);
            depth[n] = pass ? z : stored;
            colour[n] = pass ? word : colour[n];
        }
    } else {
        for (int64_t n = 0; n < count; ++n) colour[n] = passes(z0 + float(n) * dz, depth[n]) ? word : colour[n];
    }
}

// Runs body with the depth test as a function object: the common tests
// compiled into its loop, the others through the switch.
template <class Body>
void WithDepthTest(const SFragmentState& s, Body&& body)
{
    switch (s.depthFunc) {
    case GL_LESS: return body([](float z, float d) { return z < d; });
    case GL_LEQUAL: return body([](float z, float d) { return z <= d; });
    default: return body([&s](float z, float d) { return DepthPasses(s.depthFunc, z, d); });
    }
}

// The span of one colour, untextured, unfogged and unblended.
template <bool kDepth>
void FillSpan(const SFragmentState& s, const SSpanExtra&, size_t i, int64_t count, const float start[kPlanes],
              const float dX[kPlanes])
{
    const uint32_t word = Pack(start + 2);
    if (!kDepth) return void(std::fill_n(s.colour + i, count, word));
    WithDepthTest(s, [&](auto passes) { DepthFill(s, i, count, start[0], dX[0], word, passes); });
}

using SpanFunction = void (*)(const SFragmentState&, const SSpanExtra&, size_t, int64_t, const float*, const float*);

// One run alone (a line's or a point's pixel, a row of a shortcut's triangle).
template <RunsFunction kRuns>
void Span(const SFragmentState& s, const SSpanExtra& extra, size_t i, int64_t count, const float start[kPlanes],
          const float dX[kPlanes])
{
    SRun run;
    run.i = i;
    run.count = count;
    std::copy(start, start + kPlanes, run.start);
    kRuns(s, extra, &run, 1, dX);
}

enum : int { kDepthBit = 1, kTextureBit = 2, kFogBit = 4, kBlendBit = 8, kPerspectiveBit = 16, kFlatBit = 32 };

// One colour alone, untextured, unfogged and unblended: FillSpan draws it
// a run at a time.
constexpr bool FillsOnly(int index)
{
    return (index & kFlatBit) && !(index & (kTextureBit | kFogBit | kBlendBit));
}

// The runs of a combination of stages; none where FillSpan draws.
template <int kIndex, bool kAvx2>
constexpr RunsFunction RunsAt()
{
    constexpr bool kDepth = kIndex & kDepthBit, kTexture = kIndex & kTextureBit;
    constexpr bool kFog = kIndex & kFogBit, kBlend = kIndex & kBlendBit, kPerspective = kIndex & kPerspectiveBit;
    if constexpr (FillsOnly(kIndex)) return nullptr;
#ifdef ZOV_GL_AVX2_SPANS
    else if constexpr (kAvx2 && kTexture) return Avx2Runs<kDepth, kTexture, kFog, kBlend, kPerspective>;
#endif
    else return Runs<kDepth, kTexture, kFog, kBlend, kPerspective>;
}

template <int kIndex, bool kAvx2>
constexpr SpanFunction SpanAt()
{
    constexpr bool kDepth = kIndex & kDepthBit;
    if constexpr (FillsOnly(kIndex)) return FillSpan<kDepth>;
    else return Span<RunsAt<kIndex, kAvx2>()>;
}

// How fragments of a combination of stages are drawn: a run at a time, and
// a triangle's runs together (null where a run at a time serves).
struct SSpanFunctions {
    SpanFunction span = nullptr;
    RunsFunction runs = nullptr;
};

template <bool kAvx2, size_t... kIndices>
constexpr std::array<SSpanFunctions, sizeof...(kIndices)> SpanTable(std::index_sequence<kIndices...>)
{
    return {SSpanFunctions{SpanAt<int(kIndices), kAvx2>(), RunsAt<int(kIndices), kAvx2>()}...};
}

constexpr auto kSpans = SpanTable<false>(std::make_index_sequence<64>());
#ifdef ZOV_GL_AVX2_SPANS
constexpr auto kAvx2Spans = SpanTable<true>(std::make_index_sequence<64>());
#endif

SSpanFunctions SpanFunctionsFor(const SFragmentState& s, bool perspective, bool flat)
{
#ifdef ZOV_GL_AVX2_SPANS
    static const bool avx2 = ProcessorHasAvx2();
    const auto& spans = avx2 ? kAvx2Spans : kSpans;
#else
    const auto& spans = kSpans;
#endif
    return spans[(s.depthTest ? kDepthBit : 0) | (s.texture ? kTextureBit : 0) | (s.fog ? kFogBit : 0) |
                 (s.blend ? kBlendBit : 0) | (perspective ? kPerspectiveBit : 0) | (flat ? kFlatBit : 0)];
}

SpanFunction SpanFor(const SFragmentState& s, bool perspective, bool flat)
{
    return SpanFunctionsFor(s, perspective, flat).span;
}

// The floor of a fixed-point texel coordinate; one that has run off (a
// fragment a hair outside its triangle, where 1/w nears 0) becomes 0.
int64_t Fixed(double x)
{
    constexpr double kLimit = double(int64_t(1) << 60);
    return std::fabs(x) < kLimit ? FloorInt64(x) : 0;
}

// A texel index: repeated (sizes of a power of two) or clamped.
int32_t WrapIndex(int64_t i, uint32_t size, bool repeat)
{
    return repeat ? int32_t(i & int64_t(size - 1)) : int32_t(std::clamp<int64_t>(i, 0, int64_t(size) - 1));
}

// Fragments of one colour blended over the pixels by their alpha (source
// alpha, one minus source alpha): the source's share worked out once.
template <bool kDepth>
void AlphaBlendSpan(const SFragmentState& s, const SSpanExtra&, size_t i, int64_t count, const float start[kPlanes],
                    const float dX[kPlanes])
{
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = std::clamp(start[2 + k], 0.0f, 1.0f);
    // Rounded to the nearest byte: the half is in the share.
    const Float4 share = Float4{c[0], c[1], c[2], c[3]} * (c[3] * 255.0f) + 0.5f;
    const float keep = 1.0f - c[3];
    const auto blend = [&](uint32_t& pixel) __attribute__((always_inline)) { pixel = Word(share + Channels(pixel) * keep); };
    uint32_t* const colour = s.colour + i;
    if (!kDepth) {
        for (int64_t n = 0; n < count; ++n) blend(colour[n]);
        return;
    }
    float* const depth = s.depth + i;
    const bool depthWrite = s.depthWrite;
    const float z0 = start[0], dz = dX[0];
    WithDepthTest(s, [&](auto passes) {
        for (int64_t n = 0; n < count; ++n) {
            const float z = z0 + float(n) * dz;
            if (!passes(z, depth[n])) continue;
            if (depthWrite) depth[n] = z;
            blend(colour[n]);
        }
    });
}

// What a span reads of a texture, copied out of it: the writes to the
// colour and depth buffers would otherwise oblige the compiler to read it
// again for every fragment.
template <bool kRepeat, bool kIndexed>
struct STexelReader {
    const uint32_t* texels;
    const uint8_t* indices;
    const uint32_t* palette;
    uint32_t width, height;
    bool repeatS, repeatT;

    explicit STexelReader(const SGLTexture& t)
        : texels(t.texels.data()), indices(t.indices.data()), palette(t.palette), width(t.width), height(t.height),
          repeatS(t.repeatS), repeatT(t.repeatT)
    {
    }
    // kRepeat: both ways repeated, sizes powers of two.
    int32_t S(int64_t i) const
    {
        if constexpr (kRepeat) return int32_t(i & int64_t(width - 1));
        else return WrapIndex(i, width, repeatS);
    }
    int32_t T(int64_t i) const
    {
        if constexpr (kRepeat) return int32_t(i & int64_t(height - 1));
        else return WrapIndex(i, height, repeatT);
    }
    uint32_t At(size_t i) const
    {
        if constexpr (kIndexed) return palette[indices[i]];
        else return texels[i];
    }
};

// Textured fragments of one colour, without fog or blending, their texel
// coordinates in 1/65536 texel. Without perspective they step in fixed
// point from where the triangle's set-up put them, with no division and no
// conversion per fragment; in perspective each is divided out of its planes
// (the set-up having checked that every one fits).
template <bool kDepth, bool kLinear, bool kRepeat, bool kIndexed, bool kPerspective>
void TexturedSpan(const SFragmentState& s, const SSpanExtra& extra, size_t i, int64_t count, const float start[kPlanes],
                  const float dX[kPlanes])
{
    if (!extra.fixed) return Span<Runs<kDepth, true, false, false, kPerspective>>(s, extra, i, count, start, dX);
    const STexelReader<kRepeat, kIndexed> t(*s.texture);
    const int64_t u = extra.u, du = extra.du, v = extra.v, dv = extra.dv;
    const double scaleU = double(t.width) * 65536.0, scaleV = double(t.height) * 65536.0;
    const double offset = kLinear ? 32767.5 : -0.5;   // less half a texel when filtered, plus a half to round
    Float4 tint;
    for (int k = 0; k < 4; ++k) tint[k] = std::clamp(start[2 + k], 0.0f, 1.0f);
    const bool replace = s.replace, depthWrite = s.depthWrite;
    uint32_t* const colour = s.colour + i;
    float* const depth = kDepth ? s.depth + i : nullptr;
    const float z0 = start[0], dz = dX[0];
    const auto shade = [&](int64_t n) __attribute__((always_inline)) {
        int64_t fu = u + du * n, fv = v + dv * n;
        if constexpr (kPerspective) {
            const float fn = float(n), w = 1.0f / (start[1] + fn * dX[1]);
            fu = Fixed(double((start[2 + kAttrU] + fn * dX[2 + kAttrU]) * w) * scaleU - offset);
            fv = Fixed(double((start[2 + kAttrV] + fn * dX[2 + kAttrV]) * w) * scaleV - offset);
        }
        if constexpr (kLinear) {
            // In 1/256 texel, rounded to the nearest.
            const int64_t gu = (fu + 128) >> 8, gv = (fv + 128) >> 8;
            const int64_t bx = gu >> 8, by = gv >> 8;
            const size_t x0 = size_t(t.S(bx)), x1 = size_t(t.S(bx + 1));
            const size_t row0 = size_t(t.T(by)) * t.width, row1 = size_t(t.T(by + 1)) * t.width;
            const float ax = float(gu & 0xFF), ay = float(gv & 0xFF);
            const Float4 sum = Channels(t.At(row0 + x0)) * ((256.0f - ax) * (256.0f - ay)) +
                               Channels(t.At(row0 + x1)) * (ax * (256.0f - ay)) +
                               Channels(t.At(row1 + x0)) * ((256.0f - ax) * ay) + Channels(t.At(row1 + x1)) * (ax * ay);
            // The filtered bytes, rounded as Filter() rounds them.
            const Float4 filtered = __builtin_convertvector(
                __builtin_convertvector((sum + 32768.0f) * (1.0f / 65536.0f), Int4), Float4);
            return replace ? Word(filtered) : Word(tint * filtered + 0.5f);
        } else {
            const uint32_t texel = t.At(size_t(t.T(fv >> 16)) * t.width + size_t(t.S(fu >> 16)));
            return replace ? texel : Word(tint * Channels(texel) + 0.5f);
        }
    };
    if (!kDepth) {
        for (int64_t n = 0; n < count; ++n) colour[n] = shade(n);
        return;
    }
    WithDepthTest(s, [&](auto passes) {
        for (int64_t n = 0; n < count; ++n) {
            const float z = z0 + float(n) * dz;
            if (!passes(z, depth[n])) continue;
            if (depthWrite) depth[n] = z;
            colour[n] = shade(n);
        }
    });
}

template <size_t... kIndices>
constexpr std::array<SpanFunction, sizeof...(kIndices)> TexturedSpanTable(std::index_sequence<kIndices...>)
{
    return {TexturedSpan<(kIndices & 8) != 0, (kIndices & 4) != 0, (kIndices & 2) != 0, (kIndices & 1) != 0,
                         (kIndices & 16) != 0>...};
}

// By perspective, depth test, filter, repeat and palette.
constexpr auto kTexturedSpans = TexturedSpanTable(std::make_index_sequence<32>());

bool PowerOfTwo(uint32_t n) { return (n & (n - 1)) == 0; }

// How one triangle is drawn: a shortcut a row at a time where the triangle
// allows one, else the general combination, its rows' runs together (or a
// row at a time for one colour alone).
SSpanFunctions TriangleSpanFor(const SFragmentState& s, bool perspective, bool oneColour, bool linear)
{
    if (oneColour && !s.fog) {
        if (s.texture && !s.blend && (!s.texture->repeatS || PowerOfTwo(s.texture->width)) &&
            (!s.texture->repeatT || PowerOfTwo(s.texture->height))) {
            const bool repeat = s.texture->repeatS && s.texture->repeatT, indexed = s.texture->indexed;
            const int k = (perspective ? 16 : 0) | (s.depthTest ? 8 : 0) | (linear ? 4 : 0) | (repeat ? 2 : 0) |
                          (indexed ? 1 : 0);
            return {kTexturedSpans[k]};
        }
        if (!s.texture && s.blend && s.blendSource == GL_SRC_ALPHA && s.blendDestination == GL_ONE_MINUS_SRC_ALPHA)
            return {s.depthTest ? AlphaBlendSpan<true> : AlphaBlendSpan<false>};
    }
    return SpanFunctionsFor(s, perspective, oneColour);
}

// The first pixel inside (or the last) of one edge on each row: the floor of
// (E - bias) / |step| for the row's edge value E, kept as a quotient and a
// remainder and moved down a row with additions only.
struct SEdgeWalk {
    int64_t quotient = 0, remainder = 0, divisor = 1, rowQuotient = 0, rowRemainder = 0;

    void Start(int64_t value, int64_t divisor_, int64_t rowStep)
    {
        divisor = divisor_;
        quotient = FloorDiv(value, divisor);
        remainder = value - quotient * divisor;
        rowQuotient = FloorDiv(rowStep, divisor);
        rowRemainder = rowStep - rowQuotient * divisor;
    }
    // Without a branch: whether the remainder carries is as likely as not.
    void NextRow()
    {
        quotient += rowQuotient;
        remainder += rowRemainder;
        const int64_t carry = remainder >= divisor ? 1 : 0;
        quotient += carry;
        remainder -= divisor & -carry;
    }
    // A walk that stays where it starts.
    static SEdgeWalk Unbounded(int64_t quotient) { return {quotient, 0, 1, 0, 0}; }
};
}  // namespace

void RasterTriangle(const SFragmentState& s, const SRasterVertex& a, const SRasterVertex& b0, const SRasterVertex& c0)
{
    const SRasterVertex* v[3] = {&a, &b0, &c0};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = FloorInt64(double(v[k]->x) * kSubPixels + 0.5);
        Y[k] = FloorInt64(double(v[k]->y) * kSubPixels + 0.5);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    // Bounding box in pixels, inside the clip box.
    const int64_t minX = std::max<int64_t>(FloorDiv(std::min({X[0], X[1], X[2]}), kSubPixels), s.x0);
    const int64_t maxX = std::min<int64_t>(FloorDiv(std::max({X[0], X[1], X[2]}), kSubPixels), s.x1 - 1);
    const int64_t minY = std::max<int64_t>(FloorDiv(std::min({Y[0], Y[1], Y[2]}), kSubPixels), s.y0);
    const int64_t maxY = std::min<int64_t>(FloorDiv(std::max({Y[0], Y[1], Y[2]}), kSubPixels), s.y1 - 1);
    if (minX > maxX || minY > maxY) return;

    // Edge k runs from vertex k to vertex k+1; inside is E >= bias, where the
    // bias keeps pixel centres exactly on an edge for top and left edges only.
    // An edge whose E grows to the right bounds the row on the left, one
    // whose E falls bounds it on the right; a horizontal one admits or
    // refuses whole rows.
    // A triangle has one or two edges of each bound and at most one
    // horizontal edge: the rows take two of each, the spare ones bounding
    // nothing (the row's first pixel and its last), and a horizontal edge
    // that admits every row where there is none, so that no row branches.
    SEdgeWalk lefts[2] = {SEdgeWalk::Unbounded(0), SEdgeWalk::Unbounded(0)};
    SEdgeWalk rights[2] = {SEdgeWalk::Unbounded(maxX - minX), SEdgeWalk::Unbounded(maxX - minX)};
    int leftCount = 0, rightCount = 0;
    int64_t flatE = 0, flatStep = 0, flatBias = 0;
    const int64_t px = minX * kSubPixels + kSubPixels / 2, py = minY * kSubPixels + kSubPixels / 2;
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        const int64_t dx = X[n] - X[k], dy = Y[n] - Y[k];
        const int64_t rowE = dx * (py - Y[k]) - dy * (px - X[k]);
        const int64_t stepX = -dy * kSubPixels, stepY = dx * kSubPixels;
        const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
        // Left: the first x with E + x * step >= bias is -floor((E - bias) / step).
        // Right: the last is floor((E - bias) / -step).
        if (stepX > 0) lefts[leftCount++].Start(rowE - bias, stepX, stepY);
        else if (stepX < 0) rights[rightCount++].Start(rowE - bias, -stepX, stepY);
        else flatE = rowE, flatStep = stepY, flatBias = bias;
    }
    // Attribute planes, from the positions as given: the grid is for
    // coverage only, and would shift a minified texture by whole texels.
    // Seen in perspective (w differs between the vertices) the planes carry
    // the attributes times 1/w; otherwise the attributes themselves. One
    // colour at every vertex stays that colour, undivided.
    const bool perspective = !(v[0]->invW == v[1]->invW && v[1]->invW == v[2]->invW);
    bool oneColour = true;
    for (int j = kAttrRed; j <= kAttrAlpha; ++j)
        oneColour = oneColour && v[0]->attr[j] == v[1]->attr[j] && v[1]->attr[j] == v[2]->attr[j];
    float value[3][kPlanes];
    for (int k = 0; k < 3; ++k) {
        value[k][0] = v[k]->z;
        value[k][1] = v[k]->invW;
        for (int j = 0; j < kAttrCount; ++j) {
            const bool divided = perspective && !(oneColour && j <= kAttrAlpha);
            value[k][2 + j] = divided ? v[k]->attr[j] * v[k]->invW : v[k]->attr[j];
        }
    }
    const float x0 = v[0]->x, y0 = v[0]->y;
    const float x10 = v[1]->x - x0, y10 = v[1]->y - y0;
    const float x20 = v[2]->x - x0, y20 = v[2]->y - y0;
    const float det = x10 * y20 - x20 * y10;
    // A sliver whose area vanishes in floats, though not on the grid, takes
    // its first vertex's values throughout.
    const bool sliver = !(std::fabs(det) > 0.0f);
    const float inverse = sliver ? 0.0f : 1.0f / det;
    // Only the planes some stage reads vary; the others keep the first
    // vertex's values (one colour: the colour itself).
    int varying[kPlanes];
    int varyingCount = 0;
    varying[varyingCount++] = 0;
    if (perspective) varying[varyingCount++] = 1;
    if (!oneColour)
        for (int j = kAttrRed; j <= kAttrAlpha; ++j) varying[varyingCount++] = 2 + j;
    if (s.texture) varying[varyingCount++] = 2 + kAttrU, varying[varyingCount++] = 2 + kAttrV;
    if (s.fog) varying[varyingCount++] = 2 + kAttrFog;
    float dX[kPlanes] = {}, dY[kPlanes] = {}, origin[kPlanes];
    std::copy(value[0], value[0] + kPlanes, origin);
    const float cx = float(minX) + 0.5f - x0, cy = float(minY) + 0.5f - y0;
    for (int n = 0; n < varyingCount; ++n) {
        const int j = varying[n];
        const float f10 = value[1][j] - value[0][j], f20 = value[2][j] - value[0][j];
        dX[j] = (f10 * y20 - f20 * y10) * inverse;
        dY[j] = (f20 * x10 - f10 * x20) * inverse;
        origin[j] = value[0][j] + dX[j] * cx + dY[j] * cy;
    }

    // Minified or magnified: texel area against pixel area.
    bool linear = false;
    if (s.texture) {
        const float du1 = v[1]->attr[kAttrU] - v[0]->attr[kAttrU], dv1 = v[1]->attr[kAttrV] - v[0]->attr[kAttrV];
        const float du2 = v[2]->attr[kAttrU] - v[0]->attr[kAttrU], dv2 = v[2]->attr[kAttrV] - v[0]->attr[kAttrV];
        const float texels = std::fabs(du1 * dv2 - du2 * dv1) * float(s.texture->width) * float(s.texture->height);
        linear = texels > std::fabs(det) ? s.texture->minLinear : s.texture->magLinear;
    }

    const SSpanFunctions span = TriangleSpanFor(s, perspective, oneColour, linear);
    // Texel coordinates in fixed point for the whole triangle, where they
    // stay within 2^40 over its box (an affine plane is largest at a
    // corner); in perspective, where the vertices' do (the fragments'
    // coordinates lie between them).
    SSpanExtra extra{linear, oneColour};
    int64_t fixedU = 0, fixedV = 0, fixedUY = 0, fixedVY = 0;
    if (s.texture && perspective) {
        constexpr float kLimit = float(int64_t(1) << 39);
        const float su = float(s.texture->width) * 65536.0f, sv = float(s.texture->height) * 65536.0f;
        extra.fixed = true;
        for (int k = 0; k < 3; ++k)
            extra.fixed = extra.fixed && std::fabs(v[k]->attr[kAttrU] * su) < kLimit &&
                          std::fabs(v[k]->attr[kAttrV] * sv) < kLimit;
    } else if (s.texture) {
        const double offset = linear ? 32768.0 : 0.0;
        const double su = double(s.texture->width) * 65536.0, sv = double(s.texture->height) * 65536.0;
        const double rows = double(maxY - minY), columns = double(maxX - minX);
        const auto fits = [&](int j, double scale, double off) {
            const double o = double(origin[j]) * scale - off, x = double(dX[j]) * scale * columns,
                         y = double(dY[j]) * scale * rows;
            constexpr double kLimit = double(int64_t(1) << 40);
            return std::fabs(o) < kLimit && std::fabs(o + x) < kLimit && std::fabs(o + y) < kLimit &&
                   std::fabs(o + x + y) < kLimit;
        };
        const int u = 2 + kAttrU, v = 2 + kAttrV;
        if (fits(u, su, offset) && fits(v, sv, offset)) {
            extra.fixed = true;
            fixedU = FloorInt64(double(origin[u]) * su - offset + 0.5);
            fixedV = FloorInt64(double(origin[v]) * sv - offset + 0.5);
            extra.du = FloorInt64(double(dX[u]) * su + 0.5);
            extra.dv = FloorInt64(double(dX[v]) * sv + 0.5);
            fixedUY = FloorInt64(double(dY[u]) * su + 0.5);
            fixedVY = FloorInt64(double(dY[v]) * sv + 0.5);
        }
    }
    const int64_t lastX = maxX - minX;
    // The rows' runs, drawn a batch at a time.
    constexpr int kBatch = 64;
    SRun runs[kBatch];
    int64_t runRows[kBatch], runLefts[kBatch];   // for the shortcuts' fixed-point texels
    int batched = 0;
    const auto draw = [&] {
        if (span.runs) return span.runs(s, extra, runs, batched, dX);
        for (int r = 0; r < batched; ++r) {
            if (extra.fixed && !perspective) {
                extra.u = fixedU + fixedUY * runRows[r] + extra.du * runLefts[r];
                extra.v = fixedV + fixedVY * runRows[r] + extra.dv * runLefts[r];
            }
            span.span(s, extra, runs[r].i, runs[r].count, runs[r].start, dX);
        }
    };
    for (int64_t y = minY; y <= maxY; ++y) {
        int64_t left = std::max({int64_t(0), -lefts[0].quotient, -lefts[1].quotient});
        int64_t right = std::min({lastX, rights[0].quotient, rights[1].quotient});
        if (flatE < flatBias) right = -1;
        flatE += flatStep;
        for (SEdgeWalk* walk : {&lefts[0], &lefts[1], &rights[0], &rights[1]}) walk->NextRow();
        if (left <= right) {
            const float fy = float(y - minY), fx = float(left);
            SRun& run = runs[batched];
            std::copy(origin, origin + kPlanes, run.start);
            for (int n = 0; n < varyingCount; ++n) {
                const int j = varying[n];
                run.start[j] = origin[j] + dY[j] * fy + dX[j] * fx;
            }
            run.i = size_t(y) * s.width + size_t(minX + left);
            run.count = right - left + 1;
            runRows[batched] = y - minY;
            runLefts[batched] = left;
            if (++batched == kBatch) draw(), batched = 0;
        }
    }
    if (batched > 0) draw();
}

void RasterLine(const SFragmentState& s, const SRasterVertex& a, const SRasterVertex& b)
{
    const SpanFunction span = SpanFor(s, true, false);
    const SSpanExtra extra{s.texture && s.texture->magLinear};
    constexpr float kNoStep[kPlanes] = {};
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::max(std::fabs(dx), std::fabs(dy));
    // Clipped end points lie in the view volume, so the count stays small.
    const int64_t steps = std::llround(std::min(length, 65536.0f));
    if (steps <= 0) return;
    for (int64_t n = 0; n < steps; ++n) {
        const float t = float(n) / float(steps);   // the first pixel in, the last one out
        const int64_t x = int64_t(std::floor(a.x + t * dx)), y = int64_t(std::floor(a.y + t * dy));
        if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1) continue;
        float interp[kPlanes] = {a.z + t * (b.z - a.z), a.invW + t * (b.invW - a.invW)};
        for (int k = 0; k < kAttrCount; ++k)
            interp[2 + k] = a.attr[k] * a.invW + t * (b.attr[k] * b.invW - a.attr[k] * a.invW);
        span(s, extra, size_t(y) * s.width + size_t(x), 1, interp, kNoStep);
    }
}

void RasterPoint(const SFragmentState& s, const SRasterVertex& vertex, float side)
{
    const int64_t n = std::max<int64_t>(1, std::llround(std::min(side, 4096.0f)));
    const int64_t left = int64_t(std::floor(vertex.x - float(n) * 0.5f + 0.5f));
    const int64_t top = int64_t(std::floor(vertex.y - float(n) * 0.5f + 0.5f));
    const SpanFunction span = SpanFor(s, true, false);
    const SSpanExtra extra{s.texture && s.texture->magLinear};
    constexpr float kNoStep[kPlanes] = {};
    float values[kPlanes] = {vertex.z, 1.0f};
    std::copy(vertex.attr, vertex.attr + kAttrCount, values + 2);
    const int64_t x0 = std::max<int64_t>(left, s.x0), x1 = std::min<int64_t>(left + n, s.x1);
    for (int64_t y = std::max<int64_t>(top, s.y0); y < std::min<int64_t>(top + n, s.y1) && x0 < x1; ++y) {
        float interp[kPlanes];
        std::copy(values, values + kPlanes, interp);
        span(s, extra, size_t(y) * s.width + size_t(x0), x1 - x0, interp, kNoStep);
    }
}
