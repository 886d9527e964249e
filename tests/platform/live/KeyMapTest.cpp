#include "platform/live/KeyMap.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/pad/PadButtons.h"
#include "support/SourceTree.h"

namespace {

CKeyMap::STarget Target(const CKeyMap& map, const char* key)
{
    return map.Find(uint32_t(SDL_GetScancodeFromName(key)));
}

}  // namespace

// The map the program finds without any set-up gives the keys the README's
// controls table names.
TEST(KeyMap, TheDefaultMapHoldsTheControlsTable)
{
    unsetenv("ZOV_KEY_MAP");
    CKeyMap map;
    std::string error;
    ASSERT_TRUE(map.LoadFromEnvironment(error)) << error;
    struct SCase {
        const char* key;
        const char* button;
    };
    for (const SCase& c : {SCase{"Return", "btn_start"}, SCase{"Keypad Enter", "btn_start"},
                           SCase{"Backspace", "btn_select"}, SCase{"Space", "btn_x"}, SCase{"X", "btn_x"},
                           SCase{"C", "btn_o"}, SCase{"Z", "btn_square"}, SCase{"V", "btn_triangle"},
                           SCase{"Q", "btn_l1"}, SCase{"E", "btn_r1"}, SCase{"1", "btn_l2"}, SCase{"3", "btn_r2"},
                           SCase{"F", "btn_joyl"}, SCase{"H", "btn_joyr"}, SCase{"I", "btn_up"},
                           SCase{"K", "btn_down"}, SCase{"J", "btn_left"}, SCase{"L", "btn_right"}}) {
        const CKeyMap::STarget target = Target(map, c.key);
        EXPECT_EQ(target.kind, CKeyMap::EKind::kButton) << c.key;
        EXPECT_EQ(target.button, FindPadButton(c.button)) << c.key;
    }
    struct SStick {
        const char* key;
        uint8_t stick;
        uint8_t direction;
    };
    for (const SStick& c : {SStick{"Up", 0, CKeyMap::kUp}, SStick{"Down", 0, CKeyMap::kDown},
                            SStick{"Left", 0, CKeyMap::kLeft}, SStick{"Right", 0, CKeyMap::kRight},
                            SStick{"W", 1, CKeyMap::kUp}, SStick{"S", 1, CKeyMap::kDown},
                            SStick{"A", 1, CKeyMap::kLeft}, SStick{"D", 1, CKeyMap::kRight}}) {
        const CKeyMap::STarget target = Target(map, c.key);
        EXPECT_EQ(target.kind, CKeyMap::EKind::kStick) << c.key;
        EXPECT_EQ(target.stick, c.stick) << c.key;
        EXPECT_EQ(target.direction, c.direction) << c.key;
    }
    EXPECT_EQ(map.GetMappedKeyCount(), 26u);
    EXPECT_EQ(Target(map, "G").kind, CKeyMap::EKind::kNone);
}

TEST(KeyMap, ReadsNamesInAnyCaseWithSpacesCommentsAndBlankLines)
{
    CKeyMap map;
    std::string error;
    ASSERT_TRUE(map.Parse("# mine\n\n  btn_l1\tleft shift \r\nstick_right_left  KEYPAD 4\n", "mine.keys", error))
        << error;
    EXPECT_EQ(Target(map, "Left Shift").button, FindPadButton("btn_l1"));
    EXPECT_EQ(Target(map, "Keypad 4").kind, CKeyMap::EKind::kStick);
    EXPECT_EQ(Target(map, "Keypad 4").stick, 1);
    EXPECT_EQ(Target(map, "Keypad 4").direction, CKeyMap::kLeft);
    EXPECT_EQ(map.GetMappedKeyCount(), 2u);
}

TEST(KeyMap, RefusesABadLineNamingTheFileAndLineAndKeepsTheMapItHad)
{
    struct SCase {
        std::string_view text;
        const char* error;
    };
    const SCase cases[] = {
        {"btn_x X\nbtn_q Y\n",
         "my.keys:2: 'btn_q' is neither a pad button (btn_x, btn_start, ...) nor a stick direction (stick_left_up, "
         "..., stick_right_right)"},
        {"\n\nstick_left_north Up\n", "my.keys:3: 'stick_left_north' is neither a pad button (btn_x, btn_start, "
                                      "...) nor a stick direction (stick_left_up, ..., stick_right_right)"},
        {"BTN_X X\n", "my.keys:1: 'BTN_X' is neither a pad button (btn_x, btn_start, ...) nor a stick direction "
                      "(stick_left_up, ..., stick_right_right)"},
        {"btn_start\n", "my.keys:1: no key after 'btn_start'"},
        {"btn_start   \t\n", "my.keys:1: no key after 'btn_start'"},
        {"btn_start Enter\n", "my.keys:1: no key is named 'Enter'"},
        // SDL would read the name only up to the zero byte.
        {std::string_view("btn_x A\0junk\n", 13), "my.keys:1: no key is named 'A\\x00junk'"},
        {std::string_view("btn_x \0\n", 8), "my.keys:1: no key is named '\\x00'"},
        {"btn_x X\n# c\nbtn_o x\n", "my.keys:3: the key 'x' is mapped already on line 1"},
    };
    for (const SCase& c : cases) {
        CKeyMap map;
        std::string error;
        ASSERT_TRUE(map.Parse("btn_start Return\n", "good.keys", error));
        EXPECT_FALSE(map.Parse(c.text, "my.keys", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(Target(map, "Return").button, FindPadButton("btn_start")) << c.text;
        EXPECT_EQ(map.GetMappedKeyCount(), 1u) << c.text;
    }
}

// A map that binds no key would leave the keyboard dead: refused, naming
// the file.
TEST(KeyMap, AMapThatBindsNoKeyIsRefused)
{
    for (const char* text : {"", "\n\n", "# nothing yet\n  \t\n# still nothing\n"}) {
        CKeyMap map;
        std::string error;
        ASSERT_TRUE(map.Parse("btn_start Return\n", "good.keys", error));
        EXPECT_FALSE(map.Parse(text, "my.keys", error)) << text;
        EXPECT_EQ(error, "my.keys: no key bound") << text;
        EXPECT_EQ(map.GetMappedKeyCount(), 1u) << text;
    }
}

TEST(KeyMap, TheSettingNamesTheFileAndAMissingFileIsNamed)
{
    setenv("ZOV_KEY_MAP", "/nonexistent/my.keys", 1);
    CKeyMap map;
    std::string error;
    EXPECT_FALSE(map.LoadFromEnvironment(error));
    EXPECT_EQ(error, "/nonexistent/my.keys: No such file or directory");
    // Set but empty: the default map.
    setenv("ZOV_KEY_MAP", "", 1);
    EXPECT_TRUE(map.LoadFromEnvironment(error)) << error;
    EXPECT_EQ(map.GetMappedKeyCount(), 26u);
    unsetenv("ZOV_KEY_MAP");
}

// The default map is built into the program from data/keys/default.keys as
// it was at the build: the program has it wherever it is run from, and no
// path of the tree it was built in.
TEST(KeyMap, TheDefaultMapIsTheTreesFileBuiltIn)
{
    std::ifstream in(SourceDir() / "data/keys/default.keys", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(CKeyMap::DefaultMap(), file);
}
