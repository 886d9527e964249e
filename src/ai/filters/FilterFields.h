#pragma once
// Field readers shared by the AI node filters. Each looks the field up by
// its exact name and leaves the output alone when the node lacks it; a
// field of another kind than the one read yields the accessor's default.
#include <string>
#include <string_view>
#include <vector>

#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace aifilter {

// Degrees to radians, as AI definition files write their angles.
constexpr float kDegreesToRadians = 0.017453292f;

// The node's field of exactly this name, or null: what the node's own
// FindField answers (a node holds each name once), without making a string
// of the name for each look-up. AI nodes hold a handful of fields.
inline const CVrmlField* FindField(const CVrmlNode& node, std::string_view name)
{
    for (const auto& [fieldName, field] : node.GetFields())
        if (fieldName == name) return &field;
    return nullptr;
}

inline bool ReadFloat(const CVrmlNode& node, std::string_view name, float& out)
{
    const CVrmlField* field = FindField(node, name);
    if (!field) return false;
    out = field->GetFloat();
    return true;
}

inline bool ReadBool(const CVrmlNode& node, std::string_view name, bool& out)
{
    const CVrmlField* field = FindField(node, name);
    if (!field) return false;
    out = field->GetBool();
    return true;
}

inline bool ReadString(const CVrmlNode& node, std::string_view name, std::string& out)
{
    const CVrmlField* field = FindField(node, name);
    if (!field) return false;
    out = field->GetString();
    return true;
}

// Appends the nested nodes of a node-list field; false when the node has no
// such field (an empty list is a field).
inline bool AppendNodes(const CVrmlNode& node, std::string_view name, std::vector<CVrmlNode*>& children)
{
    const CVrmlField* field = FindField(node, name);
    if (!field) return false;
    if (field->GetKind() != kVrmlFieldNode) return true;
    children.reserve(children.size() + field->GetValueCount());
    for (size_t i = 0; i < field->GetValueCount(); ++i) {
        if (CVrmlNode* nested = field->GetNode(i)) children.push_back(nested);
    }
    return true;
}

// True when the node-list field holds at least one node.
inline bool HasNodes(const CVrmlNode& node, std::string_view name)
{
    const CVrmlField* field = FindField(node, name);
    return field && field->GetKind() == kVrmlFieldNode && field->GetValueCount() != 0;
}

}  // namespace aifilter
