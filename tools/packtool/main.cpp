// packtool: builds, lists and unpacks the game's pack files.
//   packtool build <directory> <pack file> [--version N] [--block SIZE]
//   packtool list <pack file>
//   packtool extract <pack file> <item> <output file>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "packtool/PackTool.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: packtool build <directory> <pack file> [--version N] [--block SIZE]\n"
                 "       packtool list <pack file>\n"
                 "       packtool extract <pack file> <item> <output file>\n");
    return 2;
}

int Build(int argc, char** argv)
{
    if (argc < 4) return Usage();
    PackWriterOptions options;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version" && i + 1 < argc)
            options.version = static_cast<uint8_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--block" && i + 1 < argc) {
            options.blockAligned = true;
            options.blockSize = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else
            return Usage();
    }
    std::vector<PackWriterItem> items;
    std::string error;
    if (!CollectPackItems(argv[2], items, &error) || !WritePackFile(argv[3], items, options, &error)) {
        std::fprintf(stderr, "packtool: %s\n", error.c_str());
        return 1;
    }
    std::printf("packtool: %zu items written to %s (version %u)\n", items.size(), argv[3], options.version);
    return 0;
}

int List(int argc, char** argv)
{
    if (argc != 3) return Usage();
    std::vector<PackListing> items;
    uint8_t version = 0;
    std::string error;
    if (!ListPack(argv[2], items, &version, &error)) {
        std::fprintf(stderr, "packtool: %s\n", error.c_str());
        return 1;
    }
    std::printf("version %u, %zu items\n", version, items.size());
    for (const PackListing& item : items)
        std::printf("%10u %10u  %s\n", item.offset, item.length, item.name.c_str());
    return 0;
}

int Extract(int argc, char** argv)
{
    if (argc != 5) return Usage();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ExtractPackItem(argv[2], argv[3], bytes, &error)) {
        std::fprintf(stderr, "packtool: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "packtool: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "list") return List(argc, argv);
    if (command == "extract") return Extract(argc, argv);
    return Usage();
}
