#pragma once
// The "donothing" node: the idle thinker. It has no fields beyond a
// thinker's name and preconditions.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/filters/ThinkerFilter.h"

class CDoNothingFilter : public CThinkerFilter {
public:
    static constexpr uint32_t kClassID = 20136;

    ~CDoNothingFilter() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CThinkerFilter::IsKindOf(classID); }

    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override;
    void GetKeyword(std::string& keyword) const override { keyword = "donothing"; }
};
