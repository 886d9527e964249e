#include "particles/script/ParticleModelSTD.h"

#include "particles/script/ParticleSystemScript.h"

void CParticleModelSTD::RunOps(const CParticleOpList& list, uint32_t particle, uint32_t base)
{
    // The list's size and data are read afresh for every record.
    for (const SParticleOp* cursor = list.data(); cursor != list.data() + list.size(); ++cursor) {
        const uint32_t code = cursor->code;
        if (code == 0 || code > kOpLast) continue;
        (this->*mKernelTable[code])(&cursor, particle, base);
    }
}

void CParticleModelSTD::RunOpsOver(const CParticleOpList& list, const uint32_t* particles, uint32_t n)
{
    const uint32_t vars = mulStorageVars;
    // Slots one after another, as a block of live particles mostly is:
    // their records then lie a fixed step apart.
    bool consecutive = true;
    for (uint32_t k = 1; k < n && consecutive; ++k) consecutive = particles[k] == particles[0] + k;
    for (const SParticleOp& op : list) {
        if (op.code == 0 || op.code > kOpLast || RunArithmeticOver(op, particles, n, consecutive)) continue;
        if (op.code == kOpRotate && RunRotateOver(op, particles, n)) continue;
        const Kernel kernel = mKernelTable[op.code];
        const SParticleOp* cursor = &op;
        for (uint32_t k = 0; k < n; ++k) (this->*kernel)(&cursor, particles[k], particles[k] * vars);
    }
}

void CParticleModelSTD::BindParentOps(CParticleOpList& list)
{
    const CParticleModelScript* own = GetScript();
    const CParticleModelScript* parent = mpParent ? mpParent->GetScript() : nullptr;
    for (SParticleOp& op : list) {
        if (op.code != kOpInherit) continue;
        op.operand = -1;
        if (!mpParent || !own || !parent) continue;
        const bool single = (op.flags & kOpDestSingle) != 0;
        const std::vector<std::string>& names = single ? own->mSingleNames : own->mParticleVarNames;
        if (op.destination >= names.size()) continue;
        const std::string& name = names[op.destination];
        op.operand = single ? parent->FindSingle(name) : parent->FindParticleVariable(name);
    }
}

void CParticleModelSTD::BindGlobalOps(CParticleOpList& list)
{
    const CParticleModelScript* own = GetScript();
    const CParticleModelScript* globals =
        mpSystem && mpSystem->mpGlobals ? mpSystem->mpGlobals->mpModel : nullptr;
    for (SParticleOp& op : list) {
        if (op.code != kOpGlobal) continue;
        op.operand = -1;
        if (!own || !globals || op.destination >= own->mSingleNames.size()) continue;
        op.operand = globals->FindSingle(own->mSingleNames[op.destination]);
    }
}
