#include <cmath>
#include <cstring>

#include "ParticleScriptFixture.h"

namespace {

using V4 = std::array<float, 4>;

// A model of one particle whose script has the particle variables d (0) and
// p (1) and the singles s (0) and t (1); records are run on it directly.
class ParticleKernels : public ParticleScripts {
protected:
    void SetUp() override
    {
        ParticleScripts::SetUp();
        LoadPack({{"k.pm", "single s = 0\nsingle t = 0\nupdate:\nd = p\n"},
                  {"k.ps", "model k.pm\ncount 1\n"},
                  {"k70.ps", "model k.pm\ncount 70\n"},
                  {"par.pm", "single ps = (7 8 9 10)\ninit:\nq = 1\npos = 2\n"},
                  {"par.ps", "model par.pm\ncount 2\nchild k.ps\n"},
                  {"g.pm", "single zero = 0\nsingle wind = (1 2 3 4)\n"},
                  {"g.ps", "model g.pm\n"},
                  {"withg.ps", "model k.pm\ncount 1\nglobal g.ps\n"}});
        model = Load("k.ps");
    }

    CParticleModelSTD* Load(const std::string& system)
    {
        auto* m = dynamic_cast<CParticleModelSTD*>(MakeModel(Get<CParticleSystemScript>(system)));
        if (m) m->CreateParticles(1);
        return m;
    }

    // The vector a record addresses on the model.
    static SParticleVector& Var(CParticleModel* m, uint32_t i) { return m->GetParticleData()[i]; }
    static SParticleVector& Single(CParticleModel* m, uint32_t i) { return m->GetSingles()[i]; }
    static void Put(SParticleVector& v, const V4& x) { std::copy(x.begin(), x.end(), v.v); }
    static V4 Get4(const SParticleVector& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }

    void Run(CParticleModelSTD* m, const SParticleOp& op, uint32_t particle = 0)
    {
        const SParticleOp* cursor = &op;
        (m->*CParticleModelSTD::mKernelTable[op.code])(&cursor, particle, particle * m->GetStorageVars());
    }

    CParticleModelSTD* model = nullptr;
};

void ExpectVector(const V4& actual, const V4& expected, const std::string& what)
{
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[size_t(i)], expected[size_t(i)], 1e-5f) << what << " [" << i << "]";
}

TEST_F(ParticleKernels, ComponentWiseKernelsForEveryMaskAndOperandKind)
{
    ASSERT_NE(model, nullptr);
    const V4 d0 = {1, -2, 3, 4.5f};
    const V4 s = {2.7f, 2, -2.7f, 4.5f};
    const struct {
        const char* name;
        uint32_t code;
        V4 full;  // the result with the full mask
    } kernels[] = {
        {"set", kOpSet, {2.7f, 2, -2.7f, 4.5f}},
        {"add", kOpAdd, {3.7f, 0, 0.3f, 9}},
        {"sub", kOpSub, {-1.7f, -4, 5.7f, 0}},
        {"mul", kOpMul, {2.7f, -4, -8.1f, 20.25f}},
        {"div", kOpDiv, {0.37037037f, -1, -1.1111112f, 1}},
        {"min", kOpMin, {1, -2, -2.7f, 4.5f}},
        {"max", kOpMax, {2.7f, 2, 3, 4.5f}},
        {"integer", kOpInteger, {2, 2, -2, 4}},
        {"time", kOpTime, {1.35f, 1, -1.35f, 2.25f}},
    };
    model->GetScript()->mConstants.push_back(SParticleVector());
    const uint32_t constant = uint32_t(model->GetScript()->mConstants.size() - 1);
    model->SetFrameTime(0.5f);
    const struct {
        const char* name;
        uint32_t flag;
        int32_t index;
    } operands[] = {{"constant", kOpOperandConstant, int32_t(constant)}, {"single", kOpOperandSingle, 1}, {"variable", 0, 1}};
    for (const auto& k : kernels) {
        for (const auto& o : operands) {
            for (uint32_t mask : {15u, 2u, 0u}) {
                for (bool singleDest : {false, true}) {
                    const std::string what = std::string(k.name) + " " + o.name + " mask " + std::to_string(mask) +
                                             (singleDest ? " into a single" : "");
                    Put(model->GetScript()->mConstants[constant], s);
                    Put(Single(model, 1), s);
                    Put(Var(model, 1), s);
                    SParticleVector& d = singleDest ? Single(model, 0) : Var(model, 0);
                    Put(d, d0);
                    Run(model, {k.code, 0, o.index, mask | o.flag | (singleDest ? kOpDestSingle : 0u)});
                    V4 expected = d0;
                    for (int i = 0; i < 4; ++i)
                        if (mask & (1u << i)) expected[size_t(i)] = k.full[size_t(i)];
                    ExpectVector(Get4(d), expected, what);
                }
            }
        }
    }
}

TEST_F(ParticleKernels, ListOverManyParticlesMatchesParticleByParticleBitForBit)
{
    // Slots with particles left out, and slots one after another.
    const struct {
        const char* name;
        uint32_t first;
        uint32_t leftOut;  // every fifth slot from this one; 5 for none
    } slotSets[] = {{"with gaps", 0, 3}, {"consecutive", 0, 5}, {"consecutive from 9", 9, 5}};
    for (const auto& set : slotSets) {
        CParticleModelSTD* listWise = Load("k70.ps");
        CParticleModelSTD* oneByOne = Load("k70.ps");
        ASSERT_TRUE(listWise && oneByOne);
        std::vector<SParticleVector>& constants = listWise->GetScript()->mConstants;
        constants.push_back(SParticleVector{{0.75f, -1.25f, 3.5f, 0.1f}});
        const auto constant = int32_t(constants.size() - 1);
        const struct {
            uint32_t flag;
            int32_t index;
        } operands[] = {{kOpOperandConstant, constant}, {kOpOperandSingle, 1}, {0, 1}, {0, 0}};
        CParticleOpList list;
        for (uint32_t code : {kOpSet, kOpAdd, kOpSub, kOpMul, kOpDiv, kOpMin, kOpMax, kOpInteger, kOpTime, kOpRotate})
            for (const auto& o : operands)
                for (uint32_t mask : {15u, 5u, 8u}) {
                    list.push_back({code, 0, o.index, mask | o.flag});
                    // The variable operand changes along the list; the values
                    // stay finite (not-a-number signs are no part of the result).
                    list.push_back({kOpAdd, 1, constant, 15 | kOpOperandConstant});
                    list.push_back({kOpAdd, 0, constant, 15 | kOpOperandConstant});
                }
        for (CParticleModelSTD* m : {listWise, oneByOne}) {
            m->SetFrameTime(0.25f);
            Put(Single(m, 1), {1.5f, -0.5f, 2.0f, 0.3f});
            for (uint32_t i = 0; i < 140; ++i) Put(Var(m, i), {0.1f * float(i % 13) - 0.4f, 1.3f, float(i % 5), -2.2f});
        }
        std::vector<uint32_t> live;
        for (uint32_t i = set.first; i < 70; ++i)
            if (i % 5 != set.leftOut) live.push_back(i);
        const std::vector<SParticleVector> before = listWise->GetParticleData();
        listWise->RunOpsOver(list, live.data(), uint32_t(live.size()));
        for (uint32_t i : live) oneByOne->RunOps(list, i, i * 2);
        const std::vector<SParticleVector>& a = listWise->GetParticleData();
        const std::vector<SParticleVector>& b = oneByOne->GetParticleData();
        ASSERT_EQ(a.size(), b.size());
        EXPECT_NE(std::memcmp(a.data(), before.data(), a.size() * sizeof(SParticleVector)), 0) << set.name;
        for (size_t i = 0; i < a.size(); ++i) {
            for (float x : a[i].v) ASSERT_TRUE(std::isfinite(x)) << set.name << " " << i;
            EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(SParticleVector)), 0)
                << set.name << ": particle " << i / 2 << " variable " << i % 2;
        }
    }
}

TEST_F(ParticleKernels, MinAndMaxOfEqualValuesTakeTheOperand)
{
    for (uint32_t code : {kOpMin, kOpMax}) {
        Put(Var(model, 0), {0.0f, 0.0f, 0.0f, 0.0f});
        Put(Var(model, 1), {-0.0f, -0.0f, -0.0f, -0.0f});
        Run(model, {code, 0, 1, 15});
        for (float c : Var(model, 0).v) EXPECT_TRUE(std::signbit(c)) << code;
        // With a single bit.
        Put(Var(model, 0), {0.0f, 0.0f, 0.0f, 0.0f});
        Run(model, {code, 0, 1, 4});
        EXPECT_TRUE(std::signbit(Var(model, 0).v[2])) << code;
        EXPECT_FALSE(std::signbit(Var(model, 0).v[1])) << code;
    }
}

// Through a 32-bit integer and back, bit for bit, one particle at a time
// and over a list: no negative zero, nothing beyond the integer's range.
TEST_F(ParticleKernels, IntegerGoesThroughAThirtyTwoBitInteger)
{
    const struct {
        float in;
        float out;
    } cases[] = {{-0.5f, 0.0f},          {-0.0f, 0.0f},          {-2.7f, -2.0f},        {2.7f, 2.0f},
                 {16777216.0f, 16777216.0f}, {3e9f, 2147483648.0f}, {-3e9f, -2147483648.0f},
                 {1e30f, 2147483648.0f}, {-INFINITY, -2147483648.0f}, {INFINITY, 2147483648.0f}, {NAN, 0.0f}};
    CParticleModelSTD* listWise = Load("k70.ps");
    ASSERT_TRUE(model && listWise);
    const CParticleOpList list{{kOpInteger, 0, 1, 15}};
    const uint32_t live[] = {0, 1, 2, 3};
    for (const auto& c : cases) {
        const std::string what = "int of " + std::to_string(c.in);
        Put(Var(model, 1), {c.in, c.in, 0.0f, c.in});
        Run(model, {kOpInteger, 0, 1, 15});
        for (uint32_t p : live) Put(Var(listWise, p * 2 + 1), {c.in, 1.0f, c.in, c.in});
        listWise->RunOpsOver(list, live, 4);
        const float kernel[] = {Var(model, 0).v[0], Var(model, 0).v[3]};
        for (float got : kernel) {
            EXPECT_EQ(std::memcmp(&got, &c.out, sizeof got), 0) << what << " gave " << got;
        }
        for (uint32_t p : live) {
            const float got = Var(listWise, p * 2).v[2];
            EXPECT_EQ(std::memcmp(&got, &c.out, sizeof got), 0) << what << " over the list gave " << got;
        }
    }
}

TEST_F(ParticleKernels, AnOperandOrDestinationBeyondTheStoresDoesNothing)
{
    const SParticleOp records[] = {
        {kOpSet, 0, 2, 15},                          // operand past the particle's variables
        {kOpSet, 2, 1, 15},                          // destination past them
        {kOpSet, 0, 2, 15 | kOpOperandSingle},       // past the singles
        {kOpSet, 5, 0, 15 | kOpDestSingle},
        {kOpSet, 0, 99, 15 | kOpOperandConstant},    // past the constants
        {kOpSet, 0, -1, 15},                         // no operand
        {kOpRotate, 0, -1, 15},
        {kOpCone, 0, 7, 15},
        {kOpVariation, 0, 7, 15},
        {kOpNormal, 3, 0, 15},
    };
    Put(Var(model, 0), {1, 2, 3, 4});
    for (const SParticleOp& op : records) Run(model, op);
    ExpectVector(Get4(Var(model, 0)), {1, 2, 3, 4}, "destination");
}

TEST_F(ParticleKernels, RotateTurnsAboutTheSelectedAxes)
{
    const float halfPi = 1.5707963f;
    const struct {
        uint32_t mask;
        V4 angles;
        V4 from;
        V4 to;
    } cases[] = {
        {15, {halfPi, 0, 0, 0}, {0, 1, 0, 7}, {0, 0, -1, 7}},
        {1, {halfPi, 0, 0, 0}, {0, 1, 0, 7}, {0, 0, -1, 7}},
        {2, {halfPi, halfPi, 0, 0}, {1, 0, 0, 7}, {0, 0, 1, 7}},
        {4, {0, 0, halfPi, 0}, {1, 0, 0, 7}, {0, -1, 0, 7}},
        {8, {halfPi, halfPi, halfPi, 0}, {1, 2, 3, 7}, {1, 2, 3, 7}},
        {0, {halfPi, halfPi, halfPi, 0}, {1, 2, 3, 7}, {1, 2, 3, 7}},
    };
    for (const auto& c : cases) {
        Put(Var(model, 0), c.from);
        Put(Single(model, 0), c.angles);
        Run(model, {kOpRotate, 0, 0, c.mask | kOpOperandSingle});
        const V4 got = Get4(Var(model, 0));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[size_t(i)], c.to[size_t(i)], 2e-3f) << "mask " << c.mask;
    }
}

TEST_F(ParticleKernels, ConeOfHalfAngleZeroLiesOnXAfterTwoDraws)
{
    CRandom reference(7);
    Put(Var(model, 0), {9, 9, 9, 9});
    Put(Var(model, 1), {3, 5, 5, 0});
    Run(model, {kOpCone, 0, 1, 2});  // the mask does not matter
    const V4 got = Get4(Var(model, 0));
    EXPECT_NEAR(got[0], 3.0f, 1e-3f);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(got[size_t(i)], 0.0f, 1e-3f);
    reference.Next();
    reference.Next();
    EXPECT_EQ(TestRandom().Next(), reference.Next());
}

TEST_F(ParticleKernels, ConeStaysWithinItsHalfAngle)
{
    Put(Var(model, 1), {2, 0, 0, 0.3f});
    for (int i = 0; i < 50; ++i) {
        Run(model, {kOpCone, 0, 1, 15});
        const V4 v = Get4(Var(model, 0));
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 2.0f, 1e-2f);
        EXPECT_GE(v[0] / 2.0f, std::cos(0.3f) - 1e-2f);
        EXPECT_EQ(v[3], 0.0f);
    }
}

TEST_F(ParticleKernels, VariationDrawsFourNumbersOfTheRegister)
{
    Vu0InitRandom(0.25f);
    float r[5];
    for (float& x : r) x = Vu0NextRandom();
    for (float x : r) {
        EXPECT_GE(x, 1.0f);
        EXPECT_LT(x, 2.0f);
    }
    for (uint32_t mask : {15u, 2u}) {
        Vu0InitRandom(0.25f);
        Put(Var(model, 0), {9, 9, 9, 9});
        Put(Single(model, 0), {1, 2, 3, 4});
        Run(model, {kOpVariation, 0, 0, mask | kOpOperandSingle});
        for (int i = 0; i < 4; ++i) {
            const float expected = (mask & (1u << i)) ? (2 * r[i] - 3) * float(i + 1) : 9.0f;
            EXPECT_FLOAT_EQ(Var(model, 0).v[i], expected) << "mask " << mask << " [" << i << "]";
        }
        EXPECT_EQ(Vu0NextRandom(), r[4]) << "mask " << mask;
    }
    // Mask 0 draws nothing.
    Vu0InitRandom(0.25f);
    Run(model, {kOpVariation, 0, 0, kOpOperandSingle});
    EXPECT_EQ(Vu0NextRandom(), r[0]);
}

TEST_F(ParticleKernels, NormalIsAUnitDirectionOfThreeDrawsScaledByTheOperand)
{
    for (uint32_t mask : {15u, 0u}) {
        SeedRandom(11);
        CRandom reference(11);
        float dir[3];
        for (float& c : dir) c = 2.0f * float(reference.Next()) * 2.3283064e-10f - 1.0f;
        const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        Put(Var(model, 0), {9, 9, 9, 5});
        Put(Var(model, 1), {2, 2, 2, 3});
        Run(model, {kOpNormal, 0, 1, mask});
        const float scale = mask ? 2.0f : 1.0f;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Var(model, 0).v[i], dir[i] / len * scale, 1e-5f) << "mask " << mask;
        EXPECT_FLOAT_EQ(Var(model, 0).v[3], mask ? 15.0f : 5.0f);
        EXPECT_EQ(TestRandom().Next(), reference.Next());
    }
}

TEST_F(ParticleKernels, EmitterPositionAndNormalWriteWOne)
{
    const float pos[3] = {1, 2, 3}, normal[3] = {4, 5, 6};
    model->SetEmitter(pos, normal);
    const struct {
        uint32_t code;
        uint32_t mask;
        V4 result;
    } cases[] = {
        {kOpEmitPos, 15, {1, 2, 3, 1}},  {kOpEmitPos, 8, {9, 9, 9, 1}},  {kOpEmitPos, 0, {9, 9, 9, 9}},
        {kOpEmitNorm, 15, {4, 5, 6, 1}}, {kOpEmitNorm, 2, {9, 5, 9, 9}},
    };
    for (const auto& c : cases) {
        Put(Var(model, 0), {9, 9, 9, 9});
        Run(model, {c.code, 0, -1, c.mask});
        ExpectVector(Get4(Var(model, 0)), c.result, "code " + std::to_string(c.code));
    }
}

TEST_F(ParticleKernels, InheritReadsTheParentParticleWithinItsStorage)
{
    CParticleModelSTD* parent = Load("par.ps");
    ASSERT_NE(parent, nullptr);
    parent->CreateParticles(2);
    auto* child = dynamic_cast<CParticleModelSTD*>(parent->GetChild());
    ASSERT_NE(child, nullptr);
    child->CreateParticles(1);
    Put(parent->GetParticleData()[1 * 2 + 1], {5, 6, 7, 8});  // particle 1's "pos"
    const struct {
        const char* what;
        CParticleModelSTD* on;
        uint16_t parentParticle;
        SParticleOp op;
        V4 result;
    } cases[] = {
        {"variable", child, 1, {kOpInherit, 0, 1, 15}, {5, 6, 7, 8}},
        {"one component", child, 1, {kOpInherit, 0, 1, 4}, {9, 9, 7, 9}},
        {"mask 0", child, 1, {kOpInherit, 0, 1, 0}, {9, 9, 9, 9}},
        {"unbound", child, 1, {kOpInherit, 0, -1, 15}, {9, 9, 9, 9}},
        {"operand beyond", child, 1, {kOpInherit, 0, 2, 15}, {9, 9, 9, 9}},
        {"parent particle beyond", child, 2, {kOpInherit, 0, 1, 15}, {9, 9, 9, 9}},
        {"no parent", model, 1, {kOpInherit, 0, 0, 15}, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        c.on->GetParentIndex()[0] = c.parentParticle;
        Put(Var(c.on, 0), {9, 9, 9, 9});
        Run(c.on, c.op);
        ExpectVector(Get4(Var(c.on, 0)), c.result, c.what);
    }
    // A single from the parent's singles.
    Put(Single(child, 1), {0, 0, 0, 0});
    Run(child, {kOpInherit, 1, 0, 15 | kOpDestSingle | kOpOperandSingle});
    ExpectVector(Get4(Single(child, 1)), {7, 8, 9, 10}, "single");
    Run(child, {kOpInherit, 1, 1, 15 | kOpDestSingle | kOpOperandSingle});
    ExpectVector(Get4(Single(child, 1)), {7, 8, 9, 10}, "single beyond");
}

TEST_F(ParticleKernels, GlobalReadsTheGlobalsModelsSingle)
{
    CParticleModelSTD* withGlobals = Load("withg.ps");
    ASSERT_NE(withGlobals, nullptr);
    const struct {
        const char* what;
        CParticleModelSTD* on;
        SParticleOp op;
        V4 result;
    } cases[] = {
        {"all", withGlobals, {kOpGlobal, 1, 1, 15}, {1, 2, 3, 4}},
        {"w", withGlobals, {kOpGlobal, 1, 1, 8}, {9, 9, 9, 4}},
        {"unbound", withGlobals, {kOpGlobal, 1, -1, 15}, {9, 9, 9, 9}},
        {"operand beyond", withGlobals, {kOpGlobal, 1, 2, 15}, {9, 9, 9, 9}},
        {"no globals system", model, {kOpGlobal, 1, 1, 15}, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        Put(Single(c.on, 1), {9, 9, 9, 9});
        Run(c.on, c.op);
        ExpectVector(Get4(Single(c.on, 1)), c.result, c.what);
    }
}

TEST_F(ParticleKernels, TableHoldsOneKernelPerCodeAndSkipsTheRest)
{
    EXPECT_EQ(CParticleModelSTD::mKernelTable[0], nullptr);
    for (uint32_t code = 1; code <= kOpLast; ++code) EXPECT_NE(CParticleModelSTD::mKernelTable[code], nullptr) << code;
    // Records of code 0 or above 17 are passed over by the list runner.
    CParticleOpList list = {{0, 0, 1, 15}, {18, 0, 1, 15}, {kOpAdd, 0, 1, 15}};
    Put(Var(model, 0), {1, 1, 1, 1});
    Put(Var(model, 1), {2, 2, 2, 2});
    model->RunOps(list, 0, 0);
    ExpectVector(Get4(Var(model, 0)), {3, 3, 3, 3}, "list");
}

}  // namespace
