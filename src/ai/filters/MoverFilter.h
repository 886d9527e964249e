#pragma once
// The base of the mover filters: the hand-over of a new mover to the brain
// or sub-brain whose "movers" list holds the node.
#include <cstdint>

#include "storage/VrmlFilter.h"

class CMover;

class CMoverFilter : public CVrmlFilter {
public:
    ~CMoverFilter() override = default;

    // Adds the mover to the parent brain: 0, 100 for no mover, 1 when the
    // parent is no brain, 18004 when the brain holds it already. A mover
    // that could not be handed over is deleted.
    static int32_t AddToBrain(CMover* mover, CZOVObject* parent);
};
