// iopimage [disc root]: writes the boot modules' images and IOPRP.IMG under
// <disc root>/ZOVRNM/SYS/ (default disc root: data/disc).
#include <cstdio>
#include <string>

#include "iopimage/IopImage.h"

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "data/disc";
    std::string error;
    if (!WriteIopDiscFiles(root, error)) {
        std::fprintf(stderr, "iopimage: %s\n", error.c_str());
        return 1;
    }
    std::printf("iopimage: wrote the boot modules and IOPRP.IMG under %s/ZOVRNM/SYS\n", root.c_str());
    return 0;
}
