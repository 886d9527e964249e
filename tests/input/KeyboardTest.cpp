#include "input/Keyboard.h"

#include <gtest/gtest.h>

#include "input/InputEvent.h"

namespace {

TEST(Keyboard, FindsKeyCodesByExactName)
{
    const struct {
        const char* name;
        uint8_t code;
    } cases[] = {
        {"KEY_A", 0x1e},      {"key_a", 0x00},  // names are case-sensitive
        {"KEY_NULL", 0x00},   {"KEY_NOTHING", 0x00}, {"Undefined", 0x54},  // the first undefined code
        {"KEY_ESCAPE", 0x01}, {"KEY_F13", 0x64},     {"KEY_NUMPADENTER", 0x9c},
        {"KEY_APPS", 0xdd},   {"KEY_DELETE", 0xd3},
    };
    for (const auto& c : cases) EXPECT_EQ(CKeyboard::GetKeyCode(c.name), c.code) << c.name;
}

TEST(Keyboard, NamesEveryCodeAndLeavesTheRestUndefined)
{
    EXPECT_STREQ(CKeyboard::GetKeyName(0x1c), "KEY_RETURN");
    EXPECT_STREQ(CKeyboard::GetKeyName(0x55), "Undefined");
    EXPECT_STREQ(CKeyboard::GetKeyName(0xff), "Undefined");
    int defined = 0;
    for (int code = 0; code < 256; ++code) {
        if (std::string(CKeyboard::GetKeyName(static_cast<uint8_t>(code))) != "Undefined") ++defined;
    }
    EXPECT_EQ(defined, 121);
}

TEST(Keyboard, EventsAnswerTheCharacterOfTheirKeyShiftedOrNot)
{
    const struct {
        uint8_t code;
        uint32_t flags;
        char character;
    } cases[] = {
        {0x1e, 2, 'a'},  {0x1e, 6, 'A'},  {0x1c, 2, 0},    {0x02, 6, '!'},  {0x03, 6, '@'},   {0x0d, 2, '='},
        {0x28, 2, '\''}, {0x28, 6, '"'},  {0x29, 6, '~'},  {0x2b, 2, '\\'}, {0x2b, 6, '|'},   {0x35, 6, '?'},
        {0x39, 6, ' '},  {0x4e, 2, '+'},  {0xb5, 6, '/'},  {0x3b, 2, 0},    {0x10, 10, 'q'},  // Control alone
    };
    for (const auto& c : cases) {
        CKeyboardEvent event(c.flags, c.code);
        EXPECT_EQ(event.GetCharacter(), c.character) << std::hex << int(c.code) << " flags " << c.flags;
    }
    EXPECT_EQ(CKeyboardEvent().GetKeyboardIndex(), 0u);
}

}  // namespace
