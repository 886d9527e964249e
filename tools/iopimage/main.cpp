// iopimage [disc directory]: writes the boot modules' images and IOPRP.IMG
// under <disc directory>/ZOVRNM/SYS/ (default: the repository's data/disc).
#include <cstdio>
#include <string>
#include <system_error>

#include "common/SampleDisc.h"
#include "common/ToolArguments.h"
#include "iopimage/IopImage.h"

namespace {

const std::string kUsage = std::string("usage: iopimage [disc directory]\n"
                                       "Writes the boot modules' images and IOPRP.IMG under\n"
                                       "<disc directory>/ZOVRNM/SYS. The disc directory must exist.\n"
                                       "Default disc directory: ") +
                           SampleDiscDir() + "\n";

int Run(int argc, char** argv)
{
    const std::filesystem::path root = OptionalSingleArgument(argc, argv, SampleDiscDir(), "disc directory");
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        std::fprintf(stderr, "iopimage: no directory %s\n", root.string().c_str());
        return kToolNoInput;
    }
    std::string error;
    if (!WriteIopDiscFiles(root, error)) {
        std::fprintf(stderr, "iopimage: %s\n", error.c_str());
        return kToolCannotCreate;
    }
    std::printf("iopimage: wrote the boot modules and IOPRP.IMG under %s\n",
                (root / "ZOVRNM" / "SYS").string().c_str());
    return kToolOK;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTool("iopimage", kUsage.c_str(), argc, argv, [&] { return Run(argc, argv); });
}
