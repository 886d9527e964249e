#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ProgramClasses.h"
#include "iop/audio/AudioProtocol.h"
#include "iop/audio/Rpc.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "iop/audio/Voice.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"
#include "support/SoundClock.h"

namespace {

using namespace zovaudio;

// ZOVAUDIO loaded as the boot loads it, served through its remote-call
// server, started with 0x8300 after the program's half of the handshake.
class AudioServer : public testing::Test {
public:
    SifRpcClientData client;

    void SetUp() override
    {
        EnlistIopAudioClasses();
        UseSteppedSoundClock();
        ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr), 0);
        EXPECT_TRUE(iop::IsIopModuleResident("ZOVAUDIO"));
        while (!client.server) sceSifBindRpc(&client, kServerId, 0);
        const SifCmdSRegData handshake = MakeHandshake();
        ASSERT_NE(sceSifSendCmd(SIF_CMD_SET_SREG, const_cast<SifCmdSRegData*>(&handshake), sizeof handshake,
                                nullptr, 0, 0),
                  0u);
        {
            CSoundClockRunner clock;
            ASSERT_EQ(Call(kCmdStartup)[0], 0);
        }
        ASSERT_TRUE(iop::WaitIopIdle());
        iop::TakeIopConsole();
    }
    void TearDown() override { ResetIopForTests(); }

    std::vector<int32_t> Call(uint32_t fno, const void* data, int32_t size)
    {
        std::vector<int32_t> reply(kReplyWords, -7);
        EXPECT_EQ(sceSifCallRpc(&client, fno, 0, data, size, reply.data(), int32_t(kProgramReplySize), nullptr,
                                nullptr),
                  0);
        reply.resize(7);
        return reply;
    }
    std::vector<int32_t> Call(uint32_t fno, std::vector<uint32_t> words = {0, 0, 0, 0, 0, 0, 0, 0})
    {
        return Call(fno, words.data(), int32_t(words.size() * 4));
    }
    int32_t SendPacket(const VoicePacket& packet) { return Call(kCmdVoicePacket, &packet, sizeof packet)[0]; }

    static uint16_t Param(int32_t core, int32_t voice, uint32_t reg)
    {
        return iop::sceSdGetParam(uint16_t(iop::SdVoiceCode(core, voice, reg)));
    }
};

TEST_F(AudioServer, StartsItsThreadsAndAnswersTheConstantReplyWords)
{
    iop::iop_thread_info_t info{};
    ASSERT_EQ(iop::ReferThreadStatus(gVoiceMgr.miThid, &info), iop::KE_OK);
    EXPECT_EQ(info.currentPriority, 126);
    for (int32_t irq : {36, 40, 9}) EXPECT_TRUE(iop::IsIntrEnabled(irq)) << irq;
    const std::vector<int32_t> reply = Call(kCmdGetIopMaxBlock);
    EXPECT_EQ(reply[0], int32_t(iop::QueryMaxFreeMemSize()));
    EXPECT_EQ(reply[5], 1);
    EXPECT_EQ(reply[6], 2);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioServer, UnknownOrEmptyRequestsKeepWordZeroAndRefreshTheRest)
{
    ASSERT_EQ(Call(kCmdIsStreamReady)[0], 0);
    const int32_t free = Call(kCmdGetFreeIopMem)[0];
    ASSERT_GT(free, 0);
    std::vector<int32_t> reply = Call(0x8F00, {7, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(reply[0], free);
    EXPECT_EQ(reply[5], 1);
    EXPECT_EQ(reply[6], 2);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: __RpcDispatch unknown com:0x00008f00, data:0x00000007 \n");
    // No bytes: no command runs (a start-up would answer 1 here).
    reply = Call(kCmdStartup, nullptr, 0);
    EXPECT_EQ(reply[0], free);
    EXPECT_EQ(reply[6], 2);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioServer, RefusesChannelTwoWithItsLines)
{
    const struct {
        uint32_t command;
        int32_t result;
        const char* line;
    } cases[] = {
        {kCmdStreamOpen, 1, "RPC_StreamOpen ulChannel > NUM_SUPPORTED\n"},
        {kCmdStreamOpenFast, 1, "RPC_StreamOpen ulChannel > NUM_SUPPORTED\n"},
        {kCmdStreamOpenDirect, 1, "RPC_StreamOpenDirect ulChannel > NUM_SUPPORTED\n"},
        {kCmdStreamOpenDirectFast, 1, "RPC_StreamOpenDirect ulChannel > NUM_SUPPORTED\n"},
        {kCmdStreamClose, 1, "StreamClose ulChannel > MAX_CHANNEL_ID\n"},
        {kCmdStreamStart, 1, "StreamStart ulChannel > MAX_CHANNEL_ID\n"},
        {kCmdStreamSetVolume, 1, "StreamSetVolume ulChannel > MAX_CHANNEL_ID\n"},
        {kCmdStreamSetLoopCount, 1, "StreamSetLoopCount ulChannel > MAX_CHANNEL_ID\n"},
        {kCmdStreamPause, 1, "StreamPause ulChannel > MAX_CHANNEL_ID\n"},
        {kCmdStreamResume, 1, "StreamResume ulChannel > MAX_CHANNEL_ID\n"},
        {kCmdIsStreamReady, -1, nullptr},
        {kCmdGetStreamStatus, -1, nullptr},
        {kCmdGetStreamPosition, 0, "GetStreamPosition  ulChannel > MAX_CHANNEL_ID\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<uint32_t> words = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(Call(c.command | 2, words)[0], c.result);
        EXPECT_EQ(iop::TakeIopConsole(), c.line ? std::string("ERROR IOP: ") + c.line : "");
    }
    // An empty name is refused too.
    EXPECT_EQ(Call(kCmdStreamOpen | 1, {9, 0, 0, 0})[0], 1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: RPC_StreamOpen NULL filename\n");
}

TEST_F(AudioServer, ReadsVagHeadersOnlyInsideTheArena)
{
    const uint32_t header = iop::AllocSysMemory(iop::ALLOC_FIRST, 256, 0);
    ASSERT_NE(header, 0u);
    uint8_t bytes[96] = {};
    const uint8_t size[4] = {0, 0, 0, 32};       // 32 bytes of waveform
    const uint8_t rate[4] = {0, 0, 0xBB, 0x80};  // 48000
    std::memcpy(bytes + 12, size, 4);
    std::memcpy(bytes + 16, rate, 4);
    bytes[32 + 32 + 1] = 7;  // the last block's end flag
    ASSERT_TRUE(iop::IopMemoryWrite(header, bytes, sizeof bytes));
    EXPECT_EQ(Call(kCmdGetSampleRate, {header})[0], 48000);
    EXPECT_EQ(Call(kCmdGetWaveformSize, {header})[0], 32);
    EXPECT_EQ(Call(kCmdGetIsOneShot, {header})[0], 1);
    bytes[32 + 32 + 2] = 1;
    ASSERT_TRUE(iop::IopMemoryWrite(header, bytes, sizeof bytes));
    EXPECT_EQ(Call(kCmdGetIsOneShot, {header})[0], 0);
    EXPECT_EQ(iop::TakeIopConsole(), "");
    // Headers past the arena's end, and a waveform size reaching past it.
    for (uint32_t command : {kCmdGetSampleRate, kCmdGetWaveformSize, kCmdGetIsOneShot}) {
        EXPECT_EQ(Call(command, {0xFFFFFFF0u})[0], 0);
        EXPECT_EQ(iop::TakeIopConsole().rfind("ERROR IOP: ", 0), 0u);
    }
    const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0x00};
    ASSERT_TRUE(iop::IopMemoryWrite(header + 12, huge, 4));
    EXPECT_EQ(Call(kCmdGetIsOneShot, {header})[0], 0);
    EXPECT_EQ(iop::TakeIopConsole().rfind("ERROR IOP: ", 0), 0u);
}

TEST_F(AudioServer, VolumeWithKeyOnStartsAtTheNewLevelOnBothCores)
{
    VoicePacket packet{};
    packet.entries[3] = {kVoiceVolume | kVoiceKeyOn, MakeVolumeWord(0x2000, 0x1000), 0, 0, 0, 0};
    packet.entries[22 + 5] = {kVoiceVolume | kVoiceKeyOn, MakeVolumeWord(0x3FFF, 0x3FFF), 0, 0, 0, 0};
    ASSERT_EQ(SendPacket(packet), 0);
    StepSound(3);
    EXPECT_EQ(Param(0, 3, iop::SD_VP_VOLL), 0x2000);
    EXPECT_EQ(Param(0, 3, iop::SD_VP_VOLR), 0x1000);
    EXPECT_EQ(Param(1, 5, iop::SD_VP_VOLL), 0x3FFF);
    EXPECT_EQ(iop::sceSdGetSwitch(iop::SD_S_KON | 0), 1u << 3);
    EXPECT_EQ(iop::sceSdGetSwitch(iop::SD_S_KON | 1), 1u << 5);
    packet = VoicePacket{};
    packet.entries[3].mulCommands = kVoiceKeyOff;
    packet.entries[22 + 5].mulCommands = kVoiceKeyOff;
    packet.entries[22 + 6].mulCommands = kVoiceKeyOff;
    ASSERT_EQ(SendPacket(packet), 0);
    StepSound(3);
    EXPECT_EQ(iop::sceSdGetSwitch(iop::SD_S_KOFF | 0), 1u << 3);
    EXPECT_EQ(iop::sceSdGetSwitch(iop::SD_S_KOFF | 1), 3u << 5);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioServer, VolumeChangeAloneRampsInStepsOf1024)
{
    VoicePacket packet{};
    packet.entries[10] = {kVoiceVolume, MakeVolumeWord(0x3FFF, 0x0400), 0, 0, 0, 0};
    ASSERT_EQ(SendPacket(packet), 0);
    for (int32_t pass = 1; pass <= 17; ++pass) {
        StepSound(1);
        EXPECT_EQ(Param(0, 10, iop::SD_VP_VOLL), pass < 16 ? 1024 * pass : 0x3FFF) << pass;
        EXPECT_EQ(Param(0, 10, iop::SD_VP_VOLR), 0x0400) << pass;
    }
    // And back down.
    packet.entries[10] = {kVoiceVolume, 0, 0, 0, 0, 0};
    ASSERT_EQ(SendPacket(packet), 0);
    StepSound(1);
    EXPECT_EQ(Param(0, 10, iop::SD_VP_VOLL), 0x3FFF - 1024);
    EXPECT_EQ(Param(0, 10, iop::SD_VP_VOLR), 0);
}

TEST_F(AudioServer, BackToBackPacketsBothApplyTheFirstOnTheServerThread)
{
    VoicePacket first{};
    first.entries[0] = {kVoiceVolume | kVoiceKeyOn, MakeVolumeWord(0x100, 0x100), 0, 0, 0, 0};
    VoicePacket second{};
    second.entries[1] = {kVoiceVolume | kVoiceKeyOn, MakeVolumeWord(0x200, 0x200), 0, 0, 0, 0};
    ASSERT_EQ(SendPacket(first), 0);
    // The second call finds the first packet waiting and keys it on, which
    // sleeps on the server thread holding the switch semaphore. The clock
    // moves only once it sleeps: a step before would wake the voice thread,
    // which would take the first packet itself.
    int32_t secondResult = -1;
    std::thread sender([&] { secondResult = SendPacket(second); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    iop::iop_sema_info_t sema{};
    while (iop::ReferSemaStatus(giSwitchSema, &sema) == iop::KE_OK && sema.current != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ(sema.current, 0) << "the server never keyed the first packet on";
    {
        CSoundClockRunner clock;
        sender.join();
    }
    ASSERT_EQ(secondResult, 0);
    EXPECT_EQ(gProcessPacketRPC, 1u);
    EXPECT_EQ(Param(0, 0, iop::SD_VP_VOLL), 0x100);
    StepSound(3);
    EXPECT_EQ(Param(0, 1, iop::SD_VP_VOLL), 0x200);
    EXPECT_EQ(Param(0, 0, iop::SD_VP_VOLL), 0x100);
}

TEST_F(AudioServer, RefusesBadAddressesAndPitchButAppliesTheRestOfTheEntry)
{
    VoicePacket packet{};
    packet.entries[4] = {kVoicePitch | kVoiceSSA | kVoiceLSAX, 0, 0x800, 0x5000, 0x6000, 0};
    packet.entries[5] = {kVoicePitch | kVoiceNAX, 0, 0x4000, 0, 0, 0x200000};
    ASSERT_EQ(SendPacket(packet), 0);
    StepSound(1);
    EXPECT_EQ(iop::TakeIopConsole(), "ERROR IOP: IOP (VX) ERROR: ulSSA: 0x00005000\n"
                                     "ERROR IOP: IOP (VX) ERROR: ulPitch: 0x00004000\n"
                                     "ERROR IOP: IOP (VX) ERROR: ulNAX: 0x00200000\n");
    EXPECT_EQ(Param(0, 4, iop::SD_VP_PITCH), 0x800);
    EXPECT_EQ(iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(0, 4, iop::SD_VA_LSAX))), 0x6000u);
    EXPECT_NE(iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(0, 4, iop::SD_VA_SSA))), 0x5000u);
}

TEST_F(AudioServer, ShortPacketCountsAsZeros)
{
    // Two entries' worth, the rest of the buffer still holding an old request.
    std::vector<uint32_t> filler(2024, 0xFFFFFFFF);
    Call(0x8F00, filler.data(), int32_t(filler.size() * 4));
    iop::TakeIopConsole();
    VoiceCommand entries[2] = {{0, 0, 0, 0, 0, 0}, {kVoicePitch, 0, 0x1234, 0, 0, 0}};
    ASSERT_EQ(Call(kCmdVoicePacket, entries, sizeof entries)[0], 0);
    StepSound(1);
    EXPECT_EQ(Param(0, 1, iop::SD_VP_PITCH), 0x1234);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

TEST_F(AudioServer, ShutdownRemovesTheVoiceThreadButKeepsTheStreamThreads)
{
    const int32_t voiceThread = gVoiceMgr.miThid;
    const int32_t voiceSema = gVoiceMgr.miVoiceCmdSema;
    EXPECT_EQ(Call(kCmdShutdown)[0], 0);
    ASSERT_TRUE(iop::WaitIopIdle());
    iop::iop_thread_info_t info{};
    EXPECT_EQ(iop::ReferThreadStatus(voiceThread, &info), iop::KE_UNKNOWN_THID);
    iop::iop_sema_info_t sema{};
    EXPECT_EQ(iop::ReferSemaStatus(voiceSema, &sema), iop::KE_UNKNOWN_SEMID);
    for (const StreamChannel& s : gStream) EXPECT_EQ(iop::ReferThreadStatus(s.miThid, &info), iop::KE_OK);
    EXPECT_EQ(Call(kCmdIsStreamReady | 1)[0], 0);
    EXPECT_EQ(iop::TakeIopConsole(), "");
}

}  // namespace
