#include <gtest/gtest.h>

#include <functional>

#include "motion/PlayerFlightModel.h"
#include "storage/MemoryStore.h"
#include "support/MotionTestSupport.h"

namespace {

using InfoFixture = MotionFixture;

TEST_F(InfoFixture, ReadsEachKeyAsTheFileGivesIt)
{
    struct Case {
        const char* lines;
        std::function<float(const CFlightModelInfo&)> field;
        float expected;
    };
    const auto maxVelocity = [](const CFlightModelInfo& i) { return i.maxVelocity; };
    const Case cases[] = {
        {"  MaxVelocity  =   200  ", maxVelocity, 200.0f},
        {"MAXVELOCITY=200", maxVelocity, 200.0f},
        {"turnratemaxvelocity = 90, 80, 80, 5", [](const CFlightModelInfo& i) { return i.turnRateMaxVelocity.x; },
         Deg(90)},
        {"turnratemaxvelocity = 90, 80, 80, 5", [](const CFlightModelInfo& i) { return i.turnRateMaxVelocitySpeed; },
         5.0f},
        {"turnratemaxvelocity = 90, 80, 80, 5, 6", [](const CFlightModelInfo& i) { return i.turnRateMaxVelocity.y; },
         Deg(80)},
        {"turnratemaxvelocity = 90, 80, 80, 5, 6",
         [](const CFlightModelInfo& i) { return i.turnRateMaxVelocitySpeed; }, 0.0f},
        {"minvelocityturnrate = 10, 20, 30, 7", [](const CFlightModelInfo& i) { return i.turnRateMinVelocitySpeed; },
         7.0f},
        {"turnratemaxvelocity = 90, 80", [](const CFlightModelInfo& i) { return i.turnRateMaxVelocity.x; }, Deg(70)},
        {"allowedaoanormalized = 1.5", [](const CFlightModelInfo& i) { return i.allowedAoaNormalized; }, 1.0f},
        {"allowedaoanormalized = -2", [](const CFlightModelInfo& i) { return i.allowedAoaNormalized; }, 0.0f},
        {"twojoystickweight = 1.2", [](const CFlightModelInfo& i) { return i.twoJoystickWeight; }, 0.6f},
        {"autolevelpitchrate = -90", [](const CFlightModelInfo& i) { return i.autoLevelPitchRate; }, Deg(90)},
        {"autolevelrollrate = -45", [](const CFlightModelInfo& i) { return i.autoLevelRollRate; }, Deg(45)},
        {"turnratezerovelocity = 10, 10, 10\r\ncornervelmult = 1, 2, 3",
         [](const CFlightModelInfo& i) { return i.turnRateZeroVelocity.y; }, 2.0f},
        {"// maxvelocity = 999", maxVelocity, 150.0f},
        {"maxvelocity = 300 = 400", maxVelocity, 150.0f},
        {"maxvelocity = 300, 400", maxVelocity, 150.0f},
        {"maxvelocity = nan", maxVelocity, 150.0f},
        {"maxvelocity = 1e39", maxVelocity, 150.0f},
        {"yawrate = 30, 1, 2", [](const CFlightModelInfo& i) { return i.yawRate; }, Deg(30)},
        {"bankangle = 12", [](const CFlightModelInfo& i) { return i.bankAngle; }, Deg(12)},
        {"processionaxis = 1, 2, 3", [](const CFlightModelInfo& i) { return i.processionAxis.z; }, 3.0f},
        {"overterrain = true", [](const CFlightModelInfo& i) { return i.overTerrain ? 1.0f : 0.0f; }, 1.0f},
        {"autolevel = 0", [](const CFlightModelInfo& i) { return i.autoLevel ? 1.0f : 0.0f; }, 0.0f},
        {"unknownkey = 4\r\npushmult = 1", maxVelocity, 150.0f},
        {"angularfriction = 2", [](const CFlightModelInfo& i) { return i.angularFriction; }, 2.0f},
        {"angularfriction = 0", [](const CFlightModelInfo& i) { return i.angularFriction; }, 0.0f},
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (size_t i = 0; i < std::size(cases); ++i)
        items.emplace_back("case" + std::to_string(i) + ".flt", std::string(cases[i].lines) + "\r\n");
    LoadPack(items);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CFlightModelInfo* info = Info("case" + std::to_string(i) + ".flt");
        ASSERT_NE(info, nullptr) << cases[i].lines;
        EXPECT_NEAR(cases[i].field(*info), cases[i].expected, 1e-6f) << cases[i].lines;
    }
}

TEST_F(InfoFixture, LinesEndAlikeWithCarriageReturnsLineFeedsOrBoth)
{
    const char* endings[] = {"\r", "\r\n", "\n"};
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 3; ++i) {
        const std::string e = endings[i];
        items.emplace_back("e" + std::to_string(i) + ".flt",
                           "// endings" + e + "classname = CPlayerFlightModel" + e + e + "maxvelocity = 210" + e +
                               "pushmult = 0.5");
    }
    LoadPack(items);
    for (int i = 0; i < 3; ++i) {
        const CFlightModelInfo* info = Info("e" + std::to_string(i) + ".flt");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->className, "cplayerflightmodel") << i;
        EXPECT_EQ(info->maxVelocity, 210.0f) << i;
        EXPECT_EQ(info->pushMult, 0.5f) << i;
    }
}

TEST_F(InfoFixture, TextWithNoFlightModelKeyIsRefusedNamingTheFileAndPack)
{
    LoadPack({{"junk.flt", std::string("\x9c\x01\xfe=\x7f\n#@!\x02, 7\r\n\xff\xfe", 17)},
              {"comments.flt", "// only a comment\r\n\r\n"}});
    CLogRecorder log;
    EXPECT_EQ(Info("junk.flt"), nullptr);
    EXPECT_TRUE(log.Has(kLogError, "Flight-model file \"junk.flt\" in "));
    EXPECT_TRUE(log.Has(kLogError, "m.pak"));
    EXPECT_TRUE(log.Has(kLogError, "holds no flight-model key (3 lines read): it is not a flight model."));
    // A file of comments alone is a model of the defaults, as before.
    const CFlightModelInfo* comments = Info("comments.flt");
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(comments->maxVelocity, 150.0f);
}

TEST_F(InfoFixture, NegativeAngularFrictionIsRefusedWithItsLineAndTheDefaultKept)
{
    const SFlightSettings defaults;
    LoadPack({{"neg.flt", "maxvelocity = 100\r\nangularfriction = -0.5\r\nangularfrictiondown = -2\r\n"}});
    CLogRecorder log;
    const CFlightModelInfo* info = Info("neg.flt");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->maxVelocity, 100.0f);
    EXPECT_EQ(info->angularFriction, defaults.angularFriction);
    EXPECT_EQ(info->angularFrictionDown, defaults.angularFrictionDown);
    EXPECT_TRUE(log.Has(kLogError, ", line 2: angularfriction = -0.5 is below 0; the line is left out."));
    EXPECT_TRUE(log.Has(kLogError, ", line 3: angularfrictiondown = -2 is below 0; the line is left out."));
    EXPECT_TRUE(log.Has(kLogError, "Flight-model file \"neg.flt\" in "));
}

TEST_F(InfoFixture, LowerCasedClassNameStillCreatesItsModel)
{
    LoadPack({{"p.flt", "ClassName = CPlayerFlightModel\r\n"}});
    const CFlightModelInfo* info = Info("p.flt");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->className, "cplayerflightmodel");
    CZOVObject* model = GetClassManager()->CreateObjectByName(info->className, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetClassID(), CPlayerFlightModel::kClassID);
    delete model;
}

TEST_F(InfoFixture, ExtendsCopiesSettingsThatLaterLinesOverride)
{
    LoadPack({{"base.flt", "maxvelocity = 300\r\nbankforce = 5\r\nallowedaoanormalized = 0.2\r\n"
                           "rotationaxis = y\r\n"},
              {"child.flt", "bankforce = 1\r\nallowedaoanormalized = 0.5\r\nextends = base.flt\r\npushmult = 0.5\r\n"}});
    const CFlightModelInfo* child = Info("child.flt");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->maxVelocity, 300.0f);
    EXPECT_EQ(child->bankForce, 5.0f);           // overwritten by the copy
    EXPECT_EQ(child->pushMult, 0.5f);            // a later line wins
    EXPECT_EQ(child->allowedAoaNormalized, 0.5f);  // never copied
    EXPECT_EQ(child->rotationAxis, "y");
    // The copy's own reference was given back; the base stays live only
    // while someone holds it.
    const CFlightModelInfo* base = Info("base.flt");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetRefCount(), 1);
}

TEST_F(InfoFixture, ExtendsChainThatComesBackIsRefusedWithItsLine)
{
    LoadPack({{"a.flt", "maxvelocity = 10\r\nextends = b.flt\r\n"},
              {"b.flt", "maxvelocity = 20\r\nextends = A.FLT\r\nbankforce = 3\r\n"},
              {"self.flt", "extends = self.flt\r\nmaxvelocity = 40\r\n"}});
    CLogRecorder log;
    const CFlightModelInfo* a = Info("a.flt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->maxVelocity, 20.0f);  // b's settings, read without coming back to a
    EXPECT_EQ(a->bankForce, 3.0f);
    EXPECT_TRUE(HasLine(log, kLogError, "b.flt: \"extends\" comes back to a.flt, which is being read; nothing is copied."));
    const CFlightModelInfo* self = Info("self.flt");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->maxVelocity, 40.0f);
    EXPECT_TRUE(
        HasLine(log, kLogError, "self.flt: \"extends\" comes back to self.flt, which is being read; nothing is copied."));
}

TEST_F(InfoFixture, DefaultThatExtendsAMissingFileEndsAtItself)
{
    // The missing name makes the manager stand the default in, which is the
    // file being read.
    LoadPack({{"default.flt", "maxvelocity = 90\r\nextends = missing.flt\r\nbankforce = 2\r\n"}});
    CLogRecorder log;
    const CFlightModelInfo* info = Info("default.flt");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->maxVelocity, 90.0f);
    EXPECT_EQ(info->bankForce, 2.0f);
    EXPECT_TRUE(HasLine(log, kLogError,
                        "default.flt: \"extends\" comes back to default.flt, which is being read; nothing is copied."));
}

TEST_F(InfoFixture, ReloadResetsOnlyWhatUnloadResets)
{
    LoadPack({{"r.flt", "minvelocity = 30\r\nmaxvelocity = 200\r\nbankforce = 9\r\npushmult = 0.5\r\n"
                        "turnratezerovelocity = 1, 2, 3\r\nboostmodel = r_boost.flt\r\n"},
              {"r_boost.flt", "maxvelocity = 400\r\n"}});
    CFlightModelInfo* info = Info("r.flt");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->pBoostModel, nullptr);
    EXPECT_EQ(info->pBoostModel->GetRefCount(), 1);
    EXPECT_EQ(manager->GetLiveCount(), 2u);
    CMemoryStore store;
    store.Open();
    const std::string text = "turnratecornervelocity = 9, 9, 9\r\n";
    store.Write(text.data(), static_cast<uint32_t>(text.size()));
    store.SeekToStart();
    CFlightInfoGenerator generator;
    ASSERT_EQ(generator.ReloadResource(manager.get(), info, "r.flt", store, nullptr, nullptr, 1), 0);
    EXPECT_EQ(info->maxVelocity, 150.0f);
    EXPECT_EQ(info->pushMult, 0.75f);
    ExpectVector(info->turnRateZeroVelocity, Deg(70), Deg(60), Deg(60));
    ExpectVector(info->turnRateCornerVelocity, Deg(9), Deg(9), Deg(9));
    EXPECT_EQ(info->minVelocity, 30.0f);
    EXPECT_EQ(info->bankForce, 9.0f);
    EXPECT_EQ(info->pBoostModel, nullptr);  // given back: only r.flt is live
    EXPECT_EQ(manager->GetLiveCount(), 1u);
}

TEST_F(InfoFixture, BoostAndBrakeModelsAreResourcesOfTheirOwn)
{
    LoadPack({{"f.flt", "boostmodel = f_boost.flt\r\nbrakemodel = f_brake.flt\r\nboostmodel = f_boost2.flt\r\n"},
              {"f_boost.flt", "maxvelocity = 300\r\n"},
              {"f_boost2.flt", "maxvelocity = 350\r\nboostmodel = f_boost.flt\r\nbrakemodel = f_brake.flt\r\n"
                               "extends = f_brake.flt\r\n"},
              {"f_brake.flt", "maxvelocity = 50\r\n"}});
    CLogRecorder log;
    CFlightModelInfo* info = Info("f.flt");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->pBoostModel, nullptr);
    ASSERT_NE(info->pBrakeModel, nullptr);
    EXPECT_EQ(info->pBoostModel->GetNameText(), "f_boost2.flt");  // the second line replaced the first
    EXPECT_EQ(info->pBoostModel->maxVelocity, 350.0f);            // extends copied nothing
    EXPECT_EQ(info->pBoostModel->pBoostModel, nullptr);           // nested model lines ignored
    EXPECT_EQ(info->pBoostModel->pBrakeModel, nullptr);
    EXPECT_EQ(info->pBrakeModel->maxVelocity, 50.0f);
    EXPECT_EQ(info->pBrakeModel->GetRefCount(), 1);
    EXPECT_TRUE(HasLine(log, kLogError, "The boost or brake model (f_boost2.flt) is attempting to extend. Get Tavrin!"));
    // The replaced boost model was given back: f.flt and its two models are live.
    EXPECT_EQ(manager->GetLiveCount(), 3u);
}

TEST_F(InfoFixture, SampleFilesReadAsWritten)
{
    LoadPack({{"default.flt", SamplePackFile("default.flt")},
              {"fighter.flt", SamplePackFile("fighter.flt")},
              {"fighter_boost.flt", SamplePackFile("fighter_boost.flt")},
              {"fighter_brake.flt", SamplePackFile("fighter_brake.flt")}});
    const CFlightModelInfo* fallback = Info("default.flt");
    ASSERT_NE(fallback, nullptr);
    const SFlightSettings defaults;
    EXPECT_EQ(fallback->className, "cflightmodelpyaictrl");
    // The AI's fighter: slower and gentler in pitch and yaw than the
    // resource's defaults, so a player who brakes turns inside it, with the
    // quicker roll its stick movers need; the rest as the defaults.
    EXPECT_EQ(fallback->maxVelocity, 130.0f);
    EXPECT_LT(fallback->maxVelocity, defaults.maxVelocity);
    EXPECT_NEAR(fallback->turnRateMaxVelocity.x, 45.0f * kDegreesToRadians, 1e-6f);
    EXPECT_NEAR(fallback->turnRateCornerVelocity.x, 54.0f * kDegreesToRadians, 1e-6f);
    EXPECT_NEAR(fallback->turnRateCornerVelocity.y, 180.0f * kDegreesToRadians, 1e-6f);
    EXPECT_NEAR(fallback->turnRateCornerVelocity.z, 48.0f * kDegreesToRadians, 1e-6f);
    EXPECT_LT(fallback->turnRateCornerVelocity.x, defaults.turnRateCornerVelocity.x);
    EXPECT_NEAR(fallback->autoLevelRollRate, defaults.autoLevelRollRate, 1e-5f);

    const CFlightModelInfo* fighter = Info("fighter.flt");
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter->className, "cplayerflightmodel");
    EXPECT_EQ(fighter->turnRateMaxVelocitySpeed, 180.0f);
    ASSERT_NE(fighter->pBoostModel, nullptr);
    ASSERT_NE(fighter->pBrakeModel, nullptr);
    EXPECT_EQ(fighter->pBoostModel->maxVelocity, 320.0f);
    EXPECT_EQ(fighter->pBrakeModel->maxVelocity, 70.0f);
}

}  // namespace
