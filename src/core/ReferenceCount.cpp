#include "core/ReferenceCount.h"

#include "core/Log.h"

uint16_t CReferenceCount::AddRefAtLimit()
{
    // A wrap to 0 would let the next Release delete an object still in use.
    ZOV_ASSERT(0xFFFF != m_usReferenceCount, "ReferenceCount");
    return ++m_usReferenceCount;
}

uint16_t CReferenceCount::Release()
{
    ZOV_ASSERT(0 != m_usReferenceCount, "ReferenceCount");
    uint16_t count = --m_usReferenceCount;
    if (count == 0) delete this;
    return count;
}

uint16_t CReferenceCount::DecRefAtZero()
{
    ZOV_ASSERT(0 != m_usReferenceCount, "ReferenceCount");
    return --m_usReferenceCount;
}
