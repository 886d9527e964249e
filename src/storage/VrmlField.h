#pragma once
// CVrmlField is one field value of a parsed VRML node: booleans, numbers,
// nested nodes or strings, in the order written, and whether the value stood
// between brackets. The field owns its nested nodes. The accessors answer for
// the first entries and never read past the list: a field with too few
// entries, or of another kind, gives the accessor's default (GetVec3f fails).
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "geometry/math/Vector3.h"

class CVrmlNode;

// Field kinds.
enum : uint8_t {
    kVrmlFieldNone = 0,    // freshly made or cleared
    kVrmlFieldBool = 1,
    kVrmlFieldNumber = 5,
    kVrmlFieldNode = 6,
    kVrmlFieldString = 7,
};

// One entry of the value list; which member holds depends on the field's kind.
struct CVrmlValue {
    union {
        bool bValue;
        float fValue;
        CVrmlNode* pNode;  // owned by the field
    };
    CVrmlValue() : pNode(nullptr) {}
};

// A field's entries in order, each handed out as a CVrmlValue (by value: a
// number field keeps its numbers as plain floats, four bytes each).
class CVrmlValueList {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CVrmlValue;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CVrmlValue;

        iterator() = default;
        iterator(const CVrmlValueList* list, size_t index) : m_list(list), m_index(index) {}
        CVrmlValue operator*() const { return (*m_list)[m_index]; }
        CVrmlValue operator[](difference_type n) const { return (*m_list)[m_index + n]; }
        iterator& operator++() { ++m_index; return *this; }
        iterator operator++(int) { iterator was = *this; ++m_index; return was; }
        iterator& operator--() { --m_index; return *this; }
        iterator operator--(int) { iterator was = *this; --m_index; return was; }
        iterator& operator+=(difference_type n) { m_index += n; return *this; }
        iterator& operator-=(difference_type n) { m_index -= n; return *this; }
        iterator operator+(difference_type n) const { return iterator(m_list, m_index + n); }
        friend iterator operator+(difference_type n, const iterator& it) { return it + n; }
        iterator operator-(difference_type n) const { return iterator(m_list, m_index - n); }
        difference_type operator-(const iterator& other) const
        {
            return static_cast<difference_type>(m_index) - static_cast<difference_type>(other.m_index);
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }
        auto operator<=>(const iterator& other) const { return m_index <=> other.m_index; }

    private:
        const CVrmlValueList* m_list = nullptr;
        size_t m_index = 0;
    };

    CVrmlValueList(const CVrmlValue* values, const float* floats, size_t count)
        : m_values(values), m_floats(floats), m_count(count)
    {
    }
    CVrmlValue operator[](size_t index) const
    {
        if (!m_floats) return m_values[index];
        CVrmlValue value;
        value.fValue = m_floats[index];
        return value;
    }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, m_count); }

private:
    const CVrmlValue* m_values;  // booleans and nodes
    const float* m_floats;       // numbers; null for the other kinds
    size_t m_count;
};

class CVrmlField {
public:
    CVrmlField() = default;
    ~CVrmlField();
    CVrmlField(const CVrmlField&) = delete;
    CVrmlField& operator=(const CVrmlField&) = delete;
    // A move hands over the entries and nested nodes; the source is left
    // cleared. Assigning destroys what the target held.
    CVrmlField(CVrmlField&& other) noexcept;
    CVrmlField& operator=(CVrmlField&& other) noexcept;

    // Each setter clears the field when its kind differs, then stores.
    void SetBool(bool value);         // always clears: one entry
    void SetNode(CVrmlNode* node);    // always clears: one entry; takes the node
    void AddFloat(float value);
    // Sets the field to these numbers (kind number), in one block of their
    // exact size.
    void SetFloats(std::span<const float> values);
    // Sets the field to `count` numbers (kind number) in one block of that
    // size, and answers the block for the caller to fill.
    std::span<float> SetFloatCount(size_t count);
    void AddNode(CVrmlNode* node);    // takes the node
    void AddString(std::string_view text);
    // Destroys nested nodes, empties the value and string lists and sets
    // kind 0. The bracketed flag stays.
    void Clear();

    uint8_t GetKind() const { return m_kind; }
    bool IsBracketed() const { return m_bracketed; }
    void SetBracketed(bool bracketed) { m_bracketed = bracketed; }

    // The first entry: a boolean field's value, or a number field's value
    // other than 0; false otherwise.
    bool GetBool() const;
    // The first entry: a number field's value, 1 or 0 for a boolean field;
    // 0 otherwise.
    float GetFloat() const;
    // The first string, or the empty text when there is none.
    const std::string& GetString() const;
    // 0 with the first three numbers as x, y, z; 1 (the vector untouched)
    // when the field is not a number field or holds fewer than three.
    int32_t GetVec3f(CVector3& vector) const;
    // The nested node at the index of a node field, or null.
    CVrmlNode* GetNode(size_t index = 0) const;

    // For walking every entry in order.
    CVrmlValueList GetValues() const
    {
        return CVrmlValueList(Values(), m_kind == kVrmlFieldNumber ? Floats() : nullptr, m_ulCount);
    }
    // A number field's numbers, in order; empty for the other kinds.
    std::span<const float> GetFloats() const
    {
        return m_kind == kVrmlFieldNumber ? std::span<const float>(Floats(), m_ulCount) : std::span<const float>();
    }
    std::span<const std::string> GetStrings() const { return {Strings(), m_ulStringCount}; }
    size_t GetValueCount() const { return m_ulCount; }

    // Bytes for the resource's accounting, nested nodes included.
    uint32_t ComputeSize() const;

private:
    // Vectors, colours and single values fit in the field itself (four
    // booleans or nodes, eight numbers); longer lists move to the heap.
    static constexpr uint32_t kInlineBytes = 32;

    void DestroyNodes();
    // The entry size of the field's kind: a float for numbers, else a CVrmlValue.
    size_t EntrySize() const { return m_kind == kVrmlFieldNumber ? sizeof(float) : sizeof(CVrmlValue); }
    uint32_t InlineCapacity() const { return static_cast<uint32_t>(kInlineBytes / EntrySize()); }
    // Room for one more entry of the field's kind.
    void Grow();
    void Append(const CVrmlValue& entry);
    void TakeValues(CVrmlField& other);
    unsigned char* Bytes() { return m_pHeap ? m_pHeap.get() : m_inline; }
    const unsigned char* Bytes() const { return m_pHeap ? m_pHeap.get() : m_inline; }
    CVrmlValue* Values() { return reinterpret_cast<CVrmlValue*>(Bytes()); }
    const CVrmlValue* Values() const { return reinterpret_cast<const CVrmlValue*>(Bytes()); }
    float* Floats() { return reinterpret_cast<float*>(Bytes()); }
    const float* Floats() const { return reinterpret_cast<const float*>(Bytes()); }
    std::string* Strings() { return m_pHeapStrings ? m_pHeapStrings.get() : &m_inlineString; }
    const std::string* Strings() const { return m_pHeapStrings ? m_pHeapStrings.get() : &m_inlineString; }
    void ClearStrings();

    uint8_t m_kind = kVrmlFieldNone;
    bool m_bracketed = false;
    uint32_t m_ulCount = 0;
    uint32_t m_ulCapacity = 0;  // entries of the field's kind; 0 while the entries are in the field
    alignas(CVrmlValue) unsigned char m_inline[kInlineBytes];
    // Blocks of entries taken without clearing them first: every entry below
    // the count is written before it is read.
    struct SFreeBytes {
        void operator()(unsigned char* bytes) const { ::operator delete(bytes); }
    };
    static std::unique_ptr<unsigned char[], SFreeBytes> AllocateBytes(size_t count);
    std::unique_ptr<unsigned char[], SFreeBytes> m_pHeap;
    // The strings likewise: one in the field, more on the heap.
    uint32_t m_ulStringCount = 0;
    uint32_t m_ulStringCapacity = 1;
    std::string m_inlineString;
    std::unique_ptr<std::string[]> m_pHeapStrings;
};
