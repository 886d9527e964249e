#pragma once
// CVrmlField is one field value of a parsed VRML node: booleans, numbers,
// nested nodes or strings, in the order written, and whether the value stood
// between brackets. The field owns its nested nodes. The accessors answer for
// the first entries and never read past the list: a field with too few
// entries, or of another kind, gives the accessor's default (GetVec3f fails).
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "geometry/Vector3.h"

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
    std::span<const CVrmlValue> GetValues() const { return {Data(), m_ulCount}; }
    std::span<const std::string> GetStrings() const { return {Strings(), m_ulStringCount}; }
    size_t GetValueCount() const { return m_ulCount; }

    // Bytes for the resource's accounting, nested nodes included.
    uint32_t ComputeSize() const;

private:
    // Vectors, colours and single values fit in the field itself; longer
    // lists move to the heap.
    static constexpr uint32_t kInlineValues = 4;

    void DestroyNodes();
    void Append(const CVrmlValue& entry);
    void TakeValues(CVrmlField& other);
    CVrmlValue* Data() { return m_pHeap ? m_pHeap.get() : m_inline; }
    const CVrmlValue* Data() const { return m_pHeap ? m_pHeap.get() : m_inline; }
    std::string* Strings() { return m_pHeapStrings ? m_pHeapStrings.get() : &m_inlineString; }
    const std::string* Strings() const { return m_pHeapStrings ? m_pHeapStrings.get() : &m_inlineString; }
    void ClearStrings();

    uint8_t m_kind = kVrmlFieldNone;
    bool m_bracketed = false;
    uint32_t m_ulCount = 0;
    uint32_t m_ulCapacity = kInlineValues;
    CVrmlValue m_inline[kInlineValues];
    // Blocks of values taken without clearing them first: every entry below
    // the count is written before it is read.
    struct SFreeValues {
        void operator()(CVrmlValue* values) const { ::operator delete(values); }
    };
    static std::unique_ptr<CVrmlValue, SFreeValues> AllocateValues(size_t count);
    std::unique_ptr<CVrmlValue, SFreeValues> m_pHeap;
    // The strings likewise: one in the field, more on the heap.
    uint32_t m_ulStringCount = 0;
    uint32_t m_ulStringCapacity = 1;
    std::string m_inlineString;
    std::unique_ptr<std::string[]> m_pHeapStrings;
};
