// packtool: builds, lists and unpacks the game's pack files.
//   packtool build <directory> <pack file> [--version N] [--block SIZE]
//   packtool list <pack file>
//   packtool extract <pack file> <item> <output file>
#include <cstdio>
#include <string>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "packtool/PackTool.h"
#include "packtool/PackWriter.h"

namespace {

constexpr const char* kUsage =
    "usage: packtool build <directory> <pack file> [--version N] [--block SIZE]\n"
    "       packtool list <pack file>\n"
    "       packtool extract <pack file> <item> <output file>\n"
    "build packs every file under <directory> (version 0 to 5, default 5; --block\n"
    "aligns every item on SIZE bytes, 1 to 65536, versions 0, 1, 2 and 5 only).\n"
    "Output files are replaced whole or not at all.\n";

constexpr uint64_t kMaxBlockSize = 65536;

// The arguments after the command that are not options; an unknown option
// is a usage error.
std::vector<std::string> Positional(int argc, char** argv, int first)
{
    std::vector<std::string> names;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (LooksLikeOption(arg)) throw SToolUsageError{"unknown option " + arg};
        names.push_back(arg);
    }
    return names;
}

int Failed(const std::string& error, int exitCode)
{
    std::fprintf(stderr, "packtool: %s\n", error.c_str());
    return exitCode;
}

int Build(int argc, char** argv)
{
    PackWriterOptions options;
    std::vector<std::string> names;
    std::string error;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        uint64_t value = 0;
        if (arg == "--version" || arg == "--block") {
            if (i + 1 >= argc) throw SToolUsageError{arg + " needs a value"};
            const bool version = arg == "--version";
            if (!ParseWholeNumber(arg, argv[++i], version ? 0 : 1, version ? 5 : kMaxBlockSize, value, &error))
                throw SToolUsageError{error};
            if (version) {
                options.version = static_cast<uint8_t>(value);
            } else {
                options.blockAligned = true;
                options.blockSize = static_cast<uint32_t>(value);
            }
        } else if (LooksLikeOption(arg)) {
            throw SToolUsageError{"unknown option " + arg};
        } else {
            names.push_back(arg);
        }
    }
    if (names.size() != 2) throw SToolUsageError{"build takes a directory and a pack file"};
    std::vector<PackWriterItem> items;
    if (!CollectPackItems(names[0], items, &error)) return Failed(error, kToolNoInput);
    std::vector<uint8_t> bytes;
    if (!BuildPackFile(items, options, bytes, &error)) return Failed(names[0] + ": " + error, kToolDataError);
    if (!WriteFileAtomically(names[1], bytes, &error)) return Failed(error, kToolCannotCreate);
    std::printf("packtool: %zu items written to %s (version %u)\n", items.size(), names[1].c_str(), options.version);
    return kToolOK;
}

int List(int argc, char** argv)
{
    const std::vector<std::string> names = Positional(argc, argv, 2);
    if (names.size() != 1) throw SToolUsageError{"list takes one pack file"};
    std::vector<PackListing> items;
    uint8_t version = 0;
    std::string error;
    int failure = kToolDataError;
    if (!ListPack(names[0], items, &version, &error, &failure)) return Failed(error, failure);
    std::printf("version %u, %zu items\n", version, items.size());
    for (const PackListing& item : items)
        std::printf("%10u %10u  %s\n", item.offset, item.length, item.name.c_str());
    return kToolOK;
}

int Extract(int argc, char** argv)
{
    const std::vector<std::string> names = Positional(argc, argv, 2);
    if (names.size() != 3) throw SToolUsageError{"extract takes a pack file, an item and an output file"};
    std::vector<uint8_t> bytes;
    std::string error;
    int failure = kToolDataError;
    if (!ExtractPackItem(names[0], names[1], bytes, &error, &failure)) return Failed(error, failure);
    if (!WriteFileAtomically(names[2], bytes, &error)) return Failed(error, kToolCannotCreate);
    return kToolOK;
}

int Run(int argc, char** argv)
{
    if (argc < 2) throw SToolUsageError{};
    const std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "list") return List(argc, argv);
    if (command == "extract") return Extract(argc, argv);
    throw SToolUsageError{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) { return RunTool("packtool", kUsage, argc, argv, [&] { return Run(argc, argv); }); }
