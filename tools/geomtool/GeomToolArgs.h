#pragma once
// geomtool's argument parsing, kept apart so it can move onto the tools'
// shared parser: positional words and the options of each command, numbers
// parsed whole and range-checked.
#include <cstdint>
#include <string>
#include <vector>

struct SGeomToolArgs {
    std::string command;
    std::vector<std::string> words; // positional words after the command
    float scale = 1.0f;
    bool collide = false;
    bool flat = false;
    uint32_t colour = 0xFFFFFFFFu;  // 0xAABBGGRR
    std::string texture;
    std::string animation; // prim: the animation the model's root names
    bool help = false;
};

// True with the arguments; false with the reason (the caller prints the
// usage and answers 2).
bool ParseGeomToolArgs(const std::vector<std::string>& args, SGeomToolArgs& out, std::string& error);
// A float of the whole text, finite and within [lo, hi].
bool ParseNumber(const std::string& text, float lo, float hi, float& out);
