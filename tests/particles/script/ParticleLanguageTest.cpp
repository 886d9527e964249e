#include <cstring>

#include "ParticleScriptFixture.h"

namespace {

class ParticleLanguage : public ParticleScripts {
protected:
    // The text compiled as a model script of its own name.
    CParticleModelScript* Compile(const std::string& text)
    {
        const std::string name = "m" + std::to_string(packs) + ".pm";
        LoadPack({{name, text}});
        return Get<CParticleModelScript>(name);
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const auto& [level, line] : log.lines)
            if (level == kLogError) out.push_back(line);
        return out;
    }
};

const float* Single(CParticleModelScript& s, const char* name) { return s.mSingleValues[size_t(s.FindSingle(name))].v; }

TEST_F(ParticleLanguage, SelectorsPickComponentsAndUnknownOnesPickNone)
{
    CParticleModelScript* s = Compile("update:\na = 2\na.y = 2\na.q = 2\nb.c.Z = 2\nc.Width = 1\nc.alpha = 1\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mUpdateOps.size(), 6u);
    const uint32_t masks[] = {15, 2, 0, 4, 1, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s->mUpdateOps[i].flags & 15, masks[i]) << "line " << i + 2;
    // The text after the last dot is the selector.
    EXPECT_EQ(s->mParticleVarNames, (std::vector<std::string>{"a", "b.c", "c"}));
}

TEST_F(ParticleLanguage, VectorLiteralsFillTheirComponents)
{
    CParticleModelScript* s = Compile(
        "single a = (1 2)\nsingle b = 3\nsingle c = (2)\nsingle d = (90d)\nsingle e = (1 2 3 4 5 6)\n"
        "single f = -0.5d\nsingle g = x\nproperty h.y = (4, 5)\nsingle i = -.5\n");
    ASSERT_NE(s, nullptr);
    const struct {
        const char* name;
        float v[4];
    } cases[] = {
        {"a", {1, 2, 0, 1}},
        {"b", {3, 3, 3, 3}},
        {"c", {2, 0, 0, 1}},
        {"d", {1.5707963f, 0, 0, 1}},
        {"e", {1, 2, 3, 4}},
        {"f", {-0.008726646f, -0.008726646f, -0.008726646f, -0.008726646f}},
        {"g", {0, 0, 0, 1}},
        // The selector on a declaration is read and not used.
        {"h", {4, 5, 0, 1}},
        // "-." is no start of a number.
        {"i", {0, 0, 0, 1}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Single(*s, c.name)[i], c.v[i]) << c.name << "[" << i << "]";
    EXPECT_TRUE(s->mSingleIsProperty[size_t(s->FindSingle("h"))]);
    EXPECT_FALSE(s->mSingleIsProperty[size_t(s->FindSingle("a"))]);
}

TEST_F(ParticleLanguage, DegreesAreReadOnlyInsideVectorLiterals)
{
    LoadPack({{"m.pm", "update:\ncolor = 1\n"}, {"s.ps", "model m.pm\nfreq 90d\nlife (90d)\n"}});
    CParticleSystemScript* s = Get<CParticleSystemScript>("s.ps");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->mfFrequency, 90.0f);
    EXPECT_FLOAT_EQ(s->mfLife, 0.0f);  // "(90d)" is no number there
}

TEST_F(ParticleLanguage, OperatorsCompileToTheirCodes)
{
    const struct {
        const char* op;
        uint32_t code;
    } cases[] = {
        {"= 1", 1},         {"+= 1", 2},       {"-= 1", 3},      {"*= 1", 4},        {"/= 1", 5},
        {"r= 1", 6},        {"v= 1", 7},       {"v=xyz 1", 7},   {"V= 1", 7},        {"n= 1", 8},
        {"c= 1", 9},        {"t= 1", 12},      {"i= 1", 17},     {"= rot 1", 6},     {"= Rotate 1", 6},
        {"= vari 1", 7},    {"= variation 1", 7}, {"= norm 1", 8}, {"= normal 1", 8}, {"= cone 1", 9},
        {"= time 1", 12},   {"= emitpos", 13}, {"= emitnorm", 14}, {"= min 1", 15},  {"= max 1", 16},
        {"= int 1", 17},    {"= integer 1", 17},
    };
    std::string text = "update:\n";
    for (const auto& c : cases) text += std::string("a ") + c.op + "\n";
    CParticleModelScript* s = Compile(text);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mUpdateOps.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(s->mUpdateOps[i].code, cases[i].code) << cases[i].op;
    // The named forms without an operand have none.
    EXPECT_EQ(s->mUpdateOps[21].operand, -1);
}

TEST_F(ParticleLanguage, ConstantsAreSharedOnlyWhenAllFourFloatsAreEqual)
{
    CParticleModelScript* s =
        Compile("update:\na = (1 0 0 0)\nb = (1, 0, 0, 0.0)\nc = (1 0 0 1)\nd = (1 0 0)\ne = (1 0 0 1)\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mConstants.size(), 2u);
    const int32_t operands[] = {0, 0, 1, 0, 1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s->mUpdateOps[i].operand, operands[i]);
        EXPECT_EQ(s->mUpdateOps[i].flags, 15u | kOpOperandConstant);
    }
}

TEST_F(ParticleLanguage, AnOperandIsASingleOnlyAfterItsDeclaration)
{
    CParticleModelScript* s = Compile("update:\na = b\nsingle b = 1\nc = b\nb = 2\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mUpdateOps.size(), 3u);
    EXPECT_EQ(s->mUpdateOps[0].operand, s->FindParticleVariable("b"));
    EXPECT_EQ(s->mUpdateOps[0].flags, 15u);
    EXPECT_EQ(s->mUpdateOps[1].operand, s->FindSingle("b"));
    EXPECT_EQ(s->mUpdateOps[1].flags, 15u | kOpOperandSingle);
    // A destination that is a single in an update section.
    EXPECT_EQ(s->mUpdateOps[2].destination, uint32_t(s->FindSingle("b")));
    EXPECT_EQ(s->mUpdateOps[2].flags, 15u | kOpDestSingle | kOpOperandConstant);
}

TEST_F(ParticleLanguage, OnceSectionsMakeSinglesOfEveryName)
{
    CParticleModelScript* s = Compile("a = b\nupdateonce:\nc.x += d\ninit:\ne = a\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mSingleNames, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(s->mParticleVarNames, (std::vector<std::string>{"e"}));
    ASSERT_EQ(s->mInitOnceOps.size(), 1u);
    EXPECT_EQ(s->mInitOnceOps[0].flags, 15u | kOpDestSingle | kOpOperandSingle);
    EXPECT_EQ(s->mUpdateOnceOps[0].flags, 1u | kOpDestSingle | kOpOperandSingle);
    EXPECT_EQ(s->mInitOps[0].flags, 15u | kOpOperandSingle);
}

TEST_F(ParticleLanguage, InheritAndGlobalRecordsCarryTheirFlags)
{
    CParticleModelScript* s = Compile("init:\ninherit p.x\ninherit single s\nglobal g.w\nInherit SINGLE p\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mInitOps.size(), 4u);
    const SParticleOp expected[] = {
        {kOpInherit, uint32_t(s->FindParticleVariable("p")), -1, 1},
        {kOpInherit, uint32_t(s->FindSingle("s")), -1, 15 | kOpDestSingle | kOpOperandSingle},
        {kOpGlobal, uint32_t(s->FindSingle("g")), -1, 8},
        {kOpInherit, uint32_t(s->FindSingle("p")), -1, 15 | kOpDestSingle | kOpOperandSingle},
    };
    EXPECT_EQ(std::memcmp(s->mInitOps.data(), expected, sizeof(expected)), 0);
}

TEST_F(ParticleLanguage, ExtensionTestFindsTheTextAnywhereInAnyCase)
{
    const struct {
        const char* name;
        bool found;
    } cases[] = {{"fire.pm", true}, {"FIRE.PM", true}, {"fire.pm.old", true}, {"a\\b.Pm", true},
                 {"firepm", false}, {"fire.p", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(CParticleParser::HasExtension(c.name, ".pm"), c.found) << c.name;
}

struct SBadFile {
    const char* label;
    const char* name;
    std::string text;
    const char* message;  // empty: the file fails without a message
};

void PrintTo(const SBadFile& c, std::ostream* os) { *os << c.label; }

class ParticleBadFiles : public ParticleLanguage, public ::testing::WithParamInterface<SBadFile> {};

TEST_P(ParticleBadFiles, FailWithTheirMessageAndLeaveNothingLoaded)
{
    const SBadFile& c = GetParam();
    LoadPack({{"ok.pm", "init:\ncolor = 1\n"}, {"ok.pa", "time = 1\nx = 1\n"}, {"dot.tex", WhiteTexture()},
              {c.name, c.text}});
    CResource* r = nullptr;
    EXPECT_NE(manager->GetResource(c.name, r, nullptr, nullptr), 0);
    EXPECT_EQ(r, nullptr);
    std::vector<std::string> expected;
    if (*c.message) expected.push_back(c.message);
    EXPECT_EQ(Errors(), expected);
    EXPECT_FALSE(Loaded(c.name));
    EXPECT_FALSE(Loaded("ok.pm"));
    EXPECT_FALSE(Loaded("ok.pa"));
    EXPECT_FALSE(Loaded("dot.tex"));
}

// 1024 characters with the line end.
const std::string kLongLine = "a = 1" + std::string(1017, ' ') + "\r\n";
const std::string kLongToken = std::string(200, ' ') + std::string(56, 'a') + " = 1\n";

INSTANTIATE_TEST_SUITE_P(
    Messages, ParticleBadFiles,
    ::testing::Values(
        SBadFile{"MissingOperator", "bad.pm", "update:\n\na\n", "File: bad.pm  Line: 3  Unrecognized operator \"\"."},
        SBadFile{"DoubleEquals", "bad.pm", "a == 1\n", "File: bad.pm  Line: 1  Unrecognized operator \"==\"."},
        SBadFile{"SingleWithoutEquals", "bad.pm", "// c\nsingle s 1\n", ""},
        SBadFile{"TimeWithoutEquals", "bad.pa", "time 2\n", "File: bad.pa  Line: 1  Unrecognized operator \"2\"."},
        SBadFile{"KeyWithoutEquals", "bad.pa", "x := 1\n", "File: bad.pa  Line: 1  Unrecognized operator \":=\"."},
        SBadFile{"KeyWithoutVector", "bad.pa", "time = 1\r\nx = y\r\n", "File: bad.pa  Line: 2  Looking for a vector."},
        SBadFile{"SecondModel", "bad.ps", "model ok.pm\nmodel ok.pm\n",
                 "File: bad.ps  Line: 2  Attempting to load a second model \"model\"."},
        SBadFile{"CountBeforeModel", "bad.ps", "count 3\n", "File: bad.ps  Line: 1  No model loaded while setting \"count\"."},
        SBadFile{"ModelNotLoadable", "bad.ps", "model gone.pm\nvisible yes\n",
                 "File: bad.ps  Line: 2  No model loaded while setting \"visible\"."},
        SBadFile{"LoopWithoutAnimation", "bad.ps", "model ok.pm\nloop yes\n",
                 "File: bad.ps  Line: 2  No animation loaded while setting \"loop\"."},
        SBadFile{"ModelExtension", "bad.ps", "model ok.txt\n", "File: bad.ps  Line: 1  ok.txt is a not a particle model (*.pm)."},
        SBadFile{"AnimationExtension", "bad.ps", "model ok.pm\nanim ok.txt\n",
                 "File: bad.ps  Line: 2  ok.txt is a not a particle animation (*.pa)."},
        SBadFile{"AnimationNotLoadable", "bad.ps", "model ok.pm\nanimation gone.pa\n",
                 "File: bad.ps  Line: 2  Unable to load animation \"gone.pa.\""},
        SBadFile{"ChildExtension", "bad.ps", "model ok.pm\nchild ok.pm\n",
                 "File: bad.ps  Line: 2  ok.pm is a not a particle system (*.ps)."},
        SBadFile{"ChildNotLoadable", "bad.ps", "model ok.pm\nchild gone.ps\n",
                 "File: bad.ps  Line: 2  Unable to find model gone.ps for child."},
        SBadFile{"GlobalsNotLoadable", "bad.ps", "model ok.pm\nglobal gone.ps\n",
                 "File: bad.ps  Line: 2  Unable to find system gone.ps for globals."},
        SBadFile{"TextureExtension", "bad.ps", "model ok.pm\ntexture dot.bmp\n",
                 "File: bad.ps  Line: 2  dot.bmp is a not a targa format texture (*.tga)."},
        SBadFile{"TextureNotLoadable", "bad.ps", "model ok.pm\ntexture gone.tga\n",
                 "File: bad.ps  Line: 2  Failed to load texture: gone.tga"},
        SBadFile{"UnknownPrimitive", "bad.ps", "model ok.pm\nprim hexagons\n",
                 "File: bad.ps  Line: 2  Unknown primitive type \"hexagons\"."},
        SBadFile{"UnknownKeyword", "bad.ps", "model ok.pm\nanim ok.pa\ntexture dot.tga\nsparkle 1\n",
                 "File: bad.ps  Line: 4  Unknown token \"sparkle\"."},
        SBadFile{"LongLine", "bad.pm", "update:\n" + kLongLine,
                 "File: bad.pm  Line: 2  Line longer than 1023 characters."},
        SBadFile{"LongToken", "bad.pm", kLongToken, "File: bad.pm  Line: 1  Token longer than 255 characters."},
        SBadFile{"LongTokenAfterTheFirst", "bad.ps", "model ok.pm\ntexture \"" + std::string(251, 'x') + ".tga\"\n",
                 "File: bad.ps  Line: 2  Token longer than 255 characters."},
        SBadFile{"OpenQuote", "bad.ps", "model \"ok.pm\n", "File: bad.ps  Line: 1  Missing closing quote."},
        SBadFile{"SelfChild", "bad.ps", "model ok.pm\nchild BAD.ps\n",
                 "File: bad.ps  Line: 2  \"BAD.ps\" comes back to a system being read."},
        SBadFile{"TooManyQuads", "bad.ps", "model ok.pm\nprim quads\ncount 16385\n",
                 "File: bad.ps  Count 16385 is too large for this system."},
        SBadFile{"TooManySprites", "bad.ps", "model ok.pm\ncount 65537\n",
                 "File: bad.ps  Count 65537 is too large for this system."},
        SBadFile{"CountBeyondThirtyTwoBits", "bad.ps", "model ok.pm\ncount 99999999999\n",
                 "File: bad.ps  Count 4294967295 is too large for this system."}),
    [](const ::testing::TestParamInfo<SBadFile>& info) { return std::string(info.param.label); });

TEST_F(ParticleLanguage, LinesAndTokensAtTheirLimitsAreRead)
{
    // 1023 characters with the line end, and a token of 255 with what is
    // skipped before it.
    const std::string line = "a = 1" + std::string(1016, ' ') + "\r\n";
    ASSERT_EQ(line.size(), 1023u);
    const std::string token = std::string(200, ' ') + std::string(55, 'b') + " = 1\n";
    CParticleModelScript* s = Compile("update:\n" + line + token);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mUpdateOps.size(), 2u);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
