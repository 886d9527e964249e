#pragma once
// A 16-bit reference count for shared objects. Holders take a reference with
// AddRef and give it back with Release; the Release that takes the count to
// 0 deletes the object through its virtual destructor. Owners that decide
// themselves when an object goes (the resource manager, the game-object
// database) count with AddRef and DecRef instead.
#include <cstdint>

class CReferenceCount {
public:
    CReferenceCount() = default;
    // A copy is a new object: it starts without references.
    CReferenceCount(const CReferenceCount&) {}
    CReferenceCount& operator=(const CReferenceCount&) { return *this; }
    virtual ~CReferenceCount() = default;

    // Takes one reference; returns the new count. Asserts on overflow.
    uint16_t AddRef()
    {
        if (m_usReferenceCount == 0xFFFF) [[unlikely]] return AddRefAtLimit();
        return ++m_usReferenceCount;
    }
    // Gives one reference back; returns the new count. At 0 the object is
    // deleted (do not touch it afterwards). Asserts when there is none.
    uint16_t Release();
    // Gives one reference back without ever deleting; returns the new count.
    // Asserts when there is none.
    uint16_t DecRef()
    {
        if (m_usReferenceCount == 0) [[unlikely]] return DecRefAtZero();
        return --m_usReferenceCount;
    }

    uint16_t GetRefCount() const { return m_usReferenceCount; }
    // For owners that reset an object to its initial state.
    void SetRefCount(uint16_t count) { m_usReferenceCount = count; }

private:
    // The checked forms, out of line: they report the misuse, then count.
    uint16_t AddRefAtLimit();
    uint16_t DecRefAtZero();

    uint16_t m_usReferenceCount = 0;
};
