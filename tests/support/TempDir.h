#pragma once
// A fresh, empty directory for one test, removed with everything in it when
// the object goes. Paths given to the helpers are relative to it and use
// '/'; parent directories are made as needed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    // The directory is made under the system's temporary directory, named
    // with the prefix, the process ID and a random part.
    explicit TempDir(const std::string& prefix = "zov-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

    // Writes the bytes (replacing the file) and answers its full path.
    std::filesystem::path WriteFile(const std::string& relative, const std::string& bytes) const;
    std::filesystem::path WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    // The file's bytes; empty when it cannot be read.
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    std::filesystem::path MakeDir(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

// n bytes of a pattern that does not repeat every 256 bytes, so that a
// misplaced window or sector shows up as different bytes.
std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed = 1);
