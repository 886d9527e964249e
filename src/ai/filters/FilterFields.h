#pragma once
// Field readers shared by the AI node filters. Each looks the field up by
// its exact name and leaves the output alone when the node lacks it; a
// field of another kind than the one read yields the accessor's default.
#include <string>
#include <vector>

#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace aifilter {

// Degrees to radians, as AI definition files write their angles.
constexpr float kDegreesToRadians = 0.017453292f;

inline bool ReadFloat(CVrmlNode& node, const char* name, float& out)
{
    const CVrmlField* field = node.FindField(name);
    if (!field) return false;
    out = field->GetFloat();
    return true;
}

inline bool ReadBool(CVrmlNode& node, const char* name, bool& out)
{
    const CVrmlField* field = node.FindField(name);
    if (!field) return false;
    out = field->GetBool();
    return true;
}

inline bool ReadString(CVrmlNode& node, const char* name, std::string& out)
{
    const CVrmlField* field = node.FindField(name);
    if (!field) return false;
    out = field->GetString();
    return true;
}

// Appends the nested nodes of a node-list field; false when the node has no
// such field (an empty list is a field).
inline bool AppendNodes(CVrmlNode& node, const char* name, std::vector<CVrmlNode*>& children)
{
    const CVrmlField* field = node.FindField(name);
    if (!field) return false;
    if (field->GetKind() != kVrmlFieldNode) return true;
    for (size_t i = 0; i < field->GetValueCount(); ++i) {
        if (CVrmlNode* nested = field->GetNode(i)) children.push_back(nested);
    }
    return true;
}

// True when the node-list field holds at least one node.
inline bool HasNodes(CVrmlNode& node, const char* name)
{
    const CVrmlField* field = node.FindField(name);
    return field && field->GetKind() == kVrmlFieldNode && field->GetValueCount() != 0;
}

}  // namespace aifilter
