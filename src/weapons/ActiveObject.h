#pragma once
// The base of scene-graph game objects that advance themselves once a frame.
// The active-object controller collects every one in the database and calls
// Update with the frame's real time (at most 50 ms) and game time; an object
// that answers false has finished and is destroyed through the database.
// Abstract: the class is known to the database by name only.
#include <cstdint>

#include "engine3d/SGGameObject.h"

class CActiveObject : public CSGGameObject {
public:
    static constexpr uint32_t kClassID = 16091;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSGGameObject::IsKindOf(classID); }

    // One frame: true keeps the object, false ends it.
    virtual bool Update(float realMs, float gameMs) = 0;
};
