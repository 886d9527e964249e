#include <gtest/gtest.h>

#include "iop/hostlink/IlinkFile.h"
#include "iop/hostlink/LnkHost.h"
#include "iop/hostlink/HostLinkFixture.h"
#include "platform/ieee1394/Ieee1394.h"
#include "platform/iop/IopMemory.h"
#include "platform/iop/IopModules.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& p, size_t offset)
{
    uint32_t w;
    std::memcpy(&w, p.data() + offset, 4);
    return w;
}

std::vector<uint8_t> ReadThroughServer(int32_t handle, uint32_t count)
{
    const uint32_t request[3] = {1, count, uint32_t(handle)};
    std::vector<uint8_t> reply(4 + count, 0);
    EXPECT_EQ(HostLinkFixture::Call(lnkhost::kServerReadFile, request, 12, reply.data(), int32_t(reply.size())), 0);
    reply.resize(4 + std::min<uint32_t>(count, Word(reply, 0)));
    return reply;
}

}  // namespace

using LnkHost = HostLinkFixture;

TEST_F(LnkHost, StartsResidentWithItsUnitAndLibrary)
{
    EXPECT_TRUE(iop::IsIopModuleResident("lnkhost"));
    const iop::iop_library_t* library = iop::QueryLibraryEntryTable("lnkhost");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->version, 0x0101);
    const auto units = Ieee1394ConsoleUnits();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0], (std::vector<uint32_t>{0x00020000, 0x12BEEEEF, 0x13FEEEED}));
    const Ieee1394Stats stats = GetIeee1394Stats();
    EXPECT_EQ(stats.slaveSize, 2048);
    EXPECT_EQ(stats.masterSize, 512);
}

TEST_F(LnkHost, Reads20000ByteHostFileIdentically)
{
    const auto bytes = Pattern(20000);
    WriteHostFile("DATA/Big.bin", bytes);
    const int32_t handle = Open("data\\big.bin", "rb");
    ASSERT_GT(handle, 0);
    const auto reply = ReadThroughServer(handle, 20000);
    ASSERT_EQ(Word(reply, 0), 20000u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reply.begin() + 4));
    int32_t result = -5;
    EXPECT_EQ(Call(lnkhost::kServerClose, &handle, 4, &result, 4), 0);
    EXPECT_EQ(result, 0);
}

TEST_F(LnkHost, ReadOf5000BytesArrivesAsThreeReplyPackets)
{
    WriteHostFile("five.bin", Pattern(6000));
    const int32_t handle = Open("five.bin", "rb");
    ASSERT_GT(handle, 0);
    const size_t before = peer->GetReplies().size();
    const auto reply = ReadThroughServer(handle, 5000);
    EXPECT_EQ(Word(reply, 0), 5000u);
    const auto replies = peer->GetReplies();
    ASSERT_EQ(replies.size() - before, 3u);
    const uint8_t flags[3] = {0xA0, 0xA0, 0x20};
    const uint32_t lengths[3] = {2032, 2032, 936};
    for (size_t i = 0; i < 3; ++i) {
        const auto& packet = replies[before + i];
        EXPECT_EQ(packet[0], flags[i]) << i;
        EXPECT_EQ(packet[1], 3) << i;
        EXPECT_EQ(Word(packet, 4), lengths[i]) << i;
    }
    const auto expected = Pattern(6000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 5000, reply.begin() + 4));
}

TEST_F(LnkHost, WriteOf1000BytesGoesOutAs492Then496Then12)
{
    const int32_t handle = Open("out.bin", "wb");
    ASSERT_GT(handle, 0);
    const auto bytes = Pattern(1000, 3);
    std::vector<uint8_t> send(12 + bytes.size());
    const uint32_t header[3] = {1, 1000, uint32_t(handle)};
    std::memcpy(send.data(), header, 12);
    std::memcpy(send.data() + 12, bytes.data(), bytes.size());
    const size_t before = peer->GetRequests().size();
    int32_t result = -5;
    ASSERT_EQ(Call(lnkhost::kServerWriteFile, send.data(), int32_t(send.size()), &result, 4), 0);
    EXPECT_EQ(result, 1000);
    const auto requests = peer->GetRequests();
    ASSERT_EQ(requests.size() - before, 3u);
    EXPECT_EQ(requests[before][0], 4);
    EXPECT_EQ(Word(requests[before], 4), 1000u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 492, requests[before].begin() + 12));
    EXPECT_EQ(requests[before + 1][0], 0x84);
    EXPECT_EQ(Word(requests[before + 1], 4), 496u);
    EXPECT_EQ(requests[before + 2][0], 0x84);
    EXPECT_EQ(Word(requests[before + 2], 4), 12u);
    for (const auto& r : requests) EXPECT_EQ(r.size(), 504u);
    Call(lnkhost::kServerClose, &handle, 4, &result, 4);
    EXPECT_EQ(ReadHostFile("out.bin"), bytes);
}

TEST_F(LnkHost, OpenRefusesReplyWithWrongCommandByte)
{
    WriteHostFile("a.txt", {1, 2, 3});
    iop::TakeIopConsole();
    peer->CorruptNextReply(2);
    EXPECT_EQ(Open("a.txt", "rb"), 0);
    EXPECT_EQ(iop::TakeIopConsole(), "ilink_fopen: invalid response.\n");
}

TEST_F(LnkHost, FileTimeQueryCutsPathTo495Characters)
{
    std::string path(600, 'p');
    char buffer[601];
    std::memcpy(buffer, path.c_str(), 601);
    int32_t answer = -5;
    RunOnIop([&] { answer = lnkhost::ilink_fmodtime(buffer); });
    EXPECT_EQ(answer, 0);   // no such file on the host
    EXPECT_EQ(std::strlen(buffer), 495u);
    const auto request = peer->GetRequests().back();
    EXPECT_EQ(request[0], 7);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(request.data() + 8)), 495u);
}

TEST_F(LnkHost, LogLineReachesHostCutTo495)
{
    char text[700];
    std::memset(text, 'L', 699);
    text[699] = '\0';
    RunOnIop([&] { lnkhost::ilink_log(text); });
    ASSERT_EQ(peer->GetLogLines().size(), 1u);
    EXPECT_EQ(peer->GetLogLines()[0], std::string(495, 'L'));
}

TEST_F(LnkHost, HostCommandIsCopiedToTheCallersSize)
{
    peer->SetCommand("runscript demo.con");
    char buffer[8];
    int32_t result = -5;
    RunOnIop([&] { result = lnkhost::ilink_getcmd(buffer, sizeof buffer); });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(buffer, "runscri");
}

// The raw servers as the program's client drives them: a seek request packet
// written through 0x80000BC7, the reply read through 0x80000BC8.
TEST_F(LnkHost, RawSeekRequestAndReplyBytes)
{
    WriteHostFile("seek.bin", Pattern(300));
    const int32_t handle = Open("seek.bin", "rb");
    ASSERT_EQ(handle, 1);
    uint8_t packet[504] = {};
    packet[0] = 5;
    packet[8] = 1;                 // handle 1
    packet[12] = 0x2C, packet[13] = 0x01;   // offset 300
    packet[16] = 0;                // from the start
    int32_t sent = -5;
    ASSERT_EQ(Call(lnkhost::kServerWrite, packet, sizeof packet, &sent, 4), 0);
    EXPECT_EQ(sent, 504);
    const auto received = peer->GetRequests().back();
    EXPECT_EQ(received, std::vector<uint8_t>(packet, packet + 504));
    uint8_t reply[16];
    std::memset(reply, 0xEE, sizeof reply);
    ASSERT_EQ(Call(lnkhost::kServerRead, reply, 16, reply, 16), 0);
    const uint8_t expected[16] = {
        0x0C, 0x00, 0x00, 0x00,   // bytes read: the 12 asked for
        0x20, 0x05, 0x00, 0x00,   // reply to command 5
        0x00, 0x00, 0x00, 0x00,
        0x2C, 0x01, 0x00, 0x00,   // the new position, 300
    };
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 16), std::vector<uint8_t>(expected, expected + 16));
}

TEST_F(LnkHost, OpenArgumentsThatDoNotFitThePacketAreRefused)
{
    const size_t before = peer->GetRequests().size();
    EXPECT_EQ(Open("a.txt", "rbrbrbrb"), 0);           // 8 characters and its NUL: 9 bytes
    EXPECT_EQ(Open(std::string(488, 'n'), "rb"), 0);   // 489 bytes with the NUL
    EXPECT_EQ(peer->GetRequests().size(), before);
    EXPECT_EQ(Open(std::string(487, 'n'), "rb"), 0);   // fits: asked, but no such file
    EXPECT_EQ(peer->GetRequests().size(), before + 1);
}

TEST_F(LnkHost, HostWritesOutsideTheLocalBufferAreRefused)
{
    const std::vector<uint8_t> bytes(100, 1);
    EXPECT_EQ(Ieee1394HostWrite(0, 2000, bytes.data(), 100), SCE1394ERR_ADDRESS);
    EXPECT_EQ(Ieee1394HostWrite(0, 2048 - 100, bytes.data(), 100), SCE1394ERR_OK);
    // A frame whose announced length could never fit the buffer.
    const uint8_t frame[8] = {0x00, 0x00, 0x08, 0x00, 1, 2, 3, 4};
    EXPECT_EQ(Ieee1394HostWrite(0, 4, frame, 8), SCE1394ERR_SIZE);
}

TEST_F(LnkHost, LoadIopHeapChecksTheRoomAtTheAddress)
{
    WriteHostFile("SYS/MOD.IRX", Pattern(200, 9));
    WriteHostFile("big.bin", Pattern(1000, 9));
    ASSERT_EQ(sceSifInitIopHeap(), 0);
    const uint32_t addr = sceSifAllocIopHeap(200);   // a 256-byte block
    ASSERT_NE(addr, 0u);
    auto load = [](const std::string& path, uint32_t address) {
        std::vector<uint8_t> send(path.begin(), path.end());
        send.push_back(0);
        send.resize(send.size() + 4);
        std::memcpy(send.data() + path.size() + 1, &address, 4);
        int32_t result = -5;
        EXPECT_EQ(Call(lnkhost::kServerLoadIopHeap, send.data(), int32_t(send.size()), &result, 4), 0);
        return result;
    };
    iop::TakeIopConsole();
    EXPECT_EQ(load("SYS\\MOD.IRX", addr), 200);
    char expectedLine[80];
    std::snprintf(expectedLine, sizeof expectedLine, "svr_ilink_LoadIopHeap. fname =SYS\\MOD.IRX, addr = 0x%x\n",
                  unsigned(addr));
    EXPECT_EQ(iop::TakeIopConsole().rfind(expectedLine, 0), 0u);
    std::vector<uint8_t> loaded(200);
    ASSERT_TRUE(iop::IopMemoryRead(addr, loaded.data(), 200));
    EXPECT_EQ(loaded, Pattern(200, 9));
    EXPECT_EQ(load("big.bin", addr), -1);        // 1000 bytes in a 256-byte block
    EXPECT_EQ(load("big.bin", 0x1FFF00), -1);    // past the arena's end
    EXPECT_EQ(load("missing.bin", addr), -1);
}
