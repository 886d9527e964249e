#pragma once
// The simplest resource kind: the whole contents of a file as a block of
// bytes ("Binary Blob", type 0x0801, extension "bin"). CBinBuffer owns its
// bytes and counts them in its size; CBinGenerator reads them. Blobs are
// purgeable, so they may rest in the resource cache.
#include <cstdint>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CBinBuffer : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x0801;

    CBinBuffer() = default;
    // Unloads.
    ~CBinBuffer() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Frees the data and sets the size back to that of the object.
    void Unload() override;

    // Null when nothing is loaded.
    const uint8_t* GetData() const { return m_pData; }
    uint32_t GetDataSize() const { return m_ulDataSize; }
    // Takes the bytes (allocated with new[]) and adds their count to the size.
    void AdoptData(uint8_t* data, uint32_t count);

private:
    uint8_t* m_pData = nullptr;  // owned
    uint32_t m_ulDataSize = 0;
};

class CBinGenerator : public CStdResGenerator<CBinBuffer> {
public:
    static constexpr uint32_t kClassID = 0x0F004E21;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Binary Blob"; }
    uint16_t GetResTypeID() const override { return CBinBuffer::kResTypeID; }
    const char* GetExtension() const override { return "bin"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
