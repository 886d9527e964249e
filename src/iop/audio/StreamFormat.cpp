#include "iop/audio/StreamFormat.h"

#include <cstring>
#include <initializer_list>

#include "iop/audio/Debug.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"

namespace zovaudio {
namespace {

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void CopyVag(const uint8_t* p, VagHeader& vag)
{
    std::memcpy(vag.chunkID, p, 4);
    vag.ulVersion = ReadLE32(p + 4);  // the big-endian words are converted later
    vag.ulReserved = ReadLE32(p + 8);
    vag.ulDataSize = ReadLE32(p + 12);
    vag.ulSampleRate = ReadLE32(p + 16);
    std::memcpy(vag.ucReserve, p + 20, 12);
    std::memcpy(vag.ucName, p + 32, 16);
    vag.pData = 0;
}

void CopyVbx(const uint8_t* p, VbxHeader& vbx)
{
    std::memcpy(vbx.chunkID, p, 4);
    vbx.ucMajorVersion = p[4];
    vbx.ucMinorVersion = p[5];
    vbx.ucSoundFormat = p[6];
    vbx.ucNumberChannels = p[7];
    vbx.usInterleaveSize = uint16_t(p[8] | p[9] << 8);
    vbx.usHeaderSize = uint16_t(p[10] | p[11] << 8);
    vbx.ulLoopStart = ReadLE32(p + 12);
    vbx.ulLoopEnd = ReadLE32(p + 16);
    std::memcpy(vbx.ucReserve, p + 20, 4);
    std::memcpy(vbx.ucChannelID1, p + 24, 4);
    vbx.ulChannelSize1 = ReadLE32(p + 28);
    std::memcpy(vbx.ucChannelID2, p + 32, 4);
    vbx.ulChannelSize2 = ReadLE32(p + 36);
}

// The big-endian words of a header, copied in the file's byte order.
void ConvertFromMSB(VagHeader& vag)
{
    for (uint32_t* word : {&vag.ulVersion, &vag.ulDataSize, &vag.ulSampleRate}) {
        const uint32_t stored = *word;
        const uint8_t bytes[4] = {uint8_t(stored), uint8_t(stored >> 8), uint8_t(stored >> 16), uint8_t(stored >> 24)};
        *word = UtilBytesToUIntMSB(bytes, 4);
    }
}

bool SetStreamDataFromHeaders(StreamHeaders& h, uint32_t format)
{
    StreamData& d = h.data;
    if (format == kFormatVag) {
        const VagHeader& vag = h.vag[0];
        d.mulStreamFormat = kFormatVag;
        d.mulInterleaveSize = -1;
        d.mulNumChannels = 1;
        d.mulPitch = PitchForSampleRate(vag.ulSampleRate);
        d.mulStreamSize[0] = d.mulStreamSize[1] = vag.ulDataSize;
        d.mulFileSize = vag.ulDataSize + kVagHeaderSize;
        d.offset = kVagHeaderSize;
        d.pos = 0;
        return true;
    }
    if (format == kFormatVbx) {
        const uint32_t tracks = h.vbx.ucNumberChannels;
        if (tracks == 2 && h.vag[0].ulSampleRate != h.vag[1].ulSampleRate) {
            PrintError("LEFT and RIGHT stream sample rates different.\n");
            PrintError("Interleaved VAGS must have same sample rates\n");
            return false;
        }
        d.mulStreamFormat = kFormatVbx;
        d.mulInterleaveSize = h.vbx.usInterleaveSize;
        d.mulNumChannels = tracks;
        d.mulPitch = PitchForSampleRate(h.vag[0].ulSampleRate);
        d.mulStreamSize[0] = h.vag[0].ulDataSize;
        d.mulStreamSize[1] = h.vag[1].ulDataSize;
        const uint32_t larger = h.vag[0].ulDataSize > h.vag[1].ulDataSize ? h.vag[0].ulDataSize : h.vag[1].ulDataSize;
        d.mulFileSize = tracks * (larger + kVagHeaderSize) + kVbxHeaderSize;
        d.offset = kVbxHeaderSize;
        d.pos = 0;
        h.loopStartOffset = h.vbx.ulLoopStart;
        return true;
    }
    iop::Kprintf("Invalid Format\n");
    return false;
}

}  // namespace

int32_t StreamRecognizeHeaders(uint32_t addr, uint32_t count, StreamHeaders& h)
{
    const uint8_t* bytes = iop::IopMemoryPointer(addr, count);
    if (!bytes) count = 0;
    uint32_t format = 0;
    if (count >= 4 && std::memcmp(bytes, "VBMX", 4) == 0) {
        Trace(kDebugGeneral, "Streaming VANTOMBRIXE (VBMX) .vbx file\n");
        if (count < sizeof(VbxHeader)) {
            PrintError("VBX header beyond the bytes read\n");
            return 1;
        }
        CopyVbx(bytes, h.vbx);
        const uint32_t tracks = h.vbx.ucNumberChannels;
        if (tracks > 2) {
            PrintError("VBX File > 2 Channels\n");
            return 1;
        }
        // Refused here because the playback loop divides by both.
        if (tracks == 0) {
            PrintError("VBX File has no channel\n");
            return 1;
        }
        if (tracks == 2 && h.vbx.usInterleaveSize == 0) {
            PrintError("VBX File with 2 Channels has interleave size 0\n");
            return 1;
        }
        for (uint32_t c = 0; c < tracks; ++c) {
            const uint64_t at = kVbxHeaderSize + uint64_t(c) * h.vbx.usInterleaveSize;
            if (at + kVagHeaderSize > count) {
                PrintError("VBX track header beyond the bytes read\n");
                return 1;
            }
            CopyVag(bytes + at, h.vag[c]);
            if (std::memcmp(h.vag[c].chunkID, "VAGp", 4) != 0) {
                PrintError("VBX Does not contain VAGS. VAG is only supported VBX data\n");
                return 1;
            }
        }
        if (tracks == 1) h.vag[1] = h.vag[0];
        format = kFormatVbx;
    } else if (count >= 4 && std::memcmp(bytes, "VAGp", 4) == 0) {
        Trace(kDebugGeneral, "Streaming SONY VAG (VAGp) .vag file\n");
        if (count < kVagHeaderSize) {
            PrintError("VAG header beyond the bytes read\n");
            return 1;
        }
        CopyVag(bytes, h.vag[0]);
        h.vag[1] = h.vag[0];
        format = kFormatVag;
    } else {
        PrintError("Unsupported format for stream\n");
        UtilDumpIopMem(addr);
        return 1;
    }
    ConvertFromMSB(h.vag[0]);
    ConvertFromMSB(h.vag[1]);
    if (!SetStreamDataFromHeaders(h, format)) iop::Kprintf("Could not set stream data from headers\n");
    return 0;
}

}  // namespace zovaudio
