// Runs a fuzz target's entry point once over each file it is given, or over
// every file of each directory it is given, without fuzzing: the test
// suite's way of running the targets' seeds under the compilers and
// sanitizers of its own build, where libFuzzer's driver is not to be had.
// Options in libFuzzer's form ("-runs=0") are accepted and ignored, so one
// command line serves both drivers.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf("usage: %s [-libFuzzer-option ...] FILE|DIRECTORY ...\n"
                        "Runs the fuzz target once over each file, in name order, and reports how many ran.\n",
                        argv[0]);
            return 0;
        }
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
        return 2;
    }
    std::vector<uint8_t> bytes;
    for (const std::filesystem::path& input : inputs) {
        if (!ReadWhole(input, bytes)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%s: ran %zu inputs\n", argv[0], inputs.size());
    return 0;
}
