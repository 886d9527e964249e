#pragma once
// One parsed AI definition file ("ai"). It is a plain VRML parse tree under
// a resource type of its own, and unlike the plain tree it may be dropped
// from the resource cache once nothing references it: a brain holds its
// file only while it lives.
#include <cstdint>

#include "storage/VrmlParseTree.h"

constexpr uint16_t kAIVrmlScriptResType = 0x605;

class CAIVrmlParseTree : public CVrmlParseTree {
public:
    explicit CAIVrmlParseTree(CResourceGenerator* generator = nullptr) : CVrmlParseTree(generator) {}
    ~CAIVrmlParseTree() override = default;

    uint16_t GetResTypeID() const override { return kAIVrmlScriptResType; }
    bool IsPurgeable() const override { return true; }
};
