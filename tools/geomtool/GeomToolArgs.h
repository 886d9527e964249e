#pragma once
// geomtool's command line: the command, its positional words and the
// options it takes, numbers parsed whole and range-checked by the tools'
// shared argument parsing. An option another command takes is refused
// with the command named, never ignored.
#include <cstdint>
#include <string>
#include <vector>

struct SGeomToolArgs {
    std::string command;
    std::vector<std::string> words; // positional words after the command
    std::vector<float> sizes;       // prim: the sizes after the output file
    float scale = 1.0f;
    bool collide = false;
    bool flat = false;
    uint32_t colour = 0xFFFFFFFFu;  // 0xAABBGGRR
    uint32_t accent = 0xFFFFFFFFu;  // prim fighter: its nose's colour
    std::string texture;
    std::string animation; // prim: the animation the model's root names
    float offset[3] = {0.0f, 0.0f, 0.0f}; // prim: where the shape's centre lies from the model's origin
    // prim: child nodes of the model's root, each at its position and
    // standing for a game object of its class (an emitter: "CEmitter").
    struct SObjectNode {
        std::string name;
        std::string objectClass;
        float position[3] = {0.0f, 0.0f, 0.0f};
    };
    std::vector<SObjectNode> objectNodes;
    bool help = false;
};

// True with the arguments (or a help request); false with the reason, which
// names the argument and what it takes (empty when no command was given).
// The caller prints the usage and answers 2.
bool ParseGeomToolArgs(const std::vector<std::string>& args, SGeomToolArgs& out, std::string& error);
