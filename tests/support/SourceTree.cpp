#include "support/SourceTree.h"

std::filesystem::path SourceDir() { return ZOV_SOURCE_DIR; }
