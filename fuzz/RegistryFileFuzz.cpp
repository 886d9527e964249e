// The registry file comes from outside: any bytes must read into a key tree
// and load into the configuration without a crash, a leak, undefined
// behaviour or time beyond the file's size. Each input is the whole
// "zov.reg" of a host root; the tree is walked through every handle call and
// both configuration trees are loaded from it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

#include "FuzzScratch.h"
#include "core/Configuration.h"
#include "core/FileRegistry.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "platform/host/HostFileIo.h"

namespace registryfilefuzz {

namespace {
const std::filesystem::path& Root()
{
    static const std::filesystem::path root = [] {
        return MakeFuzzScratch("zov-fuzz-reg");
    }();
    return root;
}

void Walk(CFileRegistry& registry, const CFileRegistryNode& node, uint32_t& sink)
{
    CFileRegistryKey key;
    if (registry.OpenSubkey(CFileRegistryKey(), node.path, key) != 0) return;
    uint32_t values = 0, subkeys = 0;
    key.GetValueCount(values);
    key.GetSubkeyCount(subkeys);
    for (uint32_t i = 0; i < values; ++i) {
        std::string name;
        CValue value;
        if (key.EnumValue(i, name, value) == 0) sink += static_cast<uint32_t>(name.size() + value.ToString().size());
        CValue again;
        if (key.QueryValue(name, again) != 0) __builtin_trap();
    }
    for (uint32_t i = 0; i < subkeys; ++i) {
        std::string name;
        key.EnumSubkey(i, name);
        sink += static_cast<uint32_t>(name.size());
    }
    // Nesting is bounded by the reader, so walking it by recursion is safe.
    for (const CFileRegistryNode* child : node.subkeys) Walk(registry, *child, sink);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetLogEcho(0);
        SetStorageMedium(kMediumHost);
        SetHostRoot(Root());
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    {
        std::ofstream out(Root() / "zov.reg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    uint32_t sink = 0;
    {
        CFileRegistry registry("zov.reg");
        for (const CFileRegistryNode* node : registry.GetTopLevelKeys()) Walk(registry, *node, sink);
    }
    {
        CConfiguration config("SOFTWARE\\Test", "SOFTWARE\\Test");
        CValue value;
        config.GetValue("", "a", value, kConfigBoth);
        std::list<std::string> names;
        config.GetSubkeyNames("", names, kConfigBoth);
        for (const std::string& name : names) config.GetValue(name, "", value, kConfigBoth);
        config.GetPlatformValue("", value);
        sink += static_cast<uint32_t>(names.size());
    }
    volatile uint32_t keep = sink;
    (void)keep;
    return 0;
}

}  // namespace registryfilefuzz
