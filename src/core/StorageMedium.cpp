#include "core/StorageMedium.h"

namespace {
// The byte gets its default on first use; any other value, 0 included, is
// stored as given.
bool g_mediumSet = false;
uint8_t g_medium = kMediumHost;

char Separator(char separator) { return separator == 0 ? '/' : separator; }

// Scans from the end for the first '.' or separator; npos when neither.
size_t FindDotOrSeparator(std::string_view path, char sep)
{
    for (size_t i = path.size(); i > 0; --i) {
        if (path[i - 1] == '.' || path[i - 1] == sep) return i - 1;
    }
    return std::string::npos;
}
}  // namespace

uint8_t GetStorageMedium()
{
    if (!g_mediumSet) {
        g_medium = kMediumHost;
        g_mediumSet = true;
    }
    return g_medium;
}

void SetStorageMedium(uint8_t medium)
{
    GetStorageMedium();
    if (medium != 1) g_medium = medium;
}

std::string GetPathDirectory(const std::string& path, char separator)
{
    if (path.empty() || path.size() > kMaxPathLength) return {};
    const size_t pos = path.rfind(Separator(separator));
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string GetPathFileName(const std::string& path, char separator)
{
    if (path.empty() || path.size() > kMaxPathLength) return {};
    const size_t pos = path.rfind(Separator(separator));
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string GetPathFileTitle(const std::string& path, char separator)
{
    std::string title;
    GetPathFileTitleInto(path, title, separator);
    return title;
}

void GetPathFileTitleInto(std::string_view path, std::string& title, char separator)
{
    title.clear();
    if (path.empty() || path.size() > kMaxPathLength) return;
    const char sep = Separator(separator);
    const size_t pos = FindDotOrSeparator(path, sep);
    if (pos == std::string_view::npos) {
        title.assign(path);
    } else if (path[pos] == '.') {
        const std::string_view head = path.substr(0, pos);
        const size_t last = head.rfind(sep);
        title.assign(last == std::string_view::npos ? head : head.substr(last + 1));
    } else {
        title.assign(path.substr(pos + 1));
    }
}

std::string GetPathExtension(const std::string& path, char separator)
{
    if (path.empty() || path.size() > kMaxPathLength) return {};
    const size_t pos = FindDotOrSeparator(path, Separator(separator));
    if (pos == std::string::npos || path[pos] != '.') return {};
    return path.substr(pos + 1);
}
