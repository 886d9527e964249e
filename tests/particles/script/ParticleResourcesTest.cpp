#include <cstring>

#include "ParticleScriptFixture.h"
#include "core/Factory.h"
#include "god/AbsGameObjectDB.h"

namespace {

class ParticleResources : public ParticleScripts {
protected:
    // The information lines from the first one holding the text on.
    std::vector<std::string> InfoFrom(const std::string& first) const
    {
        std::vector<std::string> out;
        for (const auto& [level, line] : log.lines) {
            if (level != kLogInfo) continue;
            if (out.empty() && line.find(first) == std::string::npos) continue;
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(ParticleResources, ModelScriptCompilesToTheseRecords)
{
    LoadPack({{"golden.pm", "single gravity = (0 0 -9.8)\n"
                            "init:\n"
                            "pos = emitpos\n"
                            "vel n= 2\n"
                            "update:\n"
                            "tmp t= gravity\n"
                            "vel += tmp\n"
                            "pos.z += (1)\n"}});
    CParticleModelScript* s = Get<CParticleModelScript>("golden.pm");
    ASSERT_NE(s, nullptr);
    const uint32_t init[] = {13, 0, 0xFFFFFFFF, 15, 8, 1, 0, 0x8000000F};
    const uint32_t update[] = {12, 2, 0, 0x2F, 2, 1, 2, 15, 2, 0, 1, 0x80000004};
    ASSERT_EQ(s->mInitOps.size() * 16, sizeof(init));
    ASSERT_EQ(s->mUpdateOps.size() * 16, sizeof(update));
    EXPECT_EQ(std::memcmp(s->mInitOps.data(), init, sizeof(init)), 0);
    EXPECT_EQ(std::memcmp(s->mUpdateOps.data(), update, sizeof(update)), 0);
    EXPECT_TRUE(s->mInitOnceOps.empty());
    EXPECT_TRUE(s->mUpdateOnceOps.empty());
    EXPECT_EQ(s->mParticleVarNames, (std::vector<std::string>{"pos", "vel", "tmp"}));
    ASSERT_EQ(s->mConstants.size(), 2u);
    const float constants[] = {2, 2, 2, 2, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(s->mConstants.data(), constants, sizeof(constants)), 0);
    const float gravity[] = {0, 0, -9.8f, 1};
    EXPECT_EQ(std::memcmp(s->mSingleValues[0].v, gravity, sizeof(gravity)), 0);
}

TEST_F(ParticleResources, StatisticsAndTotalSizeOfTheExampleSystem)
{
    LoadPack({{"stat.pm", "s1 = 1\nsingle s2 = 0\ninit:\na = 1\nb = 1\nc = 1\na += s2\n"
                          "update:\na += b\nb += c\nc += a\na += 1\nb += 1\n"},
              {"stat.ps", "model stat.pm\ncount 100\n"}});
    ASSERT_NE(Get<CParticleSystemScript>("stat.ps"), nullptr);
    EXPECT_EQ(InfoFrom("File: \"stat.pm\""),
              (std::vector<std::string>{"File: \"stat.pm\"  Done.", "Particle Size: 48 bytes.", "Single Size: 32 bytes.",
                                        "Init Once Count: 1", "Init Count: 4", "Update Once Count: 0",
                                        "Update Count: 5", "Compiling...", "Done.", "",
                                        "Total System Size: 5392 bytes."}));
}

TEST_F(ParticleResources, TotalSizeCountsTheChainOfChildren)
{
    LoadPack({{"a.pm", "init:\nx = 1\n"}, {"kid.ps", "model a.pm\ncount 10\n"},
              {"top.ps", "model a.pm\ncount 2\nchild kid.ps\n"}});
    ASSERT_NE(Get<CParticleSystemScript>("top.ps"), nullptr);
    // 184 + (216 + 16 (2 + 1)) + (216 + 16 (10 + 1)).
    EXPECT_TRUE(log.Has(kLogInfo, "Total System Size: 840 bytes."));
}

TEST_F(ParticleResources, EmptyScriptLoadsWithZeroCounts)
{
    LoadPack({{"empty.pm", "// nothing here\r\n\r\n   \t,\n"}});
    CParticleModelScript* s = Get<CParticleModelScript>("empty.pm");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetParticleVarCount() + s->GetSingleCount() + s->GetOpCount(), 0u);
    EXPECT_EQ(InfoFrom("File: \"empty.pm\""),
              (std::vector<std::string>{"File: \"empty.pm\"  Done.", "Particle Size: 0 bytes.", "Single Size: 0 bytes.",
                                        "Init Once Count: 0", "Init Count: 0", "Update Once Count: 0",
                                        "Update Count: 0", "Compiling...", "Done.", ""}));
}

TEST_F(ParticleResources, EveryLineEndIsReadAndTheLastLineNeedsNone)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"lf.pm", "update:\na = 1\nb = 2"},
                 {"cr.pm", "update:\ra = 1\rb = 2"},
                 {"crlf.pm", "update:\r\na = 1\r\n\r\nb = 2"}};
    for (const auto& c : cases) LoadPack({{c.name, c.text}});
    for (const auto& c : cases) {
        CParticleModelScript* s = Get<CParticleModelScript>(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->mUpdateOps.size(), 2u) << c.name;
    }
}

TEST_F(ParticleResources, AnimationKeysAreSortedByTime)
{
    LoadPack({{"k.pa", "x = 1\ntime = 2\nx = 5\ntime = 1\nx = 3\ny.z = 4\nX = 7\n"}});
    CParticleAnimation* a = Get<CParticleAnimation>("k.pa");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->mTracks.size(), 3u);  // names are hashed as written
    const SParticleTrack& x = *a->mTracks[0];
    EXPECT_EQ(x.hash, ParticleNameHash("x"));
    ASSERT_EQ(x.keys.size(), 3u);
    const float times[] = {0, 1, 2}, values[] = {1, 3, 5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(x.keys[i].time, times[i]);
        EXPECT_FLOAT_EQ(x.keys[i].value[0], values[i]);
        EXPECT_EQ(x.keys[i].mask, 15u);
    }
    EXPECT_EQ(a->mTracks[1]->hash, ParticleNameHash("y"));
    EXPECT_EQ(a->mTracks[1]->keys[0].mask, 4u);
    EXPECT_EQ(a->mTracks[2]->hash, ParticleNameHash("X"));
}

TEST_F(ParticleResources, KeysOfEqualTimeKeepTheirFileOrder)
{
    LoadPack({{"eq.pa", "time = 1\nx = 1\ntime = 0\nx = 0\ntime = 1\nx = 2\nx = 3\n"}});
    CParticleAnimation* a = Get<CParticleAnimation>("eq.pa");
    ASSERT_NE(a, nullptr);
    const float values[] = {0, 1, 2, 3};
    ASSERT_EQ(a->mTracks[0]->keys.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a->mTracks[0]->keys[i].value[0], values[i]);
}

TEST_F(ParticleResources, NameHashIsFiveTimesPlusEachSignedByte)
{
    EXPECT_EQ(ParticleNameHash(""), 0u);
    EXPECT_EQ(ParticleNameHash("ab"), 97u * 5 + 98);
    EXPECT_EQ(ParticleNameHash("\xff"), 0xFFFFFFFFu);
}

TEST_F(ParticleResources, SystemValuesOfANewScriptAndOfAReload)
{
    LoadPack({{"ok.pm", "init:\ncolor = 1\n"},
              {"r.ps", "model ok.pm\nprim quads\ncount 2\nradius 4\ntimeout 3\nadditive yes\ntop no\n"}});
    CParticleSystemScript* s = Get<CParticleSystemScript>("r.ps");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mulFlags, uint32_t(kSystemVisible | kSystemAdditive));
    EXPECT_EQ(s->mbyPrimitive, kParticleQuads);
    EXPECT_FLOAT_EQ(s->mfLife, 0.0f);
    EXPECT_EQ(manager->LoadResourceInPlace("r.ps", s, nullptr, nullptr), 0);
    // Unloaded first: not visible, life 1; primitive, radius and timeout
    // stay as they were.
    EXPECT_EQ(s->mulFlags, uint32_t(kSystemAdditive));
    EXPECT_FLOAT_EQ(s->mfLife, 1.0f);
    EXPECT_FLOAT_EQ(s->mfRadius, 4.0f);
    EXPECT_FLOAT_EQ(s->mfTimeout, 3.0f);
    EXPECT_NE(s->mpModel, nullptr);
}

TEST_F(ParticleResources, BooleansAndIntegersReadAsTheLanguageSays)
{
    const struct {
        const char* line;
        uint32_t flags;
        float min;
    } cases[] = {
        {"visible no", 0, 0},        {"visible FALSE", 0, 0},        {"visible 0", kSystemVisible, 0},
        {"additive yes", 3, 0},      {"additive 1", 1, 0},           {"top maybe", 1 | kSystemTop, 0},
        {"min 2.7", 1, 2},           {"min -3", 1, -3},              {"min x", 1, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "b" + std::to_string(n++) + ".ps";
        LoadPack({{"ok.pm", "init:\ncolor = 1\n"}, {name, std::string("model ok.pm\n") + c.line + "\n"}});
        CParticleSystemScript* s = Get<CParticleSystemScript>(name);
        ASSERT_NE(s, nullptr) << c.line;
        EXPECT_EQ(s->mulFlags, c.flags) << c.line;
        EXPECT_FLOAT_EQ(s->mfMin, c.min) << c.line;
    }
}

TEST_F(ParticleResources, GlobalsSystemGetsAStartedModelOfItsOwn)
{
    LoadPack({{"ok.pm", "init:\ncolor = 1\n"}, {"g.pm", "single wind = 3\n"}, {"g.ps", "model g.pm\ncount 1\n"},
              {"main.ps", "model ok.pm\nglobal g.ps\n"}});
    CParticleSystemScript* s = Get<CParticleSystemScript>("main.ps");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->mpGlobals, nullptr);
    CParticleModel* globals = s->mpGlobals->mpGlobalsModel;
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(globals->GetClassID(), CParticleModelSTD::kClassID);
    EXPECT_EQ(globals->GetSystem(), s->mpGlobals);
    EXPECT_TRUE(globals->GetFlags() & CParticleModel::kPlaying);
    EXPECT_EQ(s->mpGlobalsModel, nullptr);
    // Released, the globals system takes its model with it.
    for (CResource*& r : held) manager->ReleaseResource(r);
    held.clear();
    EXPECT_FALSE(Loaded("main.ps"));
    EXPECT_FALSE(Loaded("g.ps"));
    EXPECT_FALSE(Loaded("g.pm"));
}

TEST_F(ParticleResources, StorageBeyondSixteenMegabytesIsRefused)
{
    std::string vars = "init:\n";
    for (int i = 0; i < 16; ++i) vars += "v" + std::to_string(i) + " = 1\n";
    LoadPack({{"v16.pm", vars}, {"v17.pm", vars + "v16 = 1\n"}, {"fits.ps", "model v16.pm\ncount 65536\n"},
              {"big.ps", "model v17.pm\ncount 65536\n"}});
    EXPECT_NE(Get<CParticleSystemScript>("fits.ps"), nullptr);
    EXPECT_EQ(Get<CParticleSystemScript>("big.ps"), nullptr);
    EXPECT_EQ(log.Count(kLogError, "File: big.ps  Count 65536 is too large for this system."), 1u);
    EXPECT_FALSE(Loaded("big.ps"));
    EXPECT_FALSE(Loaded("v17.pm"));
}

TEST_F(ParticleResources, ChildOrGlobalsChainComingBackFails)
{
    LoadPack({{"ok.pm", "init:\ncolor = 1\n"}, {"a.ps", "model ok.pm\nchild b.ps\n"},
              {"b.ps", "model ok.pm\nglobal c.ps\n"}, {"c.ps", "model ok.pm\nchild a.ps\n"}});
    EXPECT_EQ(Get<CParticleSystemScript>("a.ps"), nullptr);
    std::vector<std::string> errors;
    for (const auto& [level, line] : log.lines)
        if (level == kLogError) errors.push_back(line);
    EXPECT_EQ(errors, (std::vector<std::string>{"File: c.ps  Line: 2  \"a.ps\" comes back to a system being read.",
                                                "File: b.ps  Line: 2  Unable to find system c.ps for globals.",
                                                "File: a.ps  Line: 2  Unable to find model b.ps for child."}));
    for (const char* name : {"a.ps", "b.ps", "c.ps", "ok.pm"}) EXPECT_FALSE(Loaded(name)) << name;
}

TEST_F(ParticleResources, GeneratorsAreFoundByExtensionAndTaggedResource)
{
    const struct {
        const char* extension;
        uint32_t classID;
        uint16_t type;
        const char* typeName;
    } cases[] = {{"pm", 16162, 1546, "Particle Model Script"},
                 {"ps", 16163, 1547, "Particle System Script"},
                 {"pa", 16175, 1548, "Particle Animation"}};
    for (const auto& c : cases) {
        CResGeneratorRecord* record = manager->FindGeneratorByExtension(c.extension);
        ASSERT_NE(record, nullptr) << c.extension;
        EXPECT_EQ(record->pGenerator->GetClassID(), c.classID);
        EXPECT_EQ(record->pGenerator->GetResTypeID(), c.type);
        EXPECT_STREQ(record->pGenerator->GetTypeName(), c.typeName);
        CFactory* factory = GetClassManager()->FindFactory(c.classID);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("Resource"));
    }
}

TEST_F(ParticleResources, ModelClassesAreMadeByNameAndByID)
{
    const struct {
        const char* name;
        uint32_t classID;
    } cases[] = {{"CParticleModelSTD", 16168}, {"CParticleModelPS2", 16167}};
    for (const auto& c : cases) {
        CFactory* factory = GetClassManager()->FindFactory(c.classID);
        ASSERT_NE(factory, nullptr) << c.name;
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        for (CZOVObject* object : {GetClassManager()->CreateObject(c.classID, nullptr),
                                   GetClassManager()->CreateObjectByName(c.name, nullptr)}) {
            auto* model = dynamic_cast<CParticleModel*>(object);
            ASSERT_NE(model, nullptr) << c.name;
            models.push_back(model);
            EXPECT_EQ(model->GetClassID(), c.classID);
            for (uint32_t kind : {c.classID, 16166u, 15005u}) EXPECT_TRUE(model->IsKindOf(kind)) << kind;
            EXPECT_FALSE(model->IsKindOf(c.classID == 16168 ? 16167u : 16168u));
            // Made with its node, one mesh node with one sub-mesh.
            EXPECT_NE(model->GetNode(), nullptr);
            EXPECT_NE(model->GetSubMesh(), nullptr);
        }
    }
}

}  // namespace
