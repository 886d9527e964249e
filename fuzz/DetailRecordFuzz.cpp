// Detail records come from class files, which come from packages and the
// disc: any bytes must be read (or refused) by each of the three records
// from a memory store without a crash, a leak or undefined behaviour. What
// a record read is written again, copied and emptied, and written again
// once read back, it must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "powers/XGZenthPowerDetails.h"
#include "storage/MemoryStore.h"

namespace detailrecordfuzz {

namespace {
std::vector<uint8_t> Written(const CMetadataEntity& record)
{
    CMemoryStore store;
    store.Open();
    if (record.Write(store) != 0) return {};
    std::vector<uint8_t> bytes(store.GetSize());
    uint32_t count = store.GetSize();
    store.SeekToStart();
    if (count && (store.Read(bytes.data(), count) != 0 || count != bytes.size())) __builtin_trap();
    return bytes;
}

uint32_t Exercise(CMetadataEntity& record, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    uint32_t sink = static_cast<uint32_t>(record.Read(store, 5, 0));
    const std::vector<uint8_t> first = Written(record);
    std::unique_ptr<CMetadataEntity> copy(record.Clone());
    if (!copy || Written(*copy) != first) __builtin_trap();
    // What was written reads back whole and writes the same bytes.
    std::vector<uint8_t> again = first;
    CMemoryStore reread(again.data(), static_cast<uint32_t>(again.size()), true);
    if (copy->Read(reread, 5, 0) != 0 || Written(*copy) != first) __builtin_trap();
    copy->Clear();
    sink += static_cast<uint32_t>(Written(*copy).size());
    return sink;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (SetLogEcho(0), EnlistPowersClasses(), RegisterStaticClasses(), true);
    (void)ready;
    if (size > (1u << 16)) return 0;
    uint32_t sink = 0;
    CXGClassDetails classDetails;
    sink += Exercise(classDetails, data, size);
    sink += static_cast<uint32_t>(classDetails.GetWeaponList().size() + classDetails.GetZenthPowerList().size());
    CXGWeaponDetails weaponDetails;
    sink += Exercise(weaponDetails, data, size);
    CXGZenthPowerDetails powerDetails;
    sink += Exercise(powerDetails, data, size);
    sink += powerDetails.GetPowerClass();
    volatile uint32_t keep = sink;
    (void)keep;
    return 0;
}

}  // namespace detailrecordfuzz
