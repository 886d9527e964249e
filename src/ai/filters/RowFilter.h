#pragma once
// A node filter that is one row: the row gives kClassID, kKeyword and
// Process (node, parent), which makes the object the node describes, reads
// its fields and hands it to its owner, answering the node's code. The
// transition and mover filters are such rows over their bases.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/VrmlFilter.h"

template <class TRow, class TBase>
class CRowFilter : public TBase {
public:
    static constexpr uint32_t kClassID = TRow::kClassID;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || TBase::IsKindOf(classID); }

    int32_t HandleNode(CVrmlNode& node, CZOVObject*, const std::string&, CAbsGameObjectDB*,
                       std::vector<CVrmlNode*>&, CZOVObject*& childContext, CZOVObject* parent,
                       CZOVObject*& childParent) override
    {
        childContext = nullptr;
        childParent = nullptr;
        return TRow::Process(node, parent);
    }
    void GetKeyword(std::string& keyword) const override { keyword = TRow::kKeyword; }
};

#define ZOV_FILTER_ROW(Row, id, keyword)                             \
    struct Row {                                                     \
        static constexpr uint32_t kClassID = id;                     \
        static constexpr const char* kKeyword = keyword;             \
        static int32_t Process(CVrmlNode& node, CZOVObject* parent); \
    }
