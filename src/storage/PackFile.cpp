#include "storage/PackFile.h"

uint32_t PackRecordSize(uint8_t indexKind)
{
    switch (indexKind) {
    case kPackIndexV3: return kPackRecordSizeV3;
    case kPackIndexBlock: return kPackRecordSizeBlock;
    default: return kPackRecordSizePlain;
    }
}

uint32_t PackHeaderSize(uint8_t version)
{
    switch (version) {
    case 0:
    case 1:
    case 2:
    case 5: return kPackHeaderSize;
    case 3: return kPackHeaderSizeV3;
    case 4: return kPackHeaderSizeV4;
    default: return 0;
    }
}

CPackHeader DecodePackHeader(const uint8_t* bytes, uint8_t version)
{
    CPackHeader header;
    header.state = bytes[0];
    header.version = bytes[1];
    header.flags = bytes[2];
    if (version == 3) {
        // Five numbers straight after the flags, unaligned.
        header.indexOffset = GetLe32(bytes + 3);
        header.indexSize = GetLe32(bytes + 7);
        header.itemCount = GetLe32(bytes + 11);
        header.info = GetLe32(bytes + 15);
        header.freeBytes = GetLe32(bytes + 19);
        return header;
    }
    header.reserved = bytes[3];
    header.indexOffset = GetLe32(bytes + 4);
    header.indexSize = GetLe32(bytes + 8);
    header.itemCount = GetLe32(bytes + 12);
    header.info = GetLe32(bytes + 16);
    header.freeBytes = GetLe32(bytes + 20);
    if (version == 4) return header;
    header.blockSize = GetLe32(bytes + 24);
    header.blockAligned = bytes[28];
    header.reserved2 = bytes[29];
    return header;
}

void EncodePackHeader(const CPackHeader& header, uint8_t (&bytes)[kPackHeaderSize])
{
    bytes[0] = header.state;
    bytes[1] = header.version;
    bytes[2] = header.flags;
    bytes[3] = header.reserved;
    PutLe32(bytes + 4, header.indexOffset);
    PutLe32(bytes + 8, header.indexSize);
    PutLe32(bytes + 12, header.itemCount);
    PutLe32(bytes + 16, header.info);
    PutLe32(bytes + 20, header.freeBytes);
    PutLe32(bytes + 24, header.blockSize);
    bytes[28] = header.blockAligned;
    bytes[29] = header.reserved2;
}
