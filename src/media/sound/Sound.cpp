#include "media/sound/Sound.h"

#include <cstring>

#include "core/Log.h"
#include "core/MemoryHooks.h"
#include "storage/FileProblem.h"
#include "storage/Storage.h"

namespace {

constexpr size_t kDataAlignment = 64;

}  // namespace

CSound::~CSound() { Unload(); }

void CSound::Unload()
{
    HookedDeallocate(mpData);
    HookedDeallocate(mpExtra);
    mpData = nullptr;
    mpExtra = nullptr;
    mulDataSize = 0;
    mucResident = 0;
    SetSize(kSizeOverhead);
}

void CSound::AdoptData(uint8_t* data, uint32_t size)
{
    mpData = data;
    mulDataSize = size;
    SetSize(size + kSizeOverhead);
}

int32_t CSoundGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                      uint8_t)
{
    CSound* sound = dynamic_cast<CSound*>(resource);
    if (!sound) return kResourceFailed;
    const uint32_t size = item.GetSize();
    // An empty sound would play nothing while every play of it succeeded.
    if (size == 0) {
        Log(kLogError, "Sound resource %s is empty: no sound can be played from it.",
            DescribePackItem(sound->GetNameText(), package).c_str());
        return kResourceFailed;
    }
    auto* data = static_cast<uint8_t*>(HookedAllocateAligned(kDataAlignment, size));
    if (!data) return kResourceOutOfMemory;
    if (item.SeekToStart() != 0) {
        HookedDeallocate(data);
        return kResourceFailed;
    }
    if (const uint8_t* direct = item.GetDirectPointer()) {
        std::memcpy(data, direct, size);
    } else {
        uint32_t count = size;
        if (size != 0 && (item.Read(data, count) != 0 || count != size)) {
            HookedDeallocate(data);
            return kResourceFailed;
        }
    }
    sound->Unload();
    sound->AdoptData(data, size);
    return 0;
}
