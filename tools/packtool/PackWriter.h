#pragma once
// Builds binary pack files, the game's containers of named items: the
// magic, a header in the layout of the chosen version (30 bytes for 0, 1, 2
// and 5; 24 for 4; 23 for 3), the items' data one after another (each on a
// block boundary in a block-aligned pack) and the index after the data.
// Names are stored as the program looks them up: trimmed, lower-cased, '\'
// between path parts. The newest version (5) is the default.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PackWriterItem {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t tag = 0;      // the record's last field, carried by the reader
    uint16_t field = 0;    // the 16-bit field of version-3 records
};

struct PackWriterOptions {
    uint8_t version = 5;       // 0 to 5
    bool blockAligned = false; // versions 0, 1, 2 and 5 only
    uint32_t blockSize = 2048;
    uint8_t flags = 0;
    uint32_t info = 0;
};

// Where each item landed, in the order given.
struct PackWriterPlacement {
    std::string name;  // as stored
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t block = 0;
};

// The whole file into out; false (with a reason) for a version above 5,
// block alignment on version 3 or 4 or with a block size of 0, an empty or
// over-long name, a name given twice, or a file beyond 4 GB.
bool BuildPackFile(const std::vector<PackWriterItem>& items, const PackWriterOptions& options,
                   std::vector<uint8_t>& out, std::string* error = nullptr,
                   std::vector<PackWriterPlacement>* placements = nullptr);

bool WritePackFile(const std::filesystem::path& file, const std::vector<PackWriterItem>& items,
                   const PackWriterOptions& options, std::string* error = nullptr);
