#pragma once
// CVrmlNode is one node of a parsed VRML text: its keyword, lower-cased so
// that keywords are case-insensitive, and its fields by exact, case-sensitive
// name. The node owns its fields, and through them its nested nodes; a name
// given twice keeps the later value. A field found stays where it is until
// the node's fields change.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/VrmlField.h"

class CVrmlNode {
public:
    using FieldEntry = std::pair<std::string, CVrmlField>;
    using FieldList = std::vector<FieldEntry>;

    CVrmlNode() = default;
    ~CVrmlNode();
    CVrmlNode(const CVrmlNode&) = delete;
    CVrmlNode& operator=(const CVrmlNode&) = delete;

    const std::string& GetTypeName() const { return m_typeName; }
    // Stored trimmed and lower-cased.
    void SetTypeName(std::string_view name);

    // Takes the field (and deletes the object handed in); an earlier field
    // of the same name is destroyed. Null is ignored.
    void AddField(const std::string& name, CVrmlField* field);
    // The same for a field built in place; answers the stored field.
    CVrmlField& AddField(const std::string& name, CVrmlField&& field);
    // Exact name; null when the node has no such field. A name given as
    // text is looked up without a copy.
    CVrmlField* FindField(std::string_view name);
    const CVrmlField* FindField(std::string_view name) const;
    // Every field with its name (in the order first given).
    const FieldList& GetFields() const { return m_fields; }
    // Replaces this node's fields by the other node's, moved into storage of
    // their exact number; the other node keeps none (but its storage, for
    // gathering the next node's fields).
    void TakeFieldsFrom(CVrmlNode& other);
    // Destroys every field.
    void ClearFields();

    // Bytes for the resource's accounting, nested nodes included.
    uint32_t ComputeSize() const;

private:
    // Position of the name's field, or the field count.
    size_t Find(std::string_view name) const;

    // The index answers a name given as text without making a string of it.
    struct SNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    using NameIndex = std::unordered_map<std::string, size_t, SNameHash, std::equal_to<>>;

    std::string m_typeName;
    FieldList m_fields;
    // Small nodes are searched in order; large ones get a name index.
    std::unique_ptr<NameIndex> m_pIndex;
};
