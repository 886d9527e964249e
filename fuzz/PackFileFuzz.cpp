// Pack files and their recovery adjuncts come from outside: any bytes must
// open (or be refused) without a crash, a leak or undefined behaviour, as
// read-only and as writable packages, through a marked file's recovery,
// and through a change and its index rewrite. Every item handed out must
// read inside the file, and a pack that was changed must open again.
//
// Input: one flags byte, two bytes giving the pack's length (the rest is
// the adjunct), the pack, the adjunct.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/MemoryFileSystem.h"
#include "core/Log.h"
#include "storage/BinPackage.h"
#include "storage/MemoryStore.h"

namespace packfilefuzz {

namespace {
uint32_t ReadEveryItem(CBinPackage& package)
{
    uint32_t sink = 0;
    std::vector<std::string> names;
    if (package.GetItemNames(names) != kStorageOK) return 0;
    std::vector<uint8_t> bytes;
    for (const std::string& name : names) {
        // A name the file holds unnormalised (capitals, blanks) is not
        // found by a lookup, which normalises: both answers are fine.
        CPackageItemInfo info;
        if (package.GetItemInfo(name, info) == kStorageOK) sink += info.length;
        CStorage* item = nullptr;
        if (package.OpenItem(name, item) != kStorageOK) continue;
        bytes.resize(item->GetSize());
        uint32_t count = static_cast<uint32_t>(bytes.size());
        item->Read(bytes.data(), count);
        for (uint32_t i = 0; i < count; ++i) sink += bytes[i];
        package.CloseItem(item);
    }
    std::vector<std::string> order;
    package.GetItemOrder(order);
    CPackageInfo info;
    package.GetInfo(info);
    return sink + static_cast<uint32_t>(order.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogEcho(0);
        return true;
    }();
    (void)quiet;
    if (size < 3 || size > (1u << 20)) return 0;
    const uint8_t flags = data[0];
    const size_t packLength = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const uint8_t* pack = data + 3;
    const uint8_t* adjunct = pack + packLength;
    const size_t adjunctLength = size - 3 - packLength;

    uint32_t sink = 0;
    {
        // Over an outside storage, with and without the window pool.
        std::vector<uint8_t> copy(pack, pack + packLength);
        CMemoryStore store(copy.data(), static_cast<uint32_t>(copy.size()), true);
        store.Open();
        CBinPackage package(&store, (flags & 1) != 0);
        if (package.Open() == kStorageOK) sink += ReadEveryItem(package);
    }

    CMemoryFileSystem fs;
    fs.Put("p.pak", std::vector<uint8_t>(pack, pack + packLength));
    if (flags & 2) fs.Put("p.pak.Recover", std::vector<uint8_t>(adjunct, adjunct + adjunctLength));
    const bool readOnly = (flags & 4) != 0;
    bool changed = false;
    {
        CMemoryBinPackage package(fs, "p.pak", readOnly, (flags & 8) != 0);
        if (package.Open() == kStorageOK) {
            sink += ReadEveryItem(package);
            std::vector<std::string> names;
            package.GetItemNames(names);
            if (!readOnly && !names.empty()) {
                changed = package.RemoveItem(names.front()) == kStorageOK;
                if (names.size() > 1) changed |= package.RenameItem(names.back(), "renamed") == kStorageOK;
                if (flags & 16) package.Flush();
            }
            changed = package.Close() == kStorageOK && changed;
        }
    }
    if (changed) {
        // A change that was written must leave a pack that opens.
        CMemoryBinPackage package(fs, "p.pak", true, false);
        if (package.Open() != kStorageOK) __builtin_trap();
        sink += ReadEveryItem(package);
    }
    volatile uint32_t keep = sink;
    (void)keep;
    return 0;
}

}  // namespace packfilefuzz
