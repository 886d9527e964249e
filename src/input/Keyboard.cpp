#include "input/Keyboard.h"

#include <array>
#include <cstring>

namespace {

struct SKeyName {
    uint8_t code;
    const char* name;
};

// The keys that exist; every other code is "Undefined".
constexpr SKeyName kKeyNames[] = {
    {0x00, "KEY_NULL"},       {0x01, "KEY_ESCAPE"},     {0x02, "KEY_1"},          {0x03, "KEY_2"},
    {0x04, "KEY_3"},          {0x05, "KEY_4"},          {0x06, "KEY_5"},          {0x07, "KEY_6"},
    {0x08, "KEY_7"},          {0x09, "KEY_8"},          {0x0a, "KEY_9"},          {0x0b, "KEY_0"},
    {0x0c, "KEY_MINUS"},      {0x0d, "KEY_EQUALS"},     {0x0e, "KEY_BACK"},       {0x0f, "KEY_TAB"},
    {0x10, "KEY_Q"},          {0x11, "KEY_W"},          {0x12, "KEY_E"},          {0x13, "KEY_R"},
    {0x14, "KEY_T"},          {0x15, "KEY_Y"},          {0x16, "KEY_U"},          {0x17, "KEY_I"},
    {0x18, "KEY_O"},          {0x19, "KEY_P"},          {0x1a, "KEY_LBRACKET"},   {0x1b, "KEY_RBRACKET"},
    {0x1c, "KEY_RETURN"},     {0x1d, "KEY_LCONTROL"},   {0x1e, "KEY_A"},          {0x1f, "KEY_S"},
    {0x20, "KEY_D"},          {0x21, "KEY_F"},          {0x22, "KEY_G"},          {0x23, "KEY_H"},
    {0x24, "KEY_J"},          {0x25, "KEY_K"},          {0x26, "KEY_L"},          {0x27, "KEY_SEMICOLON"},
    {0x28, "KEY_APOSTROPHE"}, {0x29, "KEY_GRAVE"},      {0x2a, "KEY_LSHIFT"},     {0x2b, "KEY_BACKSLASH"},
    {0x2c, "KEY_Z"},          {0x2d, "KEY_X"},          {0x2e, "KEY_C"},          {0x2f, "KEY_V"},
    {0x30, "KEY_B"},          {0x31, "KEY_N"},          {0x32, "KEY_M"},          {0x33, "KEY_COMMA"},
    {0x34, "KEY_PERIOD"},     {0x35, "KEY_SLASH"},      {0x36, "KEY_RSHIFT"},     {0x37, "KEY_MULTIPLY"},
    {0x38, "KEY_LMENU"},      {0x39, "KEY_SPACE"},      {0x3a, "KEY_CAPITAL"},    {0x3b, "KEY_F1"},
    {0x3c, "KEY_F2"},         {0x3d, "KEY_F3"},         {0x3e, "KEY_F4"},         {0x3f, "KEY_F5"},
    {0x40, "KEY_F6"},         {0x41, "KEY_F7"},         {0x42, "KEY_F8"},         {0x43, "KEY_F9"},
    {0x44, "KEY_F10"},        {0x45, "KEY_NUMLOCK"},    {0x46, "KEY_SCROLL"},     {0x47, "KEY_NUMPAD7"},
    {0x48, "KEY_NUMPAD8"},    {0x49, "KEY_NUMPAD9"},    {0x4a, "KEY_SUBTRACT"},   {0x4b, "KEY_NUMPAD4"},
    {0x4c, "KEY_NUMPAD5"},    {0x4d, "KEY_NUMPAD6"},    {0x4e, "KEY_ADD"},        {0x4f, "KEY_NUMPAD1"},
    {0x50, "KEY_NUMPAD2"},    {0x51, "KEY_NUMPAD3"},    {0x52, "KEY_NUMPAD0"},    {0x53, "KEY_DECIMAL"},
    {0x57, "KEY_F11"},        {0x58, "KEY_F12"},        {0x64, "KEY_F13"},        {0x65, "KEY_F14"},
    {0x66, "KEY_F15"},        {0x70, "KEY_KANA"},       {0x79, "KEY_CONVERT"},    {0x7b, "KEY_NOCONVERT"},
    {0x7d, "KEY_YEN"},        {0x8d, "KEY_NUMPADEQUALS"}, {0x90, "KEY_CIRCUMFLEX"}, {0x91, "KEY_AT"},
    {0x92, "KEY_COLON"},      {0x93, "KEY_UNDERLINE"},  {0x94, "KEY_KANJI"},      {0x95, "KEY_STOP"},
    {0x96, "KEY_AX"},         {0x97, "KEY_UNLABELED"},  {0x9c, "KEY_NUMPADENTER"}, {0x9d, "KEY_RCONTROL"},
    {0xb3, "KEY_NUMPADCOMMA"}, {0xb5, "KEY_DIVIDE"},    {0xb7, "KEY_SYSRQ"},      {0xb8, "KEY_RMENU"},
    {0xc7, "KEY_HOME"},       {0xc8, "KEY_UP"},         {0xc9, "KEY_PRIOR"},      {0xcb, "KEY_LEFT"},
    {0xcd, "KEY_RIGHT"},      {0xcf, "KEY_END"},        {0xd0, "KEY_DOWN"},       {0xd1, "KEY_NEXT"},
    {0xd2, "KEY_INSERT"},     {0xd3, "KEY_DELETE"},     {0xdb, "KEY_LWIN"},       {0xdc, "KEY_RWIN"},
    {0xdd, "KEY_APPS"},
};

struct SCharRange {
    uint8_t first;
    const char* unshifted;
    const char* shifted;
};

// Runs of consecutive codes and their characters.
constexpr SCharRange kCharRanges[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1e, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2b, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x37, "*", "*"},
    {0x39, " ", " "},
    {0x4a, "-", "-"},
    {0x4e, "+", "+"},
    {0x53, ".", "."},
    {0xb5, "/", "/"},
};

struct SKeyTables {
    std::array<const char*, CKeyboard::kKeyCount> names{};
    std::array<char, CKeyboard::kKeyCount> unshifted{};
    std::array<char, CKeyboard::kKeyCount> shifted{};

    SKeyTables()
    {
        names.fill("Undefined");
        for (const SKeyName& key : kKeyNames) names[key.code] = key.name;
        for (const SCharRange& range : kCharRanges) {
            const size_t count = std::strlen(range.unshifted);
            for (size_t i = 0; i < count; ++i) {
                unshifted[range.first + i] = range.unshifted[i];
                shifted[range.first + i] = range.shifted[i];
            }
        }
    }
};

const SKeyTables& Tables()
{
    static const SKeyTables tables;
    return tables;
}

}  // namespace

CKeyboard::CKeyboard(void* creationArgument) : mpCreationArgument(creationArgument) {}

void CKeyboard::ReleaseEvent(CInputEvent* event) { delete event; }

int32_t CKeyboard::Init(uint32_t deviceIndex, void*)
{
    mDeviceIndex = deviceIndex;
    return 0;
}

bool CKeyboard::IsKeyDown(uint32_t) { return false; }

uint8_t CKeyboard::GetKeyCode(const std::string& keyName)
{
    const SKeyTables& tables = Tables();
    for (uint32_t code = 0; code < kKeyCount; ++code) {
        if (keyName == tables.names[code]) return static_cast<uint8_t>(code);
    }
    return 0;
}

const char* CKeyboard::GetKeyName(uint8_t keyCode) { return Tables().names[keyCode]; }

char CKeyboard::GetCharacter(uint8_t keyCode, bool shifted)
{
    const SKeyTables& tables = Tables();
    return shifted ? tables.shifted[keyCode] : tables.unshifted[keyCode];
}

char CKeyboardEvent::GetCharacter() const { return CKeyboard::GetCharacter(mKeyCode, (mFlags & kShiftHeld) != 0); }
