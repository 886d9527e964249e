#pragma once
// The repository's sample disc (data/disc), the tools' default disc
// directory. Only SampleDisc.cpp is compiled with the absolute path, so the
// rest of the tools compile alike in any clone of the tree.
#include <string>

std::string SampleDiscDir();
