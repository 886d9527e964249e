#include "engine3d/LightSlots.h"

#include "engine3d/LightNode.h"

CLightSlots::~CLightSlots() { Clear(); }

int32_t CLightSlots::Enable(CLightNode* light, bool on) {
    if (!light) return 1;
    // The table, not the node's slot number, says whether this renderer
    // holds the light: a node may have been handed from another renderer.
    int current = -1;
    for (int i = 0; i < kNumSlots && current < 0; ++i)
        if (mSlots[i] == light) current = i;
    const bool holds = current >= 0;
    if (on) {
        if (holds) {
            light->SetRendererSlot(static_cast<int8_t>(current));
            return 0;
        }
        for (int i = 0; i < kNumSlots; ++i) {
            if (mSlots[i]) continue;
            mSlots[i] = light;
            light->SetRendererSlot(static_cast<int8_t>(i));
            light->AddRef();
            return 0;
        }
        return 1;
    }
    if (holds) {
        mSlots[current] = nullptr;
        if (light->GetRendererSlot() == current) light->SetRendererSlot(-1);
        light->Release();
    }
    return 0;
}

void CLightSlots::Clear() {
    for (CLightNode*& light : mSlots) {
        if (!light) continue;
        CLightNode* node = light;
        light = nullptr;
        if (node->GetRendererSlot() == static_cast<int8_t>(&light - mSlots)) node->SetRendererSlot(-1);
        node->Release();
    }
}

int CLightSlots::GetNumActive() const {
    int n = 0;
    for (const CLightNode* light : mSlots)
        if (light) ++n;
    return n;
}
