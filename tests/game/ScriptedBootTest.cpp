// flightgame on copies of the sample disc whose start-up script is added to:
// what a mission will put together, checked from outside the program in its
// log, its screen shot and its sound output.
#include <gtest/gtest.h>

#include <string>

#include "support/SampleDiscCopy.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

namespace {

class ScriptedBoot : public testing::Test {
protected:
    TempDir dir{"zov-scripted"};
};

}  // namespace

// The disc copy's own check: an added pack item and lines added to the
// start-up script reach the program, before the script's "Quit".
TEST_F(ScriptedBoot, AddedStartUpLinesAndPackItemsReachTheRun)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("probe.wrl", "#VRML V2.0 utf8\n"
                                  "OnOrEvent { name \"hello\" actions [ ScriptAction { script \"Print hello from "
                                  "the copy\" } ] }\n");
    disc.AddAutoExecLines("OverloadMission probe.wrl\nFireMMgrEvent hello\nPrint last added line");
    const SProgramRun run = disc.Run();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    const size_t hello = run.out.find("hello from the copy"), last = run.out.find("last added line");
    ASSERT_NE(hello, std::string::npos) << run.out;
    ASSERT_NE(last, std::string::npos) << run.out;
    EXPECT_LT(hello, last);
    // The screen shot of the start-up went to the copy's own host root.
    EXPECT_FALSE(ReadScreenShot(disc.HostRoot() / "screen.tga").Empty());
}
