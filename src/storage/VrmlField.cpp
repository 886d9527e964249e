#include "storage/VrmlField.h"

#include <algorithm>

#include "storage/VrmlNode.h"

namespace {
// Sizes of the resource's memory accounting; a string counts its capacity.
constexpr uint32_t kFieldBaseSize = 26;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kStringEntrySize = 4;
}  // namespace

CVrmlField::~CVrmlField() { DestroyNodes(); }

CVrmlField::CVrmlField(CVrmlField&& other) noexcept { TakeValues(other); }

CVrmlField& CVrmlField::operator=(CVrmlField&& other) noexcept
{
    if (this == &other) return *this;
    DestroyNodes();
    TakeValues(other);
    return *this;
}

void CVrmlField::TakeValues(CVrmlField& other)
{
    m_kind = other.m_kind;
    m_bracketed = other.m_bracketed;
    m_ulCount = other.m_ulCount;
    m_ulCapacity = other.m_ulCapacity;
    m_pHeap = std::move(other.m_pHeap);
    std::copy(other.m_inline, other.m_inline + kInlineValues, m_inline);
    m_ulStringCount = other.m_ulStringCount;
    m_ulStringCapacity = other.m_ulStringCapacity;
    m_inlineString = std::move(other.m_inlineString);
    m_pHeapStrings = std::move(other.m_pHeapStrings);
    other.ClearStrings();
    other.m_ulCount = 0;
    other.m_ulCapacity = kInlineValues;
    other.m_kind = kVrmlFieldNone;
}

void CVrmlField::DestroyNodes()
{
    if (m_kind != kVrmlFieldNode) return;
    CVrmlValue* values = Data();
    for (uint32_t i = 0; i < m_ulCount; ++i) {
        delete values[i].pNode;
        values[i].pNode = nullptr;
    }
}

void CVrmlField::Append(const CVrmlValue& entry)
{
    if (m_ulCount == m_ulCapacity) {
        const uint32_t capacity = m_ulCapacity * 2;
        auto grown = AllocateValues(capacity);
        std::copy(Data(), Data() + m_ulCount, grown.get());
        m_pHeap = std::move(grown);
        m_ulCapacity = capacity;
    }
    Data()[m_ulCount++] = entry;
}

void CVrmlField::Clear()
{
    DestroyNodes();
    m_ulCount = 0;
    m_ulCapacity = kInlineValues;
    m_pHeap.reset();
    // A field cleared and filled anew must not show the strings of before.
    ClearStrings();
    m_kind = kVrmlFieldNone;
}

void CVrmlField::SetBool(bool value)
{
    Clear();
    m_kind = kVrmlFieldBool;
    CVrmlValue entry;
    entry.bValue = value;
    Append(entry);
}

void CVrmlField::SetNode(CVrmlNode* node)
{
    Clear();
    m_kind = kVrmlFieldNode;
    CVrmlValue entry;
    entry.pNode = node;
    Append(entry);
}

void CVrmlField::AddFloat(float value)
{
    if (m_kind != kVrmlFieldNumber) {
        Clear();
        m_kind = kVrmlFieldNumber;
    }
    CVrmlValue entry;
    entry.fValue = value;
    Append(entry);
}

std::unique_ptr<CVrmlValue, CVrmlField::SFreeValues> CVrmlField::AllocateValues(size_t count)
{
    // The values are trivially copied: the storage itself holds them.
    return std::unique_ptr<CVrmlValue, SFreeValues>(static_cast<CVrmlValue*>(::operator new(count * sizeof(CVrmlValue))));
}

void CVrmlField::SetFloats(std::span<const float> values)
{
    Clear();
    m_kind = kVrmlFieldNumber;
    if (values.size() > m_ulCapacity) {
        m_pHeap = AllocateValues(values.size());
        m_ulCapacity = static_cast<uint32_t>(values.size());
    }
    CVrmlValue* data = Data();
    for (size_t i = 0; i < values.size(); ++i) data[i].fValue = values[i];
    m_ulCount = static_cast<uint32_t>(values.size());
}

void CVrmlField::AddNode(CVrmlNode* node)
{
    if (m_kind != kVrmlFieldNode) {
        Clear();
        m_kind = kVrmlFieldNode;
    }
    CVrmlValue entry;
    entry.pNode = node;
    Append(entry);
}

void CVrmlField::AddString(std::string_view text)
{
    if (m_kind != kVrmlFieldString) {
        Clear();
        m_kind = kVrmlFieldString;
    }
    if (m_ulStringCount == m_ulStringCapacity) {
        const uint32_t capacity = m_ulStringCapacity * 2;
        std::unique_ptr<std::string[]> grown(new std::string[capacity]);
        std::move(Strings(), Strings() + m_ulStringCount, grown.get());
        m_inlineString.clear();
        m_pHeapStrings = std::move(grown);
        m_ulStringCapacity = capacity;
    }
    Strings()[m_ulStringCount++].assign(text.data(), text.size());
}

void CVrmlField::ClearStrings()
{
    m_ulStringCount = 0;
    m_ulStringCapacity = 1;
    m_inlineString.clear();
    m_pHeapStrings.reset();
}

bool CVrmlField::GetBool() const
{
    if (m_ulCount == 0) return false;
    if (m_kind == kVrmlFieldBool) return Data()[0].bValue;
    if (m_kind == kVrmlFieldNumber) return Data()[0].fValue != 0.0f;
    return false;
}

float CVrmlField::GetFloat() const
{
    if (m_ulCount == 0) return 0.0f;
    if (m_kind == kVrmlFieldNumber) return Data()[0].fValue;
    if (m_kind == kVrmlFieldBool) return Data()[0].bValue ? 1.0f : 0.0f;
    return 0.0f;
}

const std::string& CVrmlField::GetString() const
{
    static const std::string kEmpty;
    return m_ulStringCount == 0 ? kEmpty : Strings()[0];
}

int32_t CVrmlField::GetVec3f(CVector3& vector) const
{
    if (m_kind != kVrmlFieldNumber || m_ulCount < 3) return 1;
    const CVrmlValue* values = Data();
    vector = CVector3(values[0].fValue, values[1].fValue, values[2].fValue);
    return 0;
}

CVrmlNode* CVrmlField::GetNode(size_t index) const
{
    if (m_kind != kVrmlFieldNode || index >= m_ulCount) return nullptr;
    return Data()[index].pNode;
}

uint32_t CVrmlField::ComputeSize() const
{
    uint32_t size = kFieldBaseSize;
    if (m_kind == kVrmlFieldString) {
        for (const std::string& s : GetStrings()) size += kStringEntrySize + static_cast<uint32_t>(s.capacity());
        return size;
    }
    const CVrmlValue* values = Data();
    for (uint32_t i = 0; i < m_ulCount; ++i) {
        size += kEntrySize;
        if (m_kind == kVrmlFieldNode && values[i].pNode) size += values[i].pNode->ComputeSize();
    }
    return size;
}
