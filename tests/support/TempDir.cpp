#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <map>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {
// Directories still alive, removed by an exit handler too: tests of code that
// ends the process with exit() (the launcher's return) skip destructors. A
// forked child that exits leaves its parent's directories alone.
std::mutex g_liveLock;
std::map<std::filesystem::path, pid_t>& LiveDirs()
{
    static auto* dirs = new std::map<std::filesystem::path, pid_t>;  // outlives every TempDir
    return *dirs;
}

void RemoveLiveDirs()
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    for (const auto& [dir, maker] : LiveDirs()) {
        if (maker != ::getpid()) continue;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    LiveDirs().clear();
}

void Track(const std::filesystem::path& dir)
{
    static const bool registered = std::atexit(RemoveLiveDirs) == 0;
    (void)registered;
    std::lock_guard<std::mutex> guard(g_liveLock);
    LiveDirs()[dir] = ::getpid();
}

void Untrack(const std::filesystem::path& dir)
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    LiveDirs().erase(dir);
}
}  // namespace

TempDir::TempDir(const std::string& prefix)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(device()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            Track(m_path);
            return;
        }
    }
    throw std::runtime_error("TempDir: cannot make a directory under " + base.string());
}

TempDir::~TempDir()
{
    Untrack(m_path);
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("TempDir: cannot write " + file.string());
    return file;
}

std::filesystem::path TempDir::WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    return WriteFile(relative, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::ReadFile(const std::string& relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& relative) const
{
    std::error_code ec;
    return std::filesystem::exists(m_path / relative, ec);
}

std::filesystem::path TempDir::MakeDir(const std::string& relative) const
{
    const std::filesystem::path dir = m_path / relative;
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}
