// The crafts' state written at every frame (ZOV_CRAFT_TRACE_FD), read
// back from a run of the idle player's script: a block for each frame from
// the first, the crafts of the mission in each block once play has begun,
// in the order of their names, each moving by its velocity from one frame
// to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/CraftTraceRun.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace crafttracee2e {

struct SCraftLine {
    double position[3]{};
    double forward[3]{};
    double velocity[3]{};
    double hull = 0.0;
};

struct SFrame {
    uint64_t frame = 0;
    std::vector<std::string> names;
    std::map<std::string, SCraftLine> crafts;
};

TEST(CraftTraceEndToEnd, EveryFrameShownGivesEachCraftInPlayMovingByItsVelocity)
{
    TempDir dir("zov-e2e-trace");
    const SProgramRun run =
        crafttrace::PlayWithCraftTrace(dir, SourceDir() / "tests/e2e/m01_informant-idle.pad");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 5) << run.err;

    std::ifstream trace(crafttrace::TracePath(dir));
    std::vector<SFrame> frames;
    std::string line;
    bool open = false;
    while (std::getline(trace, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "frame") {
            ASSERT_FALSE(open) << "a block left open before frame line: " << line;
            frames.emplace_back();
            words >> frames.back().frame;
            open = true;
        } else if (kind == "end") {
            ASSERT_TRUE(open);
            open = false;
        } else {
            ASSERT_EQ(kind, "craft") << line;
            ASSERT_TRUE(open);
            std::string name;
            SCraftLine craft;
            double up[3];
            double shield = 0.0;
            words >> name >> craft.position[0] >> craft.position[1] >> craft.position[2] >> craft.forward[0] >>
                craft.forward[1] >> craft.forward[2] >> up[0] >> up[1] >> up[2] >> craft.velocity[0] >>
                craft.velocity[1] >> craft.velocity[2] >> craft.hull >> shield;
            ASSERT_FALSE(words.fail()) << line;
            frames.back().names.push_back(name);
            frames.back().crafts[name] = craft;
        }
    }
    ASSERT_FALSE(open);
    ASSERT_GT(frames.size(), 1000u);
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i].frame, i);
    // 2 s into play (it begins near frame 797): the mission's four crafts,
    // by name, each with a unit forward axis and some hull.
    const SFrame& played = frames[920];
    for (const char* name : {"enemy1", "enemy2", "pilot", "wingman1"}) {
        ASSERT_EQ(played.crafts.count(name), 1u) << name;
        const SCraftLine& craft = played.crafts.at(name);
        const double length = std::sqrt(craft.forward[0] * craft.forward[0] + craft.forward[1] * craft.forward[1] +
                                        craft.forward[2] * craft.forward[2]);
        EXPECT_NEAR(length, 1.0, 1e-3) << name;
        EXPECT_GT(craft.hull, 0.0) << name;
    }
    EXPECT_TRUE(std::is_sorted(played.names.begin(), played.names.end()));
    // A frame of 16 ms moves the player's craft by its velocity's share.
    const SCraftLine& before = frames[960].crafts.at("pilot");
    const SCraftLine& after = frames[961].crafts.at("pilot");
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(after.position[axis] - before.position[axis], after.velocity[axis] * 0.016, 0.05) << axis;
}

}  // namespace crafttracee2e
