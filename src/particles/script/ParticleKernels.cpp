// The operation kernels of the standard particle model: the whole
// arithmetic of the particle language, one member operation per code.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/FastMathInline.h"
#include "particles/script/ParticleLanes.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleSystemScript.h"
#include "platform/vu0/Vu0Random.h"

namespace {
// The value through a 32-bit integer, truncated toward zero, and back: a
// value between -1 and 0 comes back as +0, a value beyond the integer's
// range as its nearest end, and a value that is no number as 0 (the cast
// itself would be undefined for those last two).
inline float ThroughInt32(float s)
{
    if (s != s) return 0.0f;
    if (s >= 2147483648.0f) return 2147483648.0f;  // INT32_MAX, rounded to float
    if (s <= -2147483648.0f) return -2147483648.0f;
    return float(int32_t(s));
}
}  // namespace

const CParticleModelSTD::Kernel CParticleModelSTD::mKernelTable[kOpLast + 1] = {
    nullptr,
    &CParticleModelSTD::OpSet,
    &CParticleModelSTD::OpAdd,
    &CParticleModelSTD::OpSub,
    &CParticleModelSTD::OpMul,
    &CParticleModelSTD::OpDiv,
    &CParticleModelSTD::OpRotate,
    &CParticleModelSTD::OpVariation,
    &CParticleModelSTD::OpNormal,
    &CParticleModelSTD::OpCone,
    &CParticleModelSTD::OpInherit,
    &CParticleModelSTD::OpGlobal,
    &CParticleModelSTD::OpTime,
    &CParticleModelSTD::OpEmitPos,
    &CParticleModelSTD::OpEmitNorm,
    &CParticleModelSTD::OpMin,
    &CParticleModelSTD::OpMax,
    &CParticleModelSTD::OpInteger,
};

inline SParticleVector* CParticleModelSTD::Destination(const SParticleOp& op, uint32_t base)
{
    if (op.flags & kOpDestSingle) return op.destination < mSingles.size() ? &mSingles[op.destination] : nullptr;
    return op.destination < mulStorageVars ? &mParticleData[size_t(base) + op.destination] : nullptr;
}

inline const SParticleVector* CParticleModelSTD::Operand(const SParticleOp& op, uint32_t base)
{
    if (op.operand < 0) return nullptr;
    const auto index = static_cast<uint32_t>(op.operand);
    if (op.flags & kOpOperandConstant) {
        const CParticleModelScript* script = GetScript();
        return script && index < script->mConstants.size() ? &script->mConstants[index] : nullptr;
    }
    if (op.flags & kOpOperandSingle) return index < mSingles.size() ? &mSingles[index] : nullptr;
    return index < mulStorageVars ? &mParticleData[size_t(base) + index] : nullptr;
}

template <class F>
inline void CParticleModelSTD::ComponentWise(const SParticleOp* const* cursor, uint32_t base, F f)
{
    const SParticleOp& op = **cursor;
    const SParticleVector* s = Operand(op, base);
    SParticleVector* d = Destination(op, base);
    if (!s || !d) return;
    const uint32_t mask = op.flags & kOpMaskAll;
    if (mask == kOpMaskAll) {
        const SParticleVector in = *s;  // the operand may be the destination
        for (int i = 0; i < 4; ++i) d->v[i] = f(d->v[i], in.v[i]);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) d->v[i] = f(d->v[i], s->v[i]);
}

template <class F, class Slot>
inline void CParticleModelSTD::ComponentWiseOver(const SParticleOp& op, Slot slot, uint32_t n, F f)
{
    const uint32_t vars = mulStorageVars;
    if (op.operand < 0 || (op.flags & kOpDestSingle) || op.destination >= vars) return;
    const uint32_t mask = op.flags & kOpMaskAll;
    SParticleVector* const data = mParticleData.data();
    const uint32_t destination = op.destination;
    // Whether the operation has a form over four lanes at once. A lane the
    // mask leaves out keeps the destination's bits, so that the result is
    // the one of the component-by-component kernels.
    constexpr bool kLanes = requires(F g, ParticleLanes a) { g(a, a); };
    if (op.flags & (kOpOperandConstant | kOpOperandSingle)) {
        // The same operand for every particle, and no particle writes it.
        const SParticleVector* s = Operand(op, 0);
        if (!s) return;
        const SParticleVector in = *s;
        if constexpr (kLanes) {
            const ParticleLanes operand = LoadLanes(in);
            if (mask == kOpMaskAll) {
                for (uint32_t k = 0; k < n; ++k) {
                    SParticleVector& d = data[slot(k) * vars + destination];
                    StoreLanes(d, f(LoadLanes(d), operand));
                }
            } else {
                const ParticleLaneMask take = MaskLanes(mask);
                for (uint32_t k = 0; k < n; ++k) {
                    SParticleVector& d = data[slot(k) * vars + destination];
                    const ParticleLanes was = LoadLanes(d);
                    StoreLanes(d, take ? f(was, operand) : was);
                }
            }
        } else if (mask == kOpMaskAll) {
            for (uint32_t k = 0; k < n; ++k) {
                SParticleVector& d = data[slot(k) * vars + destination];
                for (int i = 0; i < 4; ++i) d.v[i] = f(d.v[i], in.v[i]);
            }
        } else {
            for (uint32_t k = 0; k < n; ++k) {
                SParticleVector& d = data[slot(k) * vars + destination];
                for (int i = 0; i < 4; ++i)
                    if (mask & (1u << i)) d.v[i] = f(d.v[i], in.v[i]);
            }
        }
        return;
    }
    const auto operand = static_cast<uint32_t>(op.operand);
    if (operand >= vars) return;
    if constexpr (kLanes) {
        // The operand is read before the destination is written: it may be
        // the destination.
        if (mask == kOpMaskAll) {
            for (uint32_t k = 0; k < n; ++k) {
                SParticleVector* const record = data + slot(k) * vars;
                StoreLanes(record[destination], f(LoadLanes(record[destination]), LoadLanes(record[operand])));
            }
        } else {
            const ParticleLaneMask take = MaskLanes(mask);
            for (uint32_t k = 0; k < n; ++k) {
                SParticleVector* const record = data + slot(k) * vars;
                const ParticleLanes in = LoadLanes(record[operand]);
                const ParticleLanes was = LoadLanes(record[destination]);
                StoreLanes(record[destination], take ? f(was, in) : was);
            }
        }
    } else if (mask == kOpMaskAll) {
        for (uint32_t k = 0; k < n; ++k) {
            SParticleVector* const record = data + slot(k) * vars;
            const SParticleVector in = record[operand];  // the operand may be the destination
            SParticleVector& d = record[destination];
            for (int i = 0; i < 4; ++i) d.v[i] = f(d.v[i], in.v[i]);
        }
    } else {
        for (uint32_t k = 0; k < n; ++k) {
            SParticleVector* const record = data + slot(k) * vars;
            SParticleVector& d = record[destination];
            const SParticleVector in = record[operand];  // the operand may be the destination
            for (int i = 0; i < 4; ++i)
                if (mask & (1u << i)) d.v[i] = f(d.v[i], in.v[i]);
        }
    }
}

bool CParticleModelSTD::RunArithmeticOver(const SParticleOp& op, const uint32_t* particles, uint32_t n, bool consecutive)
{
    const auto over = [&](auto f) {
        if (consecutive && n != 0) {
            // In size_t, so that the records' addresses step evenly.
            const size_t first = particles[0];
            ComponentWiseOver(op, [first](uint32_t k) { return first + k; }, n, f);
        } else {
            ComponentWiseOver(op, [particles](uint32_t k) { return size_t(particles[k]); }, n, f);
        }
    };
    using L = ParticleLanes;
    switch (op.code) {
    case kOpSet: over([](L, L s) { return s; }); return true;
    case kOpAdd: over([](L d, L s) { return d + s; }); return true;
    case kOpSub: over([](L d, L s) { return d - s; }); return true;
    case kOpMul: over([](L d, L s) { return d * s; }); return true;
    case kOpDiv: over([](L d, L s) { return d / s; }); return true;
    case kOpMin: over([](L d, L s) { return d < s ? d : s; }); return true;
    case kOpMax: over([](L d, L s) { return d <= s ? s : d; }); return true;
    case kOpInteger: over([](float, float s) { return ThroughInt32(s); }); return true;
    case kOpTime: {
        const float t = mfFrameTime;
        over([t](L, L s) { return s * t; });
        return true;
    }
    default: return false;
    }
}

void CParticleModelSTD::OpSet(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float, float s) { return s; });
}

void CParticleModelSTD::OpAdd(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float d, float s) { return d + s; });
}

void CParticleModelSTD::OpSub(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float d, float s) { return d - s; });
}

void CParticleModelSTD::OpMul(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float d, float s) { return d * s; });
}

void CParticleModelSTD::OpDiv(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    // A zero divisor is not guarded: the renderer drops vertices that are
    // not finite.
    ComponentWise(c, base, [](float d, float s) { return d / s; });
}

void CParticleModelSTD::OpMin(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float d, float s) { return d < s ? d : s; });
}

void CParticleModelSTD::OpMax(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float d, float s) { return d <= s ? s : d; });
}

void CParticleModelSTD::OpInteger(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    ComponentWise(c, base, [](float, float s) { return ThroughInt32(s); });
}

void CParticleModelSTD::OpTime(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const float t = mfFrameTime;
    ComponentWise(c, base, [t](float, float s) { return s * t; });
}

namespace {
// The rotations of one axis; both other components change at once.
inline void RotateX(float* v, float a)
{
    const float c = fastmath::Cos(a), s = fastmath::Sin(a);
    const float y = c * v[1] + s * v[2], z = -s * v[1] + c * v[2];
    v[1] = y;
    v[2] = z;
}
inline void RotateY(float* v, float a)
{
    const float c = fastmath::Cos(a), s = fastmath::Sin(a);
    const float x = c * v[0] - s * v[2], z = s * v[0] + c * v[2];
    v[0] = x;
    v[2] = z;
}
inline void RotateZ(float* v, float a)
{
    const float c = fastmath::Cos(a), s = fastmath::Sin(a);
    const float x = c * v[0] + s * v[1], y = -s * v[0] + c * v[1];
    v[0] = x;
    v[1] = y;
}
}  // namespace

bool CParticleModelSTD::RunRotateOver(const SParticleOp& op, const uint32_t* particles, uint32_t n)
{
    // OpRotate over four particles at a time, the turns' cosines and sines
    // in lanes; a destination or operand it would not find leaves nothing
    // to do, as there.
    const uint32_t vars = mulStorageVars;
    if (op.flags & kOpDestSingle) return false;
    if (op.operand < 0 || op.destination >= vars) return true;
    const SParticleVector* shared = nullptr;
    const auto operand = static_cast<uint32_t>(op.operand);
    if (op.flags & (kOpOperandConstant | kOpOperandSingle)) {
        shared = Operand(op, 0);
        if (!shared) return true;
    } else if (operand >= vars) {
        return true;
    }
    SParticleVector* const data = mParticleData.data();
    using fastmath::Lanes;
    for (uint32_t first = 0; first < n; first += 4) {
        const uint32_t inGroup = std::min(n - first, 4u);
        Lanes turn[3] = {}, v[3] = {};
        SParticleVector* d[4] = {};
        for (uint32_t lane = 0; lane < inGroup; ++lane) {
            SParticleVector* const record = data + size_t(particles[first + lane]) * vars;
            // The angles are read before the destination is written: the
            // operand may be the destination.
            const SParticleVector& angles = shared ? *shared : record[operand];
            d[lane] = &record[op.destination];
            for (int axis = 0; axis < 3; ++axis) {
                turn[axis][lane] = angles.v[axis];
                v[axis][lane] = d[lane]->v[axis];
            }
        }
        if (op.flags & 1) {
            const Lanes c = fastmath::CosLanes(turn[0]), s = fastmath::SinLanes(turn[0]);
            const Lanes y = c * v[1] + s * v[2], z = -s * v[1] + c * v[2];
            v[1] = y;
            v[2] = z;
        }
        if (op.flags & 2) {
            const Lanes c = fastmath::CosLanes(turn[1]), s = fastmath::SinLanes(turn[1]);
            const Lanes x = c * v[0] - s * v[2], z = s * v[0] + c * v[2];
            v[0] = x;
            v[2] = z;
        }
        if (op.flags & 4) {
            const Lanes c = fastmath::CosLanes(turn[2]), s = fastmath::SinLanes(turn[2]);
            const Lanes x = c * v[0] + s * v[1], y = -s * v[0] + c * v[1];
            v[0] = x;
            v[1] = y;
        }
        for (uint32_t lane = 0; lane < inGroup; ++lane)
            for (int axis = 0; axis < 3; ++axis) d[lane]->v[axis] = v[axis][lane];
    }
    return true;
}

void CParticleModelSTD::OpRotate(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const SParticleOp& op = **c;
    const SParticleVector* s = Operand(op, base);
    SParticleVector* d = Destination(op, base);
    if (!s || !d) return;
    const SParticleVector angles = *s;
    const uint32_t mask = op.flags;
    if (mask & 1) RotateX(d->v, angles.v[0]);
    if (mask & 2) RotateY(d->v, angles.v[1]);
    if (mask & 4) RotateZ(d->v, angles.v[2]);
}

void CParticleModelSTD::OpVariation(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const SParticleOp& op = **c;
    const uint32_t mask = op.flags & kOpMaskAll;
    if (mask == 0) return;
    float r[4];
    for (float& x : r) x = Vu0NextRandom();
    const SParticleVector* s = Operand(op, base);
    SParticleVector* d = Destination(op, base);
    if (!s || !d) return;
    const SParticleVector in = *s;
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) d->v[i] = (2.0f * r[i] - 3.0f) * in.v[i];
}

void CParticleModelSTD::OpNormal(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const SParticleOp& op = **c;
    SParticleVector* d = Destination(op, base);
    if (!d) return;
    for (int i = 0; i < 3; ++i) d->v[i] = 2.0f * DrawUnit() - 1.0f;
    const float scale = 1.0f / std::sqrt(d->v[0] * d->v[0] + d->v[1] * d->v[1] + d->v[2] * d->v[2]);
    for (int i = 0; i < 3; ++i) d->v[i] *= scale;
    ComponentWise(c, base, [](float dv, float s) { return dv * s; });
}

void CParticleModelSTD::OpCone(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const SParticleOp& op = **c;
    const SParticleVector* s = Operand(op, base);
    SParticleVector* d = Destination(op, base);
    if (!s || !d) return;
    const float length = s->v[0];
    d->v[0] = length;
    d->v[1] = d->v[2] = d->v[3] = 0.0f;
    // Read after the write: an operand that is the destination has angle 0.
    const float half = s->v[3];
    const float a = 2.0f * DrawUnit() * half - half;
    RotateY(d->v, a);
    const float b = 3.1415927f * DrawUnit();
    RotateX(d->v, b);
}

void CParticleModelSTD::OpEmitPos(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const SParticleOp& op = **c;
    SParticleVector* d = Destination(op, base);
    if (!d) return;
    const float v[4] = {mvEmitterPos[0], mvEmitterPos[1], mvEmitterPos[2], 1.0f};
    for (int i = 0; i < 4; ++i)
        if (op.flags & (1u << i)) d->v[i] = v[i];
}

void CParticleModelSTD::OpEmitNorm(const SParticleOp* const* c, uint32_t, uint32_t base)
{
    const SParticleOp& op = **c;
    SParticleVector* d = Destination(op, base);
    if (!d) return;
    const float v[4] = {mvEmitterNormal[0], mvEmitterNormal[1], mvEmitterNormal[2], 1.0f};
    for (int i = 0; i < 4; ++i)
        if (op.flags & (1u << i)) d->v[i] = v[i];
}

void CParticleModelSTD::OpInherit(const SParticleOp* const* c, uint32_t particle, uint32_t base)
{
    const SParticleOp& op = **c;
    if (!mpParent || op.operand < 0) return;
    const auto operand = static_cast<uint32_t>(op.operand);
    const SParticleVector* s = nullptr;
    SParticleVector* d = nullptr;
    if (op.flags & kOpDestSingle) {
        std::vector<SParticleVector>& parentSingles = mpParent->GetSingles();
        if (operand >= parentSingles.size() || op.destination >= mSingles.size()) return;
        s = &parentSingles[operand];
        d = &mSingles[op.destination];
    } else {
        // The parent particle and the operand must lie within the parent's
        // storage (the records may have been bound for another parent).
        if (particle >= mParentIndex.size() || op.destination >= mulStorageVars) return;
        const uint32_t p = mParentIndex[particle];
        const uint32_t vars = mpParent->GetStorageVars();
        if (p >= mpParent->GetStorageCount() || operand >= vars) return;
        s = &mpParent->GetParticleData()[size_t(p) * vars + operand];
        d = &mParticleData[size_t(base) + op.destination];
    }
    for (int i = 0; i < 4; ++i)
        if (op.flags & (1u << i)) d->v[i] = s->v[i];
}

void CParticleModelSTD::OpGlobal(const SParticleOp* const* c, uint32_t, uint32_t)
{
    const SParticleOp& op = **c;
    const CParticleSystemScript* globals = mpSystem ? mpSystem->mpGlobals : nullptr;
    if (!globals || !globals->mpGlobalsModel || op.operand < 0) return;
    std::vector<SParticleVector>& from = globals->mpGlobalsModel->GetSingles();
    const auto operand = static_cast<uint32_t>(op.operand);
    if (operand >= from.size() || op.destination >= mSingles.size()) return;
    const SParticleVector s = from[operand];
    SParticleVector& d = mSingles[op.destination];
    for (int i = 0; i < 4; ++i)
        if (op.flags & (1u << i)) d.v[i] = s.v[i];
}
