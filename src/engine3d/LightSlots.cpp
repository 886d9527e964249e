#include "engine3d/LightSlots.h"

#include "engine3d/LightNode.h"

CLightSlots::~CLightSlots() { Clear(); }

int32_t CLightSlots::Enable(CLightNode* light, bool on) {
    if (!light) return 1;
    const int8_t current = light->GetRendererSlot();
    const bool holds = current >= 0 && current < kNumSlots && mSlots[current] == light;
    if (on) {
        if (holds) return 0;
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
        light->SetRendererSlot(-1);
        light->Release();
    }
    return 0;
}

void CLightSlots::Clear() {
    for (CLightNode*& light : mSlots) {
        if (!light) continue;
        CLightNode* node = light;
        light = nullptr;
        node->SetRendererSlot(-1);
        node->Release();
    }
}

int CLightSlots::GetNumActive() const {
    int n = 0;
    for (const CLightNode* light : mSlots)
        if (light) ++n;
    return n;
}
