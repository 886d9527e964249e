#pragma once
// The sound tool's file input; numbers are parsed by the tools' shared
// argument parsing, output goes through their all-or-nothing writer.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtool {

// Reads a whole file; false with the reason when it cannot.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);

}  // namespace soundtool
