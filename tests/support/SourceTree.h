#pragma once
// The repository the tests were built from: the sample disc and the packs'
// sources under data/. Only SourceTree.cpp is compiled with the absolute
// path, so every other test file compiles alike in any clone of the tree and
// a compiler cache can share it.
#include <filesystem>

std::filesystem::path SourceDir();
