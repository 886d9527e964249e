#pragma once
// The stream files ZOVAUDIO plays: single-track VAG files and VBX files,
// which interleave one or two VAG tracks. Recognition reads the first bytes
// of a file (as they lie in the arena) into the headers and derives the
// stream values the playback loop works with. Stream files come from the
// disc and the host, so recognition never reads past the bytes it was given.
#include <cstdint>

namespace zovaudio {

// A VAG header as the module keeps it: the file's 48 bytes with ulVersion,
// ulDataSize and ulSampleRate converted from big-endian, and pData, which no
// file sets.
struct VagHeader {
    char chunkID[4];         // "VAGp"
    uint32_t ulVersion;
    uint32_t ulReserved;
    uint32_t ulDataSize;     // bytes of ADPCM data after the header
    uint32_t ulSampleRate;   // Hz
    uint8_t ucReserve[12];
    char ucName[16];
    uint32_t pData;
};
constexpr uint32_t kVagHeaderSize = 48;

// The first 40 bytes of a VBX file's 128-byte header (little-endian words).
struct VbxHeader {
    char chunkID[4];         // "VBMX"
    uint8_t ucMajorVersion;
    uint8_t ucMinorVersion;
    uint8_t ucSoundFormat;
    uint8_t ucNumberChannels;  // tracks: 1 or 2
    uint16_t usInterleaveSize; // bytes per interleave block of one track
    uint16_t usHeaderSize;
    uint32_t ulLoopStart;      // where a repeat restarts (see the sound tool)
    uint32_t ulLoopEnd;
    uint8_t ucReserve[4];
    char ucChannelID1[4];
    uint32_t ulChannelSize1;
    char ucChannelID2[4];
    uint32_t ulChannelSize2;
};
static_assert(sizeof(VbxHeader) == 40);
constexpr uint32_t kVbxHeaderSize = 128;

enum : uint32_t { kFormatVbx = 1, kFormatVag = 2 };

struct StreamData {
    uint32_t mulFileSize = 0;      // stream size including headers
    uint32_t offset = 0;           // byte offset of the data in the file
    uint32_t pos = 0;              // bytes of data read so far from a host file
    int32_t mulInterleaveSize = 0;
    uint32_t mulNumChannels = 0;   // tracks
    uint32_t mulStreamFormat = 0;  // kFormatVbx or kFormatVag
    uint32_t mulPitch = 0;
    uint32_t mulStreamSize[2] = {0, 0};  // the tracks' data sizes
};

// What recognition fills. The stream values and the loop start stay as
// they were when the tracks' sample rates differ.
struct StreamHeaders {
    VbxHeader vbx{};
    VagHeader vag[2]{};
    StreamData data;
    uint32_t loopStartOffset = 0;
};

// Recognises the count bytes at arena address addr: 0, or 1 when the file is
// refused (the error lines printed; an unrecognised file dumped). A VBX that
// declares no track, two tracks with interleave size 0, or a track header
// beyond the bytes given is refused too.
int32_t StreamRecognizeHeaders(uint32_t addr, uint32_t count, StreamHeaders& headers);

// Pitch register value for a sample rate (0x1000 plays at 48 kHz).
constexpr uint32_t PitchForSampleRate(uint32_t rate) { return rate * 4096u / 48000u; }

}  // namespace zovaudio
