#pragma once
// The "subbrain" node: a brain serving under another brain (a turret's),
// the top of a turret's AI definition file. It is named and read as a
// brain is and entered in the database under its parent (at the top, the
// object the caller passed: for a turret the object the turret belongs
// to), but given neither to the AI task nor to any brain: the turret
// set-up hands it to its owner.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/VrmlFilter.h"

class CSubBrainFilter : public CVrmlFilter {
public:
    static constexpr uint32_t kClassID = 20124;

    ~CSubBrainFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CVrmlFilter::IsKindOf(classID); }

    // 0; 1 without a name, for transitions without "thinkers", or when the
    // database refuses the sub-brain (destroyed then); 100 when none can be
    // made.
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
    void GetKeyword(std::string& keyword) const override { keyword = "subbrain"; }
};
