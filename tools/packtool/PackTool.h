#pragma once
// The pack tool's three jobs: build a pack file from a directory tree,
// list a pack's items, and extract one item. Listing and extraction read
// the pack with the program's own reader, so what the tool shows is what
// the game sees.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packtool/PackWriter.h"

// Every regular file under directory as an item named by its path below it
// ('\' between parts), in name order. Fails only on an input that is
// missing or cannot be read.
bool CollectPackItems(const std::filesystem::path& directory, std::vector<PackWriterItem>& items,
                      std::string* error = nullptr);

struct PackListing {
    std::string name;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t block = 0;
    uint32_t tag = 0;
};

// Items by ascending offset, with the pack's version and item count. On a
// failure, exitCode says what failed: kToolNoInput for a pack file that is
// missing or cannot be read, kToolDataError for one that is no pack.
bool ListPack(const std::filesystem::path& file, std::vector<PackListing>& items, uint8_t* version = nullptr,
              std::string* error = nullptr, int* exitCode = nullptr);

// The bytes of one item, found as the game finds it (case and separators
// do not matter); an item the pack does not hold is a missing input.
bool ExtractPackItem(const std::filesystem::path& file, const std::string& item, std::vector<uint8_t>& bytes,
                     std::string* error = nullptr, int* exitCode = nullptr);
