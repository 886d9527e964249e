#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "iop/audio/AudioProtocol.h"

namespace {

using namespace zovaudio;

template <typename T>
std::vector<uint8_t> BytesOf(const T& value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

void Put(std::vector<uint8_t>& bytes, size_t at, std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values) bytes[at++] = v;
}

TEST(AudioProtocol, VoicePacketLaysOutItsEntries)
{
    VoicePacket packet{};
    packet.entries[0] = {kVoiceKeyOn | kVoiceVolume | kVoicePitch | kVoiceSSA, MakeVolumeWord(0x3FFF, 0x2000), 0x1000,
                         0x25010, 0, 0};
    packet.entries[21] = {kVoiceKeyOff, 0, 0, 0, 0, 0};
    packet.entries[22] = {kVoiceLSAX, 0, 0, 0, 0x30000, 0};
    packet.entries[43] = {kVoiceNAX | kVoicePitch, 0, 0x3FFF, 0, 0, 0x1FFFF0};

    std::vector<uint8_t> expected(1056, 0);
    Put(expected, 0, {0x1D, 0, 0, 0, 0x00, 0x20, 0xFF, 0x3F, 0x00, 0x10, 0, 0, 0x10, 0x50, 0x02, 0x00});
    Put(expected, 504, {0x02, 0, 0, 0});
    Put(expected, 528, {0x20, 0, 0, 0});
    Put(expected, 544, {0x00, 0x00, 0x03, 0x00});
    Put(expected, 1032, {0x48, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x3F, 0, 0});
    Put(expected, 1052, {0xF0, 0xFF, 0x1F, 0x00});
    EXPECT_EQ(BytesOf(packet), expected);
    EXPECT_EQ(VoiceEntryCore(21), 0u);
    EXPECT_EQ(VoiceEntryCore(22), 1u);
    EXPECT_EQ(VoiceEntryVoice(43), 21u);
}

TEST(AudioProtocol, OpenRequestsLayOutTheirWordsAndName)
{
    StreamOpenFastRequest fast{};
    fast.byteOffset = 0x1000;
    fast.playId = 21;
    fast.volume = 0x20003FFF;
    fast.loopCount = 3;
    fast.startIt = 1;
    std::strcpy(fast.name, "MUSIC.VBX");
    std::vector<uint8_t> expected(128, 0);
    Put(expected, 0, {0x00, 0x10, 0, 0, 21, 0, 0, 0, 0xFF, 0x3F, 0x00, 0x20, 3, 0, 0, 0, 1, 0, 0, 0});
    Put(expected, 20, {'M', 'U', 'S', 'I', 'C', '.', 'V', 'B', 'X'});
    EXPECT_EQ(BytesOf(fast), expected);

    const StreamOpenDirectFastRequest direct{100, 0x12345, 0x4000, 7, 0x3FFF3FFF, 0, 1};
    EXPECT_EQ(BytesOf(direct), (std::vector<uint8_t>{100, 0,    0,    0,    0x45, 0x23, 0x01, 0,    0x00, 0x40,
                                                      0,   0,    7,    0,    0,    0,    0xFF, 0x3F, 0xFF, 0x3F,
                                                      0,   0,    0,    0,    1,    0,    0,    0}));
    EXPECT_EQ(offsetof(StreamOpenRequest, name), 4u);
    EXPECT_EQ(FunctionCommand(0x8371), 0x8370u);
    EXPECT_EQ(FunctionChannel(0x8371), 1u);
}

TEST(AudioProtocol, StreamEndNoticeAndHandshakeRecord)
{
    SifCmdHeader notice{};
    notice.psize_dsize = sizeof notice;
    notice.cid = kStreamEndCommand;
    notice.opt = MakeStreamEndOption(1, 21);
    EXPECT_EQ(BytesOf(notice), (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2B, 0, 0, 0}));
    EXPECT_EQ(StreamEndChannel(notice.opt), 1u);
    EXPECT_EQ(StreamEndPlayId(notice.opt), 21u);

    EXPECT_EQ(BytesOf(MakeHandshake()), (std::vector<uint8_t>{24, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x80, 0, 0, 0, 0,
                                                              31, 0, 0, 0, 1, 0, 0, 0}));
}

}  // namespace
