#include "storage/VrmlNode.h"

#include "core/Utilities.h"

namespace {
// Sizes of the resource's memory accounting; a string counts its capacity.
constexpr uint32_t kNodeBaseSize = 24;
constexpr uint32_t kFieldNameEntrySize = 4;
// Fields most nodes fit in with one allocation.
constexpr size_t kFirstFieldCapacity = 8;
// Beyond this many fields lookups go through the name index.
constexpr size_t kIndexThreshold = 16;

uint32_t StringSize(const std::string& s) { return static_cast<uint32_t>(s.capacity()); }
}  // namespace

CVrmlNode::~CVrmlNode() = default;

void CVrmlNode::SetTypeName(std::string_view name)
{
    m_typeName.assign(name.data(), name.size());
    NormalizeKey(m_typeName, 0);
}

size_t CVrmlNode::Find(std::string_view name) const
{
    if (m_pIndex) {
        const auto it = m_pIndex->find(name);
        return it == m_pIndex->end() ? m_fields.size() : it->second;
    }
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].first == name) return i;
    return m_fields.size();
}

void CVrmlNode::AddField(const std::string& name, CVrmlField* field)
{
    if (!field) return;
    AddField(name, std::move(*field));
    delete field;
}

CVrmlField& CVrmlNode::AddField(const std::string& name, CVrmlField&& field)
{
    const size_t at = Find(name);
    if (at < m_fields.size()) {
        m_fields[at].second = std::move(field);
        return m_fields[at].second;
    }
    if (m_fields.capacity() == 0) m_fields.reserve(kFirstFieldCapacity);
    m_fields.emplace_back(name, std::move(field));
    if (m_pIndex) {
        m_pIndex->emplace(name, at);
    } else if (m_fields.size() > kIndexThreshold) {
        m_pIndex = std::make_unique<NameIndex>();
        for (size_t i = 0; i < m_fields.size(); ++i) m_pIndex->emplace(m_fields[i].first, i);
    }
    return m_fields.back().second;
}

void CVrmlNode::TakeFieldsFrom(CVrmlNode& other)
{
    if (&other == this) return;
    FieldList fields;
    fields.reserve(other.m_fields.size());
    for (FieldEntry& entry : other.m_fields) fields.emplace_back(std::move(entry.first), std::move(entry.second));
    m_fields = std::move(fields);
    m_pIndex = std::move(other.m_pIndex);
    other.m_fields.clear();
}

void CVrmlNode::ClearFields()
{
    m_fields.clear();
    m_pIndex.reset();
}

CVrmlField* CVrmlNode::FindField(std::string_view name)
{
    const size_t at = Find(name);
    return at < m_fields.size() ? &m_fields[at].second : nullptr;
}

const CVrmlField* CVrmlNode::FindField(std::string_view name) const
{
    const size_t at = Find(name);
    return at < m_fields.size() ? &m_fields[at].second : nullptr;
}

uint32_t CVrmlNode::ComputeSize() const
{
    uint32_t size = kNodeBaseSize + StringSize(m_typeName);
    for (const auto& [name, field] : m_fields) size += kFieldNameEntrySize + StringSize(name) + field.ComputeSize();
    return size;
}
