// The disc index comes from the disc: any bytes must load (or be refused)
// without a crash, a leak, undefined behaviour or a disc scan per record.
// Each input is the index of a small disc; lookups follow the load, and a
// second load must not read the index again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzScratch.h"
#include "core/Log.h"
#include "platform/cdvd/CdFileSystem.h"
#include "storage/CDIndex.h"

namespace discindexfuzz {

namespace {
const std::filesystem::path& Root()
{
    static const std::filesystem::path root = [] {
        const std::filesystem::path dir = MakeFuzzScratch("zov-fuzz-disc");
        std::filesystem::create_directories(dir / "ZOVRNM" / "DATA");
        std::ofstream(dir / "ZOVRNM" / "NOTE.TXT") << "note";
        std::ofstream(dir / "ZOVRNM" / "DATA" / "FILE.BIN") << std::string(3000, 'x');
        return dir;
    }();
    return root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogEcho(0);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    {
        std::ofstream out(Root() / "ZOVRNM" / "ZUDADUVE.CD", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SetDiscRoot(Root());
    UnloadCDIndex();
    CdClearReadLog();

    const uint32_t scansBefore = CdScanCount();
    LoadCDIndex();
    // The layout, and at most one look for files added since.
    if (CdScanCount() > scansBefore + 2) __builtin_trap();
    const size_t reads = CdGetReadLog().size();
    uint32_t start = 0, length = 0;
    for (const char* name : {"NOTE.TXT", "./data/file.bin", "\\X", "", "GONE"}) FindCDFile(name, start, length);
    if (CdGetReadLog().size() != reads) __builtin_trap();  // loaded or refused: never read again
    volatile uint32_t keep = start + length;
    (void)keep;
    return 0;
}

}  // namespace discindexfuzz
