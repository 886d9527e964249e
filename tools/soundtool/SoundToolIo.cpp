#include "soundtool/SoundToolIo.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace soundtool {

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return true;
}

bool ParseUnsigned(const std::string& text, uint64_t min, uint64_t max, uint64_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno || *end != '\0' || v < min || v > max) return false;
    value = v;
    return true;
}

bool ParseReal(const std::string& text, double min, double max, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
    value = v;
    return true;
}

}  // namespace soundtool
