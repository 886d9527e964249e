#pragma once
// The base of the filters whose nodes become thinkers of an agent (the
// agent node included): the thinker's name and preconditions, and its
// hand-over to the enclosing agent. A thinker node follows one pattern:
// create the thinker, read the common fields, hand the thinker to the
// queued preconditions as their parent, read its own fields, then
// AddToParent.
#include <cstdint>
#include <vector>

#include "storage/VrmlFilter.h"

class CAbsGameObjectDB;
class CThinker;

class CThinkerFilter : public CVrmlFilter {
public:
    // A thinker node without "name" (or with an empty one).
    static constexpr int32_t kNoName = 16000;

    ~CThinkerFilter() override = default;

    // Names the thinker from "name" and queues its "preconditions": 0, or
    // kNoName (nothing queued) when the node has no name.
    static int32_t ReadCommonFields(CVrmlNode& node, CThinker* thinker, std::vector<CVrmlNode*>& children);
    // Enters the thinker in the database under its agent (a thinker the
    // database refuses, nameless or with a name the agent already uses,
    // stays with the agent alone) and adds it to the agent. 101 for no
    // thinker; 1 when the parent is no agent or the agent refuses it. A
    // thinker that could not be handed over is destroyed.
    static int32_t AddToParent(CThinker* thinker, CZOVObject* parent, CAbsGameObjectDB* database);
};
