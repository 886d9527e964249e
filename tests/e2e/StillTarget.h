// A hostile craft that sits still where a scenario puts it, measured from
// the player's start in the sample mission (the pilot starts facing north,
// +y, with +x to its right), and a line of the mission's own for each blow
// of the player's projectiles on it. Placed from the mission file as it
// stands, so that a mission whose start moves keeps the target where the
// scenario needs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace stilltarget {

// The mission's block of the craft named, "CreateInstance { ... }"; empty
// when it has none.
inline std::string InstanceBlock(const std::string& mission, const std::string& name)
{
    for (size_t at = mission.find("CreateInstance {"); at != std::string::npos;
         at = mission.find("CreateInstance {", at + 1)) {
        const size_t end = mission.find("\n}", at);
        if (end == std::string::npos) break;
        const std::string block = mission.substr(at, end + 2 - at);
        if (block.find("name \"" + name + "\"") != std::string::npos) return block;
    }
    return {};
}

// The mission's lines for the target "target" at right and ahead of the
// pilot's start (at its height), and for each blow of the pilot's
// projectiles on it: the line given, printed.
inline std::string TargetLines(const std::string& mission, double right, double ahead, const std::string& line)
{
    const std::string pilot = InstanceBlock(mission, "pilot");
    EXPECT_FALSE(pilot.empty()) << "the mission has no craft \"pilot\"";
    EXPECT_EQ(pilot.find("orientation"), std::string::npos) << "the pilot no longer starts facing north";
    const size_t at = pilot.find("position ");
    double x = 0, y = 0, z = 0;
    EXPECT_NE(at, std::string::npos) << pilot;
    if (at != std::string::npos) std::istringstream(pilot.substr(at + 9)) >> x >> y >> z;
    char position[96];
    std::snprintf(position, sizeof position, "%.1f %.1f %.1f", x + right, y + ahead, z);
    return std::string("\nCreateInstance {\n  class \"CSampleFighter\"\n  name \"target\"\n  affiliation \"hostile\"\n"
                       "  radaraffiliation \"hostile\"\n  position ") +
           position +
           "\n}\n\nOnProjectileCollision {\n  name \"targethit\"\n  craft \"target\"\n  damager \"pilot\"\n  repeats 0\n"
           "  actions [ ScriptAction { script \"Print " +
           line + "\" } ]\n}\n";
}

// A mission of the sample mission's scene and pilot alone, and the target.
inline std::string TargetPracticeMission(const std::string& mission, double right, double ahead,
                                         const std::string& line)
{
    const size_t scene = mission.find("LoadScene {");
    EXPECT_NE(scene, std::string::npos) << "the mission stages no scene";
    const std::string staging =
        scene == std::string::npos ? std::string() : mission.substr(scene, mission.find('\n', scene) - scene);
    return "#VRML V2.0 utf8\n" + staging + "\n" + InstanceBlock(mission, "pilot") + "\n" +
           TargetLines(mission, right, ahead, line);
}

}  // namespace stilltarget
