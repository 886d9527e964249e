#pragma once
// A sound file (VAG or VBX) held whole in memory, as the audio client reads
// it ("Generic Sound Buffer", type 2815, extension "vbx"). Its data lies in
// a block aligned to 64 bytes; its memory size is the data size plus 40.
#include <cstdint>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CSound : public CResource {
public:
    static constexpr uint16_t kResTypeID = 2815;
    static constexpr uint32_t kSizeOverhead = 40;

    CSound() = default;
    ~CSound() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Frees the data and the extra block; data size and resident flag 0.
    void Unload() override;
    // Not while the sound is held in sound memory for the whole game.
    bool IsPurgeable() const override { return mucResident != 1; }

    const uint8_t* GetData() const { return mpData; }
    uint32_t GetDataSize() const { return mulDataSize; }
    uint8_t IsResident() const { return mucResident; }
    void SetResident(uint8_t resident) { mucResident = resident; }
    // Takes a block from the aligned-allocation hook.
    void AdoptData(uint8_t* data, uint32_t size);

private:
    uint32_t mulDataSize = 0;
    uint8_t mucResident = 0;
    uint8_t* mpData = nullptr;
    void* mpExtra = nullptr;
};

class CSoundGenerator : public CStdResGenerator<CSound> {
public:
    static constexpr uint32_t kClassID = 23000;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Generic Sound Buffer"; }
    uint16_t GetResTypeID() const override { return CSound::kResTypeID; }
    const char* GetExtension() const override { return "vbx"; }

    // The file's bytes whole: 100 when no memory, 1 when it cannot be read.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
