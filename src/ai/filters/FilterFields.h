#pragma once
// Field readers shared by the AI node filters. Each looks the field up by
// its exact name and leaves the output alone when the node lacks it; a
// field of another kind than the one read yields the accessor's default.
#include <string>
#include <string_view>
#include <vector>

#include "core/Utilities.h"
#include "geometry/math/Vector3.h"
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

// Three numbers; a field with fewer leaves the output alone and reads as
// missing.
inline bool ReadVector(const CVrmlNode& node, std::string_view name, CVector3& out)
{
    const CVrmlField* field = FindField(node, name);
    return field && field->GetVec3f(out) == 0;
}

inline bool ReadString(const CVrmlNode& node, std::string_view name, std::string& out)
{
    const CVrmlField* field = FindField(node, name);
    if (!field) return false;
    out = field->GetString();
    return true;
}

// A text of a file as a key: trimmed and lower-cased as NormalizeKey does.
// Files mostly write their names in that form already; such a text is used
// where it stands, any other is normalised in a copy. The text must outlive
// the key.
class CKeyText {
public:
    explicit CKeyText(const std::string& text)
    {
        if (IsKey(text)) {
            mView = text;
            return;
        }
        mCopy = text;
        NormalizeKey(mCopy, 0);
        mView = mCopy;
    }
    CKeyText(const CKeyText&) = delete;
    CKeyText& operator=(const CKeyText&) = delete;

    std::string_view View() const { return mView; }

private:
    static bool IsKey(std::string_view text)
    {
        if (text.empty()) return true;
        if (name_words::IsBlank(text.front()) || name_words::IsBlank(text.back())) return false;
        for (const char c : text)
            if (c >= 'A' && c <= 'Z') return false;
        return true;
    }

    std::string mCopy;
    std::string_view mView;
};

// The full name of an object named `leaf` under the named owner, built in
// one allocation.
inline std::string ChildName(const std::string& owner, std::string_view leaf)
{
    std::string name;
    name.reserve(owner.size() + 1 + leaf.size());
    name.append(owner).append(1, '\\').append(leaf);
    return name;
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
