#pragma once
// The one creatable class that is nothing but a game object: a named node of
// the object tree with properties, affiliation, hidden and enabled states and
// the game object's script methods, used as a plain named container (for
// example the parent of a loaded page's widgets).
#include <cstdint>

#include "god/GameObject.h"

class CSimpleGameObject : public CGameObject {
public:
    static constexpr uint32_t kClassID = 0x0F002713;

    CSimpleGameObject() = default;
    ~CSimpleGameObject() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override;
    // True for this class and the game object; otherwise the object base's answer.
    bool IsKindOf(uint32_t classID) const override;
};
