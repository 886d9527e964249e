#include "core/Application.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "core/ZOVException.h"
#include "support/DiscFixture.h"
#include "support/CaptureStdout.h"

namespace {

// Records the phases it is taken through; each answers what the test set.
class CPhaseApp : public CApplication {
public:
    std::vector<std::string> phases;
    int32_t preResult = 0, initResult = 0, runResult = 0;
    uint32_t preSecond = 0, initFirst = 0, initSecond = 0;

    int32_t PreInitialize(uint32_t second) override
    {
        phases.push_back("pre");
        preSecond = second;
        return preResult ? preResult : CApplication::PreInitialize(second);
    }
    int32_t Initialize(uint32_t first, uint32_t second) override
    {
        phases.push_back("init");
        initFirst = first;
        initSecond = second;
        if (initResult) return initResult;
        return CApplication::Initialize(first, second);
    }
    int32_t Run() override
    {
        phases.push_back("run");
        return runResult;
    }
    void Terminate() override
    {
        phases.push_back("terminate");
        CApplication::Terminate();
    }
};

struct LifecycleRecorder : CApplicationLifecycleSink {
    std::vector<int> kinds;
    bool HandleEvent(CApplicationLifecycleEvent& event, CApplicationLifecycleSource*) override
    {
        kinds.push_back(event.ucKind);
        return true;
    }
};

}  // namespace

TEST(Application, DriverRunsThePhasesInOrderAndSkipsShutdownAfterAFailure)
{
    const struct {
        int32_t pre, init, run, expected;
        std::vector<std::string> phases;
        std::vector<int> events;
    } cases[] = {
        {0, 0, 0, 0, {"pre", "init", "run", "terminate"}, {1, 2}},
        {0, 0, 7, 7, {"pre", "init", "run", "terminate"}, {1, 2}},
        {0, 5, 0, 5, {"pre", "init"}, {}},
        {3, 0, 0, 3, {"pre"}, {}},
    };
    for (const auto& c : cases) {
        CPhaseApp app;
        LifecycleRecorder recorder;
        app.AddSink(&recorder);
        app.preResult = c.pre;
        app.initResult = c.init;
        app.runResult = c.run;
        EXPECT_EQ(RunApplication(11, 22), c.expected);
        EXPECT_EQ(app.phases, c.phases);
        EXPECT_EQ(recorder.kinds, c.events);
        EXPECT_EQ(app.preSecond, 22u);
        if (c.pre == 0) {
            EXPECT_EQ(app.initFirst, 11u);
            EXPECT_EQ(app.initSecond, 22u);
        }
        app.RemoveSink(&recorder);
    }
}

TEST(Application, IsTheSingletonForItsLife)
{
    EXPECT_EQ(GetApplication(), nullptr);
    EXPECT_EQ(RunApplication(0, 0), 1);
    {
        CPhaseApp app;
        EXPECT_EQ(GetApplication(), &app);
        EXPECT_EQ(app.GetVersionMajor(), 0u);
        EXPECT_EQ(app.GetBuildDateTime(), "");
        EXPECT_EQ(app.GetApplicationName(), "");
    }
    EXPECT_EQ(GetApplication(), nullptr);
}

TEST(ApplicationDeathTest, SecondApplicationStopsTheProgram)
{
    EXPECT_DEATH(
        {
            CPhaseApp first;
            CPhaseApp second;
        },
        "ASSERT: \"NULL == mpApp\", Filename: Application, Line No\\.: 100");
}

TEST(Application, ProgramArgsAreSharedAndMadeOnce)
{
    CPhaseApp app;
    EXPECT_THROW(app.GetProgramArgs(), ZOVException);
    const char* argv[] = {"game", "-Render:gl"};
    CProgramArgs parsed(2, argv);
    CProgramArgs* args = app.GetProgramArgs();
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(app.GetProgramArgs(), args);
    std::string value;
    EXPECT_EQ(args->GetArgument("render", &value), 1);
    EXPECT_EQ(value, "gl");
    EXPECT_EQ(CProgramArgs::GetInstanceCount(), 2u);
}

struct ApplicationDisc : DiscFixture {};

TEST_F(ApplicationDisc, GameDirectoryComesFromTheConfiguration)
{
    AddFile("ZOV.REG",
            "[HKEY_CURRENT_USER\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez]\n\"GameDir\"=\"host:games/voskar\"\n");
    WriteIndex();
    CPhaseApp app;
    std::string directory = "stale";
    // Without a configuration: the platform's default, the empty string.
    EXPECT_EQ(app.GetGameDirectory(directory), 0);
    EXPECT_EQ(directory, "");
    CConfiguration config("SOFTWARE\\Brennvale\\DI2 Diz Edazuzez", "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez");
    EXPECT_EQ(app.GetGameDirectory(directory), 0);
    EXPECT_EQ(directory, "host:games/voskar");
}

TEST_F(ApplicationDisc, GameDirectoryIsEmptyWithoutTheValue)
{
    AddFile("ZOV.REG", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez]\n\"Other\"=1\n");
    WriteIndex();
    CPhaseApp app;
    CConfiguration config("SOFTWARE\\Brennvale\\DI2 Diz Edazuzez", "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez");
    std::string directory = "stale";
    EXPECT_EQ(app.GetGameDirectory(directory), 0);
    EXPECT_EQ(directory, "");
}
