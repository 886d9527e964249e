#pragma once
// The sound tool's file input and number parsing (decimal or 0x hexadecimal,
// and reals); output goes through the tools' shared all-or-nothing writer.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtool {

// Reads a whole file; false with the reason when it cannot.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);

// Whole decimal (or 0x hexadecimal) numbers within [min, max].
bool ParseUnsigned(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);
// Finite decimal numbers within [min, max].
bool ParseReal(const std::string& text, double min, double max, double& value);

}  // namespace soundtool
