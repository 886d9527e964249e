#pragma once
// The pad's sixteen buttons by name, each with its bit in the button word
// the pad stand-in takes (pad::SetPadButtons) and the input layer reads.
// The controller maps name buttons the same way.
#include <cstdint>
#include <string_view>

struct SPadButtonName {
    const char* name;
    uint32_t bit;
};

inline constexpr SPadButtonName kPadButtonNames[] = {
    {"btn_l2", 0},     {"btn_r2", 1},      {"btn_l1", 2},   {"btn_r1", 3},     {"btn_triangle", 4},
    {"btn_o", 5},      {"btn_x", 6},       {"btn_square", 7}, {"btn_select", 8}, {"btn_joyl", 9},
    {"btn_joyr", 10},  {"btn_start", 11},  {"btn_up", 12},  {"btn_right", 13}, {"btn_down", 14},
    {"btn_left", 15},
};
inline constexpr uint32_t kPadButtonCount = sizeof(kPadButtonNames) / sizeof(kPadButtonNames[0]);

// The bit of a button named exactly (lower case), or -1.
constexpr int32_t FindPadButton(std::string_view name)
{
    for (const SPadButtonName& entry : kPadButtonNames)
        if (name == entry.name) return int32_t(entry.bit);
    return -1;
}
