#pragma once
// The tools' file input: a whole file read at once.
#include <cstdint>
#include <string>
#include <vector>

// Reads a whole file; false with the reason, naming the file, when it cannot
// (a missing or unreadable input: kToolNoInput for the exit code).
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);
