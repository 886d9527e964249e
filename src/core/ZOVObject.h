#pragma once
// The root of the engine's classes: every object answers its class ID and a
// kind test, which the engine uses instead of run-time type information for
// most decisions. Objects are deleted through their virtual destructor; an
// owner calls Cleanup before an object goes to drop what it holds.
#include <cstdint>

// The base of every kind of creation arguments (game objects and resources
// derive their own); a factory receives them as they were given, or null.
class CZOVObjCreateArgs {
public:
    CZOVObjCreateArgs() = default;
    CZOVObjCreateArgs(const CZOVObjCreateArgs&) = default;
    CZOVObjCreateArgs& operator=(const CZOVObjCreateArgs&) = default;
    virtual ~CZOVObjCreateArgs() = default;
};

class CZOVObject {
public:
    static constexpr uint32_t kClassID = 13;

    CZOVObject() = default;
    CZOVObject(const CZOVObject&) = default;
    CZOVObject& operator=(const CZOVObject&) = default;
    virtual ~CZOVObject() = default;

    virtual uint32_t GetClassID() const = 0;
    // Every class answers true for its own ID and otherwise returns its
    // base's answer; the chain ends here (defined, though pure), where only
    // the root's ID 13 is true:
    //   bool CFoo::IsKindOf(uint32_t id) const
    //   { return id == kClassID || CBar::IsKindOf(id); }
    virtual bool IsKindOf(uint32_t classID) const = 0;
    // Reserved query; every class answers 0.
    virtual uint32_t QueryFirst() const { return 0; }
    // Drops what the object holds; nothing to drop in the root.
    virtual void Cleanup() {}
    // Reserved query; every class answers 0.
    virtual uint32_t QuerySecond() const { return 0; }
};
