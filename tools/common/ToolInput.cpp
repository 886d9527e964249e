#include "common/ToolInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

