#include "storage/BinaryBlob.h"

#include <new>

#include "core/Factory.h"
#include "storage/Storage.h"

CBinBuffer::~CBinBuffer() { Unload(); }

void CBinBuffer::Unload()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_ulDataSize = 0;
    SetSize(static_cast<uint32_t>(sizeof(CBinBuffer)));
}

void CBinBuffer::AdoptData(uint8_t* data, uint32_t count)
{
    m_pData = data;
    m_ulDataSize = count;
    AddSize(count);
}

int32_t CBinGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    CBinBuffer* blob = dynamic_cast<CBinBuffer*>(resource);
    if (!blob) return kResourceFailed;
    const uint32_t size = item.GetSize();
    // An empty file still gives a (zero-byte) data block.
    uint8_t* buffer = new (std::nothrow) uint8_t[size == 0 ? 1 : size];
    if (!buffer) return kResourceOutOfMemory;
    uint32_t count = size;
    if (size != 0 && item.Read(buffer, count) != 0) {
        delete[] buffer;
        return kResourceFailed;
    }
    blob->Unload();
    blob->AdoptData(buffer, count);
    return 0;
}
