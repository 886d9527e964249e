// The crafts' state written at every frame (ZOV_CRAFT_TRACE_FD), read
// back from a run of the idle player's script: a block for each frame from
// the first, the crafts of the mission in each block once play has begun,
// in the order of their names, each moving by its velocity from one frame
// to the next; and what the screen shows: the reticle's ring, and each
// craft on the screen on the side of the reticle it lies on from the
// player's craft, or off it when it lies behind.
#include <fcntl.h>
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
    double up[3]{};
    double velocity[3]{};
    double hull = 0.0;
};

struct SScreenLine {
    bool onScreen = false;
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
};

struct SFrame {
    uint64_t frame = 0;
    std::vector<std::string> names;
    std::map<std::string, SCraftLine> crafts;
    bool hasReticle = false;
    double reticle[3]{};
    std::map<std::string, SScreenLine> screen;
};

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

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
        } else if (kind == "reticle") {
            ASSERT_TRUE(open);
            SFrame& frame = frames.back();
            ASSERT_FALSE(frame.hasReticle) << "a second reticle line: " << line;
            words >> frame.reticle[0] >> frame.reticle[1] >> frame.reticle[2];
            ASSERT_FALSE(words.fail()) << line;
            frame.hasReticle = true;
        } else if (kind == "screen" || kind == "offscreen") {
            ASSERT_TRUE(open);
            std::string name;
            SScreenLine shown;
            shown.onScreen = kind == "screen";
            words >> name >> shown.x >> shown.y;
            if (shown.onScreen) words >> shown.radius;
            ASSERT_FALSE(words.fail()) << line;
            ASSERT_TRUE(frames.back().hasReticle) << "a craft on the screen before the reticle: " << line;
            frames.back().screen[name] = shown;
        } else {
            ASSERT_EQ(kind, "craft") << line;
            ASSERT_TRUE(open);
            std::string name;
            SCraftLine craft;
            double* up = craft.up;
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

    // What the screen shows through the first 15 s of play: the ring (12
    // pixels in radius) in the frame, and each craft once, on the screen
    // within the frame or off it. A craft more than 300 units away and more
    // than 10 degrees to one side of the player's nose is drawn on that
    // side of the ring, one behind the player is off the screen, and a
    // craft's drawn size is its size at its distance.
    size_t sided = 0;
    size_t behind = 0;
    for (size_t f = 800; f < 1700 && f < frames.size(); ++f) {
        const SFrame& frame = frames[f];
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_TRUE(frame.hasReticle);
        EXPECT_NEAR(frame.reticle[2], 12.0, 1.0);
        EXPECT_GT(frame.reticle[0], 0.0);
        EXPECT_LT(frame.reticle[0], 640.0);
        EXPECT_GT(frame.reticle[1], 0.0);
        EXPECT_LT(frame.reticle[1], 448.0);
        const SCraftLine& player = frame.crafts.at("pilot");
        double right[3] = {player.forward[1] * player.up[2] - player.forward[2] * player.up[1],
                           player.forward[2] * player.up[0] - player.forward[0] * player.up[2],
                           player.forward[0] * player.up[1] - player.forward[1] * player.up[0]};
        EXPECT_EQ(frame.screen.size(), frame.crafts.size());
        for (const auto& [name, shown] : frame.screen) {
            ASSERT_EQ(frame.crafts.count(name), 1u) << name;
            if (shown.onScreen) {
                EXPECT_GE(shown.x, 0.0) << name;
                EXPECT_LT(shown.x, 640.0) << name;
                EXPECT_GE(shown.y, 0.0) << name;
                EXPECT_LT(shown.y, 448.0) << name;
                EXPECT_GT(shown.radius, 0.0) << name;
            }
            if (name == "pilot") continue;
            const SCraftLine& craft = frame.crafts.at(name);
            double offset[3];
            for (int axis = 0; axis < 3; ++axis) offset[axis] = craft.position[axis] - player.position[axis];
            const double distance = std::sqrt(Dot(offset, offset));
            const double ahead = Dot(offset, player.forward);
            const double side = Dot(offset, right);
            if (ahead < -300.0) {
                EXPECT_FALSE(shown.onScreen) << name << " behind the player";
                ++behind;
            } else if (shown.onScreen && distance > 300.0 && std::abs(side) > std::tan(10.0 * M_PI / 180.0) * ahead) {
                EXPECT_EQ(shown.x > frame.reticle[0], side > 0.0) << name << " at " << side << " to the right";
                ++sided;
            }
        }
    }
    EXPECT_GT(sided, 100u);
    EXPECT_GT(behind, 10u);
    // A craft's drawn radius is its size at its distance: the two's product
    // the same, within 15 % (the eye sits behind the craft, and a craft off
    // the middle is drawn a little wider), while the distance changes by a
    // fifth or more.
    bool ranged = false;
    for (const char* name : {"enemy1", "enemy2", "wingman1"}) {
        double nearest = 1e9, farthest = 0.0, least = 1e9, most = 0.0;
        for (size_t f = 800; f < 1700 && f < frames.size(); ++f) {
            const auto shown = frames[f].screen.find(name);
            if (shown == frames[f].screen.end() || !shown->second.onScreen || !frames[f].crafts.count(name)) continue;
            const SCraftLine& craft = frames[f].crafts.at(name);
            const SCraftLine& player = frames[f].crafts.at("pilot");
            double offset[3];
            for (int axis = 0; axis < 3; ++axis) offset[axis] = craft.position[axis] - player.position[axis];
            const double distance = std::sqrt(Dot(offset, offset));
            if (distance < 300.0) continue;
            nearest = std::min(nearest, distance);
            farthest = std::max(farthest, distance);
            least = std::min(least, shown->second.radius * distance);
            most = std::max(most, shown->second.radius * distance);
        }
        if (farthest < 1.2 * nearest) continue;
        ranged = true;
        EXPECT_LT(most, 1.15 * least) << name << " from " << nearest << " to " << farthest << " units";
    }
    EXPECT_TRUE(ranged) << "a craft seen over a fifth's change in distance";
}

}  // namespace crafttracee2e
