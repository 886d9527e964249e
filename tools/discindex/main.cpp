// discindex [disc directory]: writes ZOVRNM/ZUDADUVE.CD for the files under
// the disc directory's ZOVRNM (default: the repository's data/disc).
#include <cstdio>
#include <string>
#include <vector>

#include "common/SampleDisc.h"
#include "common/ToolArguments.h"
#include "discindex/DiscIndex.h"

namespace {

const std::string kUsage = std::string("usage: discindex [disc directory]\n"
                                       "Writes <disc directory>/ZOVRNM/ZUDADUVE.CD, the index of every file under\n"
                                       "<disc directory>/ZOVRNM but the hidden temporary files (.<name>.<hex>.tmp) of\n"
                                       "interrupted tool runs, which it names. Default disc directory: ") +
                           SampleDiscDir() + "\n";

int Run(int argc, char** argv)
{
    const std::filesystem::path root = OptionalSingleArgument(argc, argv, SampleDiscDir(), "disc directory");
    std::string error;
    size_t count = 0;
    std::vector<std::filesystem::path> skipped;
    int failure = kToolCannotCreate;
    const bool written = WriteDiscIndex(root, &error, &count, &skipped, &failure);
    for (const std::filesystem::path& leftover : skipped)
        std::fprintf(stderr, "discindex: warning: skipped %s: a temporary file left by an interrupted tool\n",
                     leftover.string().c_str());
    if (!written) {
        std::fprintf(stderr, "discindex: %s\n", error.c_str());
        return failure;
    }
    std::printf("discindex: %zu files listed in %s\n", count, (root / "ZOVRNM" / "ZUDADUVE.CD").string().c_str());
    return kToolOK;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTool("discindex", kUsage.c_str(), argc, argv, [&] { return Run(argc, argv); });
}
