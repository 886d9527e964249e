#pragma once
// The binary pack file format: the magic "Voskar Packfile", its NUL and a
// 0x1A byte; a header (30 bytes for versions 0, 1, 2 and 5, 24 for version
// 4, 23 for version 3); the items' data; and an index of entries, each a
// name-length byte, the name with its NUL and a record of 16 (block-aligned),
// 12 (plain) or 14 (version 3) bytes. Numbers are little-endian. Every
// header is widened into CPackHeader when read.
#include <cstddef>
#include <cstdint>

constexpr char kPackMagic[] = "Voskar Packfile";
constexpr char kPackRecoverMagic[] = "Voskar Packfile Recover Adjunct";
constexpr uint8_t kPackMagicEnd = 0x1A;
// The magic text, its NUL and the 0x1A byte.
constexpr uint32_t kPackMagicSize = sizeof(kPackMagic) + 1;  // 17

constexpr uint32_t kPackHeaderSize = 30;    // versions 0, 1, 2 and 5
constexpr uint32_t kPackHeaderSizeV4 = 24;
constexpr uint32_t kPackHeaderSizeV3 = 23;
constexpr uint8_t kPackCurrentVersion = 5;
// Magic and the full header: where the data of a new pack begins.
constexpr uint32_t kPackDataStart = kPackMagicSize + kPackHeaderSize;  // 47

// State byte of the header.
constexpr uint8_t kPackStateConsistent = 0;
constexpr uint8_t kPackStateChanging = 1;

// The kinds of index record; the numbers are the package's index kind.
enum : uint8_t {
    kPackIndexV3 = 0,     // 14 bytes: offset, length, 16-bit field, tag
    kPackIndexPlain = 1,  // 12 bytes: offset, length, tag
    kPackIndexBlock = 2,  // 16 bytes: offset, length, block, tag
};
constexpr uint32_t kPackRecordSizeV3 = 14;
constexpr uint32_t kPackRecordSizePlain = 12;
constexpr uint32_t kPackRecordSizeBlock = 16;
uint32_t PackRecordSize(uint8_t indexKind);

// Names are stored with their NUL after a length byte: at most 254 characters.
constexpr size_t kPackMaxNameLength = 254;

struct CPackHeader {
    uint8_t state = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    uint8_t reserved = 0;
    uint32_t indexOffset = 0;  // 0: no items
    uint32_t indexSize = 0;    // index length + 1; 0: no index
    uint32_t itemCount = 0;
    uint32_t info = 0;
    uint32_t freeBytes = 0;    // length of removed items still in the file
    uint32_t blockSize = 0;
    uint8_t blockAligned = 0;
    uint8_t reserved2 = 0;
};

// The header size of a version (0 for versions the reader refuses).
uint32_t PackHeaderSize(uint8_t version);

// Widens a header of the given version's layout from bytes (at least
// PackHeaderSize(version) of them); fields the layout lacks are 0.
CPackHeader DecodePackHeader(const uint8_t* bytes, uint8_t version);
// Writes the 30-byte layout. Its first 24 bytes are the version-4 layout.
void EncodePackHeader(const CPackHeader& header, uint8_t (&bytes)[kPackHeaderSize]);

// Little-endian helpers.
inline uint32_t GetLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
