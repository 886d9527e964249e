#include "storage/VrmlField.h"

#include <algorithm>
#include <cstring>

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
    std::memcpy(m_inline, other.m_inline, kInlineBytes);
    m_ulStringCount = other.m_ulStringCount;
    m_ulStringCapacity = other.m_ulStringCapacity;
    m_inlineString = std::move(other.m_inlineString);
    m_pHeapStrings = std::move(other.m_pHeapStrings);
    other.ClearStrings();
    other.m_ulCount = 0;
    other.m_ulCapacity = 0;
    other.m_kind = kVrmlFieldNone;
}

void CVrmlField::DestroyNodes()
{
    if (m_kind != kVrmlFieldNode) return;
    CVrmlValue* values = Values();
    for (uint32_t i = 0; i < m_ulCount; ++i) {
        delete values[i].pNode;
        values[i].pNode = nullptr;
    }
}

void CVrmlField::Grow()
{
    const uint32_t capacity = m_pHeap ? m_ulCapacity : InlineCapacity();
    if (m_ulCount < capacity) return;
    const uint32_t grown = capacity * 2;
    auto bytes = AllocateBytes(size_t(grown) * EntrySize());
    std::memcpy(bytes.get(), Bytes(), size_t(m_ulCount) * EntrySize());
    m_pHeap = std::move(bytes);
    m_ulCapacity = grown;
}

void CVrmlField::Append(const CVrmlValue& entry)
{
    Grow();
    Values()[m_ulCount++] = entry;
}

void CVrmlField::Clear()
{
    DestroyNodes();
    m_ulCount = 0;
    m_ulCapacity = 0;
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
    Grow();
    Floats()[m_ulCount++] = value;
}

std::unique_ptr<unsigned char[], CVrmlField::SFreeBytes> CVrmlField::AllocateBytes(size_t count)
{
    // The entries are trivially copied: the storage itself holds them.
    return std::unique_ptr<unsigned char[], SFreeBytes>(static_cast<unsigned char*>(::operator new(count)));
}

std::span<float> CVrmlField::SetFloatCount(size_t count)
{
    Clear();
    m_kind = kVrmlFieldNumber;
    if (count > InlineCapacity()) {
        m_pHeap = AllocateBytes(count * sizeof(float));
        m_ulCapacity = static_cast<uint32_t>(count);
    }
    m_ulCount = static_cast<uint32_t>(count);
    return {Floats(), count};
}

void CVrmlField::SetFloats(std::span<const float> values)
{
    const std::span<float> out = SetFloatCount(values.size());
    if (!values.empty()) std::memcpy(out.data(), values.data(), values.size_bytes());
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
    if (m_kind == kVrmlFieldBool) return Values()[0].bValue;
    if (m_kind == kVrmlFieldNumber) return Floats()[0] != 0.0f;
    return false;
}

float CVrmlField::GetFloat() const
{
    if (m_ulCount == 0) return 0.0f;
    if (m_kind == kVrmlFieldNumber) return Floats()[0];
    if (m_kind == kVrmlFieldBool) return Values()[0].bValue ? 1.0f : 0.0f;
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
    const float* values = Floats();
    vector = CVector3(values[0], values[1], values[2]);
    return 0;
}

CVrmlNode* CVrmlField::GetNode(size_t index) const
{
    if (m_kind != kVrmlFieldNode || index >= m_ulCount) return nullptr;
    return Values()[index].pNode;
}

uint32_t CVrmlField::ComputeSize() const
{
    uint32_t size = kFieldBaseSize;
    if (m_kind == kVrmlFieldString) {
        for (const std::string& s : GetStrings()) size += kStringEntrySize + static_cast<uint32_t>(s.capacity());
        return size;
    }
    size += kEntrySize * m_ulCount;
    if (m_kind == kVrmlFieldNode) {
        const CVrmlValue* values = Values();
        for (uint32_t i = 0; i < m_ulCount; ++i)
            if (values[i].pNode) size += values[i].pNode->ComputeSize();
    }
    return size;
}
