#pragma once
// The sound tool's file output and number parsing, kept apart so that they
// can give way to the tools' shared ones.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtool {

// Reads a whole file; false with the reason when it cannot.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);
// Writes the bytes to a temporary file beside the target, checks the write
// and the close, then renames it over the target; nothing is left behind on
// failure.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Whole decimal (or 0x hexadecimal) numbers within [min, max].
bool ParseUnsigned(const std::string& text, uint64_t min, uint64_t max, uint64_t& value);
// Finite decimal numbers within [min, max].
bool ParseReal(const std::string& text, double min, double max, double& value);

}  // namespace soundtool
