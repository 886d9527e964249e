// Runs one fuzz target's entry point once over each file it is given, or
// over every file of each directory it is given, without fuzzing: the test
// suite's way of running the targets' seeds under the compilers and
// sanitizers of its own build, where libFuzzer's driver is not to be had.
// One program holds every target (each compiled with its entry point
// renamed, listed in SeedTargets.inc, which the build writes); the first
// argument names the one to run. Options in libFuzzer's form ("-runs=0")
// are accepted and ignored, so the rest of the command line serves both
// drivers. A command line it cannot run (no target, an unknown one, no
// inputs) ends with 64, as the tools' do.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "common/ToolArguments.h"

namespace {

struct SeedTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
};

}  // namespace

// The declarations of the renamed entry points and kSeedTargets, the table
// of SeedTarget that names them.
#include "SeedTargets.inc"

namespace {

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void PrintUsage(const char* program)
{
    std::printf("usage: %s TARGET [-libFuzzer-option ...] FILE|DIRECTORY ...\n"
                "Runs the fuzz target once over each file, in name order, and reports how many ran.\n"
                "Targets:",
                program);
    for (const SeedTarget& target : kSeedTargets) std::printf(" %s", target.name);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage(argv[0]);
            return 0;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "%s: no target named (--help lists them)\n", argv[0]);
        return kToolUsage;
    }
    const SeedTarget* target = nullptr;
    for (const SeedTarget& candidate : kSeedTargets)
        if (std::string(candidate.name) == argv[1]) target = &candidate;
    if (target == nullptr) {
        std::fprintf(stderr, "%s: no fuzz target named \"%s\" (--help lists them)\n", argv[0], argv[1]);
        return kToolUsage;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.empty() && argument[0] == '-') continue;
        std::error_code error;
        if (std::filesystem::is_directory(argument, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument, error))
                if (entry.is_regular_file()) files.push_back(entry.path());
            if (error) {
                std::fprintf(stderr, "%s: cannot list %s: %s\n", argv[0], argument.c_str(), error.message().c_str());
                return 1;
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.emplace_back(argument);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no input files\n", argv[0]);
        return kToolUsage;
    }
    std::vector<uint8_t> bytes;
    // An empty input still comes at an address, as libFuzzer gives it.
    static const uint8_t kNoBytes = 0;
    for (const std::filesystem::path& input : inputs) {
        if (!ReadWhole(input, bytes)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
            return 1;
        }
        target->testOneInput(bytes.empty() ? &kNoBytes : bytes.data(), bytes.size());
    }
    std::printf("%s %s: ran %zu inputs\n", argv[0], target->name, inputs.size());
    return 0;
}
