#pragma once
// The tools' file input: a whole file read at once.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reads a whole file; false with the reason, naming the file, when it cannot
// (a missing or unreadable input: kToolNoInput for the exit code).
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);

// Whether a file found under root lies outside it once its links are
// followed (a link to /etc/passwd, say): a tool that packs or lists the tree
// refuses it rather than take a file from elsewhere.
bool ResolvesOutside(const std::filesystem::path& root, const std::filesystem::path& file);
