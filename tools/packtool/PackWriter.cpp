#include "packtool/PackWriter.h"

#include <unordered_set>

#include "common/AtomicFileWriter.h"
#include "storage/Package.h"

namespace {

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

bool Fail(std::string* error, const std::string& reason)
{
    if (error) *error = reason;
    return false;
}

}  // namespace

bool BuildPackFile(const std::vector<PackWriterItem>& items, const PackWriterOptions& options,
                   std::vector<uint8_t>& out, std::string* error, std::vector<PackWriterPlacement>* placements)
{
    const uint8_t version = options.version;
    if (version > 5) return Fail(error, "versions above 5 are not readable");
    const bool block = options.blockAligned;
    if (block && (version == 3 || version == 4)) return Fail(error, "versions 3 and 4 cannot be block-aligned");
    if (block && options.blockSize == 0) return Fail(error, "a block size of 0");

    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const PackWriterItem& item : items) {
        std::string name = NormalizePackageItemName(item.name);
        if (name.empty()) return Fail(error, "an item without a name");
        if (name.size() > 254) return Fail(error, "item name longer than 254 characters: " + name);
        if (!seen.insert(name).second) return Fail(error, "item given twice: " + name);
        names.push_back(std::move(name));
    }

    out.clear();
    for (const char c : std::string("Voskar Packfile")) Put8(out, static_cast<uint8_t>(c));
    Put8(out, 0);
    Put8(out, 0x1A);

    // The header; the index fields are filled in once the data is placed.
    Put8(out, 0);  // state
    Put8(out, version);
    Put8(out, options.flags);
    if (version != 3) Put8(out, 0);
    const size_t indexOffsetAt = out.size();
    Put32(out, 0);  // index offset
    Put32(out, 0);  // index size
    Put32(out, static_cast<uint32_t>(items.size()));
    Put32(out, options.info);
    Put32(out, 0);  // free bytes
    if (version != 3 && version != 4) {
        Put32(out, block ? options.blockSize : 0);
        Put8(out, block ? 1 : 0);
        Put8(out, 0);
    }

    std::vector<PackWriterPlacement> placed;
    for (size_t i = 0; i < items.size(); ++i) {
        if (block) {
            const uint64_t aligned = (uint64_t(out.size()) + options.blockSize - 1) / options.blockSize * options.blockSize;
            out.resize(aligned, 0);
        }
        PackWriterPlacement place;
        place.name = names[i];
        place.offset = static_cast<uint32_t>(out.size());
        place.length = static_cast<uint32_t>(items[i].data.size());
        place.block = block ? place.offset / options.blockSize : 0;
        out.insert(out.end(), items[i].data.begin(), items[i].data.end());
        placed.push_back(place);
        if (out.size() > 0xFFFFFFFFull) return Fail(error, "the pack would pass 4 GB");
    }

    if (!items.empty()) {
        const uint32_t indexOffset = static_cast<uint32_t>(out.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const PackWriterPlacement& place = placed[i];
            Put8(out, static_cast<uint8_t>(place.name.size() + 1));
            for (const char c : place.name) Put8(out, static_cast<uint8_t>(c));
            Put8(out, 0);
            Put32(out, place.offset);
            Put32(out, place.length);
            if (version == 3) {
                Put16(out, items[i].field);
            } else if (block) {
                Put32(out, place.block);
            }
            Put32(out, items[i].tag);
        }
        if (out.size() > 0xFFFFFFFFull) return Fail(error, "the pack would pass 4 GB");
        Set32(out, indexOffsetAt, indexOffset);
        Set32(out, indexOffsetAt + 4, static_cast<uint32_t>(out.size()) - indexOffset + 1);
    }
    if (placements) *placements = std::move(placed);
    return true;
}

bool WritePackFile(const std::filesystem::path& file, const std::vector<PackWriterItem>& items,
                   const PackWriterOptions& options, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!BuildPackFile(items, options, bytes, error)) return false;
    return WriteFileAtomically(file, bytes, error);
}
