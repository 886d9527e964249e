#pragma once
// The named objects of a mission file: conditions and chain actions. The
// mission filters hand them around as CZOVObject (the filter manager's type)
// and attach a nested node's condition to its parent with AddChild.
#include <cstdint>
#include <string>

#include "core/ZOVObject.h"

class CMissionCondition;

// A named object. It has no class ID of its own and answers the root's.
class CNamedParentObject : public CZOVObject {
public:
    CNamedParentObject() = default;
    CNamedParentObject(const CNamedParentObject&) = delete;
    CNamedParentObject& operator=(const CNamedParentObject&) = delete;
    ~CNamedParentObject() override = default;

    uint32_t GetClassID() const override { return CZOVObject::kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == CZOVObject::kClassID; }

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }

private:
    std::string mName;
};

// The common base of conditions and chain actions: a parent that accepts
// nested conditions.
class CMissionMgrObject : public CNamedParentObject {
public:
    // 0 when the child was taken, else a non-zero result (nothing changes).
    virtual int32_t AddChild(CNamedParentObject* child) = 0;
    // The same for a child known to be a condition: kinds that hold
    // sub-conditions take it without checking its class again.
    virtual int32_t AddChildCondition(CMissionCondition* condition);
};
