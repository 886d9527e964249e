// discindex [disc directory]: writes ZOVRNM/ZUDADUVE.CD for the files under
// the disc directory's ZOVRNM (default: data/disc).
#include <cstdio>
#include <string>

#include "discindex/DiscIndex.h"

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: discindex [disc directory]\n");
        return 2;
    }
    const std::filesystem::path root = argc == 2 ? argv[1] : "data/disc";
    std::string error;
    if (!WriteDiscIndex(root, &error)) {
        std::fprintf(stderr, "discindex: %s\n", error.c_str());
        return 1;
    }
    std::printf("discindex: %zu files listed in %s\n", CollectDiscFiles(root).size(),
                (root / "ZOVRNM" / "ZUDADUVE.CD").string().c_str());
    return 0;
}
