#pragma once
// The platform particle models. CParticleModelSTD runs every operation of a
// list through a table of kernels indexed by operation code and binds the
// operands of "inherit" and "global" records by name to the parent model and
// the globals model. CParticleModelPS2 runs no operation at all: its
// particles keep the zeroes they are cleared to and its singles their start
// values.
#include <cstdint>

#include "particles/script/ParticleModel.h"

class CParticleModelSTD : public CParticleModel {
public:
    static constexpr uint32_t kClassID = 16168;

    using Kernel = void (CParticleModelSTD::*)(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CParticleModel::IsKindOf(classID);
    }

    void RunOps(const CParticleOpList& list, uint32_t particle, uint32_t base) override;
    // The arithmetic operations run as one loop over all the particles and
    // the turns four particles at a time; the others through their kernel,
    // particle by particle.
    void RunOpsOver(const CParticleOpList& list, const uint32_t* particles, uint32_t n) override;
    void BindParentOps(CParticleOpList& list) override;
    void BindGlobalOps(CParticleOpList& list) override;

    // Indexed by operation code; entry 0 is empty.
    static const Kernel mKernelTable[kOpLast + 1];

    // The kernels. Each reads its record through the cursor; an index
    // beyond the model's storage, singles or constants makes it do nothing.
    void OpSet(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpAdd(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpSub(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpMul(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpDiv(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpRotate(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpVariation(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpNormal(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpCone(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpInherit(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpGlobal(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpTime(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpEmitPos(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpEmitNorm(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpMin(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpMax(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);
    void OpInteger(const SParticleOp* const* cursor, uint32_t particle, uint32_t base);

private:
    SParticleVector* Destination(const SParticleOp& op, uint32_t base);
    const SParticleVector* Operand(const SParticleOp& op, uint32_t base);
    template <class F>
    void ComponentWise(const SParticleOp* const* cursor, uint32_t base, F f);
    // One arithmetic operation over the particles given, as ComponentWise
    // does it for each; false for an operation it does not run. With
    // consecutive, the slots are particles[0], particles[0] + 1 and so on.
    bool RunArithmeticOver(const SParticleOp& op, const uint32_t* particles, uint32_t n, bool consecutive);
    // The same over the n slots slot(0) ... slot(n - 1).
    template <class F, class Slot>
    void ComponentWiseOver(const SParticleOp& op, Slot slot, uint32_t n, F f);
    // OpRotate over the particles given, four at a time; false for a
    // destination it does not run (a single).
    bool RunRotateOver(const SParticleOp& op, const uint32_t* particles, uint32_t n);
};

class CParticleModelPS2 : public CParticleModel {
public:
    static constexpr uint32_t kClassID = 16167;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CParticleModel::IsKindOf(classID);
    }

    void BeginOps(const CParticleOpList&) override {}
    void EndOps(const CParticleOpList&) override {}
    void RunOps(const CParticleOpList&, uint32_t, uint32_t) override {}
};
