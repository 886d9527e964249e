#pragma once
// The renderer's eight light slots. Switching a light on takes a free slot
// unless it has one; switching it off frees its slot. A slot holds a
// reference on its light node, so a light never goes while it lights the
// scene. Lighting is off while no light holds a slot.
#include <cstdint>

class CLightNode;

class CLightSlots {
public:
    static constexpr int kNumSlots = 8;

    CLightSlots() = default;
    CLightSlots(const CLightSlots&) = delete;
    CLightSlots& operator=(const CLightSlots&) = delete;
    // Frees every slot.
    ~CLightSlots();

    // 0; 1 when on and all slots are taken.
    int32_t Enable(CLightNode* light, bool on);
    // Frees every slot (renderer shut-down).
    void Clear();
    // The light in slot i, none when free.
    CLightNode* GetLight(int slot) const { return slot >= 0 && slot < kNumSlots ? mSlots[slot] : nullptr; }
    int GetNumActive() const;
    bool IsLightingEnabled() const { return GetNumActive() > 0; }

private:
    CLightNode* mSlots[kNumSlots] = {};
};
