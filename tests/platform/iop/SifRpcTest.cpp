#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <cstring>
#include <iterator>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifCmd.h"
#include "platform/sif/SifRpc.h"
#include "support/CountingMemoryHooks.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

constexpr uint32_t kEchoServer = 0x7777;
uint8_t g_receive[8];
uint8_t g_reply[16];
iop::SifRpcServerData g_server;
iop::SifRpcDataQueue g_queue;
int32_t g_lastSize;
int32_t g_lastFno;
int32_t g_lastThread;
std::thread::id g_lastHostThread;
std::atomic<int32_t> g_served{0};

void* Echo(int32_t fno, void* data, int32_t size)
{
    ++g_served;
    g_lastFno = fno;
    g_lastSize = size;
    g_lastThread = iop::GetThreadId();
    g_lastHostThread = std::this_thread::get_id();
    for (int32_t i = 0; i < 16; ++i) g_reply[i] = uint8_t(0xA0 + i);
    std::memcpy(g_reply, data, size_t(size));
    return g_reply;
}

int32_t EchoModule(int32_t, char**)
{
    iop::iop_thread_t param;
    param.priority = 40;
    param.thread = [](void*) {
        iop::sceSifSetRpcQueue(&g_queue, iop::GetThreadId());
        iop::sceSifRegisterRpc(&g_server, kEchoServer, Echo, g_receive, sizeof g_receive, sizeof g_reply, &g_queue);
        iop::sceSifRpcLoop(&g_queue);
    };
    iop::StartThread(iop::CreateThread(&param), nullptr);
    return iop::RESIDENT_END;
}

void ResetEcho()
{
    g_served = 0;
    g_server = {};
    g_queue = {};
}

const iop::CIopModuleRegistration g_echoModule("SYS\\ECHO.IRX", "echo", EchoModule, ResetEcho);

// A server that holds each call until the test opens its gate.
constexpr uint32_t kGateServer = 0x7778;
uint8_t g_gateReceive[4];
uint8_t g_gateReply[4];
iop::SifRpcServerData g_gateServerData;
iop::SifRpcDataQueue g_gateQueue;
int32_t g_gateSema = -1;
std::atomic<bool> g_gateEntered{false};

void* Gate(int32_t, void*, int32_t)
{
    g_gateEntered = true;
    iop::WaitSema(g_gateSema);
    std::memset(g_gateReply, 0x11, sizeof g_gateReply);
    return g_gateReply;
}

int32_t GateModule(int32_t, char**)
{
    iop::iop_sema_t sema;
    sema.initial = 0;
    g_gateSema = iop::CreateSema(&sema);
    iop::iop_thread_t param;
    param.priority = 40;
    param.thread = [](void*) {
        iop::sceSifSetRpcQueue(&g_gateQueue, iop::GetThreadId());
        iop::sceSifRegisterRpc(&g_gateServerData, kGateServer, Gate, g_gateReceive, sizeof g_gateReceive,
                               sizeof g_gateReply, &g_gateQueue);
        iop::sceSifRpcLoop(&g_gateQueue);
    };
    iop::StartThread(iop::CreateThread(&param), nullptr);
    return iop::RESIDENT_END;
}

void ResetGate()
{
    g_gateServerData = {};
    g_gateQueue = {};
    g_gateSema = -1;
    g_gateEntered = false;
}

const iop::CIopModuleRegistration g_gateModule("SYS\\GATE.IRX", "gate", GateModule, ResetGate);

// Holds a program thread still, as a busy machine may leave a woken thread
// waiting for a processor: a signal whose handler spins until let go.
std::atomic<bool> g_held{false};
std::atomic<bool> g_holding{false};

void HoldHere(int)
{
    g_holding = true;
    while (g_held.load()) {
    }
    g_holding = false;
}

class CThreadHold {
public:
    explicit CThreadHold(std::thread& thread)
    {
        struct sigaction action {};
        action.sa_handler = HoldHere;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR2, &action, &m_previous);
        g_held = true;
        pthread_kill(thread.native_handle(), SIGUSR2);
        while (!g_holding) std::this_thread::yield();
    }
    ~CThreadHold()
    {
        g_held = false;
        while (g_holding) std::this_thread::yield();
        sigaction(SIGUSR2, &m_previous, nullptr);
    }
    CThreadHold(const CThreadHold&) = delete;
    CThreadHold& operator=(const CThreadHold&) = delete;

private:
    struct sigaction m_previous {};
};

struct SifRpc : testing::Test {
    void TearDown() override
    {
        SetSifRpcCompletionDelay(0);
        ResetIopForTests();
    }

    // A test's own handler table, fresh for each run of it (the reset above
    // forgets it before it goes), so a repeated test finds no handler an
    // earlier run left.
    SifCmdHandlerData table[16] = {};
};

}  // namespace

TEST_F(SifRpc, BindAnswersNotYetUntilTheServerExists)
{
    SifRpcClientData cd;
    EXPECT_EQ(sceSifBindRpc(&cd, kEchoServer, 0), 0);
    EXPECT_EQ(cd.server, nullptr);
    EXPECT_EQ(sceSifCallRpc(&cd, 1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr), -1);
    ASSERT_GT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ECHO.IRX;1", 0, nullptr), 0);
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
}

// The bytes sent land in the server's 8-byte buffer (cut to its size); the
// reply comes back cut to the caller's size.
TEST_F(SifRpc, CallCopiesSendAndReplyBytesWithinTheBuffers)
{
    ASSERT_GT(sceSifLoadModule("host:SYS/echo.irx", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
    const uint8_t send[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t reply[12];
    std::memset(reply, 0xEE, sizeof reply);
    ASSERT_EQ(sceSifCallRpc(&cd, 0x8300, 0, send, 10, reply, 10, nullptr, nullptr), 0);
    EXPECT_EQ(g_lastFno, 0x8300);
    EXPECT_EQ(g_lastSize, 8);
    const uint8_t expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 0xA8, 0xA9, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(reply, expected, 12), 0);
}

// A client's calls one after another, each in either mode: every call
// delivers only its own bytes and function number, whatever the last one
// sent, and its reply lands in its own buffer.
TEST_F(SifRpc, EachOfAClientsCallsCarriesOnlyItsOwnRequest)
{
    ASSERT_GT(sceSifLoadModule("SYS\\ECHO.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
    const uint8_t send[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct SCase {
        uint32_t mode;
        int32_t sendSize;
        int32_t expectedSize;
    };
    const SCase cases[] = {{0, 8, 8}, {0, 0, 0}, {SIF_RPC_M_NOWAIT, 3, 3}, {SIF_RPC_M_NOWAIT, 0, 0}, {0, 2, 2}};
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        uint8_t reply[2] = {};
        ASSERT_EQ(sceSifCallRpc(&cd, 0x100 + i, cases[i].mode, cases[i].sendSize ? send : nullptr,
                                cases[i].sendSize, reply, 2, nullptr, nullptr),
                  0);
        WaitSifRpcCall(&cd);
        EXPECT_EQ(g_lastFno, int32_t(0x100 + i));
        EXPECT_EQ(g_lastSize, cases[i].expectedSize);
        EXPECT_EQ(reply[0], cases[i].expectedSize ? 1 : 0xA0);
    }
}

TEST_F(SifRpc, NoWaitCallIsPolledUntilDone)
{
    ASSERT_GT(sceSifLoadModule("SYS\\ECHO.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
    std::atomic<int> ends{0};
    uint8_t reply[4] = {};
    const uint8_t send[4] = {9, 8, 7, 6};
    ASSERT_EQ(sceSifCallRpc(&cd, 0, SIF_RPC_M_NOWAIT, send, 4, reply, 4,
                            [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &ends),
              0);
    while (sceSifCheckStatRpc(&cd) == 1) {
    }
    EXPECT_EQ(reply[0], 9);
    WaitEeInterruptsIdle();
    EXPECT_EQ(ends.load(), 1);
}

TEST_F(SifRpc, UnknownModuleAndRebootForgetWhatWasLoaded)
{
    EXPECT_LT(sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\NOSUCH.IRX;1", 0, nullptr), 0);
    const int32_t id = sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ECHO.IRX;1", 0, nullptr);
    ASSERT_GT(id, 0);
    EXPECT_EQ(sceSifLoadModule("SYS\\ECHO.IRX", 0, nullptr), id);   // already resident
    EXPECT_TRUE(iop::IsIopModuleResident("echo"));
    while (!IsSifRpcServerRegistered(kEchoServer)) {
    }
    ASSERT_EQ(sceSifRebootIop("cdrom0:\\ZOVRNM\\SYS\\IOPRP.IMG;1"), 1);
    EXPECT_EQ(sceSifSyncIop(), 1);
    EXPECT_FALSE(iop::IsIopModuleResident("echo"));
    EXPECT_FALSE(IsSifRpcServerRegistered(kEchoServer));
    EXPECT_NE(iop::FindIopModule("host:SYS\\PADMAN.IRX"), nullptr);
    EXPECT_EQ(iop::FindIopModule("host:XSYS\\PADMAN.IRX"), nullptr);
}

TEST_F(SifRpc, ModuleLoadsFromAnImageInIopMemory)
{
    const auto image = iop::MakeIopModuleImage("SYS\\ECHO.IRX");
    const uint32_t addr = sceSifAllocIopHeap(uint32_t(image.size()));
    ASSERT_NE(addr, 0u);
    SifDmaTransfer dma{image.data(), addr, int32_t(image.size()), 0};
    ASSERT_NE(sceSifSetDma(&dma, 1), 0u);
    EXPECT_GT(sceSifLoadModuleBuffer(addr, 0, nullptr), 0);
    EXPECT_TRUE(iop::IsIopModuleResident("echo"));
    EXPECT_EQ(sceSifFreeIopHeap(addr), 0);
    SifDmaTransfer outside{image.data(), 0x1FFFFF, 8, 0};
    EXPECT_EQ(sceSifSetDma(&outside, 1), 0u);
}

TEST_F(SifRpc, CommandFromAModuleRunsTheHandlerOnTheInterruptThread)
{
    sceSifSetCmdBuffer(table, 16);
    struct Seen {
        uint8_t packet[16];
        bool otherThread;
        std::thread::id test;
    } seen{};
    seen.test = std::this_thread::get_id();
    sceSifAddCmdHandler(0,
                        [](void* packet, void* data) {
                            Seen* s = static_cast<Seen*>(data);
                            std::memcpy(s->packet, packet, 16);
                            s->otherThread = std::this_thread::get_id() != s->test;
                        },
                        &seen);
    SifCmdHeader header{};
    header.opt = 1 | (5u << 1);   // channel 1, play ID 5
    ASSERT_NE(iop::sceSifSendCmd(0, &header, 16, 0, nullptr, 0), 0u);
    WaitEeInterruptsIdle();
    const uint8_t expected[16] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B, 0, 0, 0};
    EXPECT_EQ(std::memcmp(seen.packet, expected, 16), 0);
    EXPECT_TRUE(seen.otherThread);
    SetSifSendCmdFailure(true);
    EXPECT_EQ(iop::sceSifSendCmd(0, &header, 16, 0, nullptr, 0), 0u);
}

// The sound threads send commands to the main side all through play: a
// command waits in kept storage, not in copies made for it. Only the queue
// takes a block now and then (one for every sixteen entries it passes).
TEST_F(SifRpc, CommandsFromAModuleTakeNothingFromTheHeapEach)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    sceSifSetCmdBuffer(table, 16);
    uint32_t delivered = 0;
    sceSifAddCmdHandler(1, [](void*, void* data) { ++*static_cast<uint32_t*>(data); }, &delivered);
    uint8_t packet[kSifMaxPacket] = {};
    SifCmdHeader header{};
    std::memcpy(packet, &header, sizeof header);
    ASSERT_NE(iop::sceSifSendCmd(1, packet, kSifMaxPacket, 0, nullptr, 0), 0u);
    WaitEeInterruptsIdle();
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        for (int i = 0; i < 8; ++i) {
            ASSERT_NE(iop::sceSifSendCmd(1, packet, kSifMaxPacket, 0, nullptr, 0), 0u);
            WaitEeInterruptsIdle();
        }
        allocations = count.Allocations();
    }
    EXPECT_EQ(delivered, 9u);
    if (counted) {
        EXPECT_LE(allocations, 1u);
    }
}

TEST_F(SifRpc, SetSoftwareRegisterCommandCrossesBothWays)
{
    SifCmdSRegData command{};
    command.reg = 31;
    command.value = 1;
    EXPECT_EQ(iop::sceSifGetSreg(31), 0u);
    ASSERT_NE(sceSifSendCmd(SIF_CMD_SET_SREG, &command, sizeof command, nullptr, 0, 0), 0u);
    EXPECT_EQ(iop::sceSifGetSreg(31), 1u);
    SifCmdSRegData back{};
    back.reg = 31;
    back.value = 1;
    ASSERT_NE(iop::sceSifSendCmd(SIF_CMD_SET_SREG, &back, sizeof back, 0, nullptr, 0), 0u);
    WaitEeInterruptsIdle();
    EXPECT_EQ(sceSifGetSreg(31), 1u);
}

// A call that the RPC reset has already ended must not write into its
// caller's buffer when the server answers later.
TEST_F(SifRpc, CallEndedByResetLeavesTheCallersBufferAlone)
{
    ASSERT_GT(sceSifLoadModule("SYS\\GATE.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kGateServer, 0);
    uint8_t reply[4];
    std::memset(reply, 0xEE, sizeof reply);
    const uint8_t send[4] = {1, 2, 3, 4};
    ASSERT_EQ(sceSifCallRpc(&cd, 0, SIF_RPC_M_NOWAIT, send, 4, reply, 4, nullptr, nullptr), 0);
    while (!g_gateEntered) std::this_thread::yield();
    ResetSifRpc();
    EXPECT_EQ(sceSifCheckStatRpc(&cd), 0);
    iop::SignalSema(g_gateSema);
    ASSERT_TRUE(iop::WaitIopIdle());
    const uint8_t untouched[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(reply, untouched, 4), 0);
}

// The waits of a polling caller end on the event itself: a server's
// registration, a call's end, a reboot (which ends a wait for a server
// without one).
TEST_F(SifRpc, WaitsEndWhenTheServerRegistersTheCallEndsOrTheIopReboots)
{
    constexpr uint32_t kLongMicros = 60'000'000;
    EXPECT_FALSE(WaitSifRpcServer(kGateServer, 0));

    std::atomic<int> registered{-1};
    std::thread binder([&] { registered = WaitSifRpcServer(kGateServer, kLongMicros) ? 1 : 0; });
    ASSERT_GT(sceSifLoadModule("SYS\\GATE.IRX", 0, nullptr), 0);
    binder.join();
    EXPECT_EQ(registered.load(), 1);

    SifRpcClientData cd;
    ASSERT_EQ(sceSifBindRpc(&cd, kGateServer, 0), 0);
    ASSERT_NE(cd.server, nullptr);
    uint8_t reply[4] = {};
    const uint8_t send[4] = {1, 2, 3, 4};
    ASSERT_EQ(sceSifCallRpc(&cd, 0, SIF_RPC_M_NOWAIT, send, 4, reply, 4, nullptr, nullptr), 0);
    std::atomic<bool> waited{false};
    std::thread caller([&] {
        WaitSifRpcCall(&cd);
        waited = true;
    });
    while (!g_gateEntered) std::this_thread::yield();
    EXPECT_FALSE(waited.load());   // the server still holds the call
    iop::SignalSema(g_gateSema);
    caller.join();
    EXPECT_EQ(sceSifCheckStatRpc(&cd), 0);
    EXPECT_EQ(reply[0], 0x11);

    std::atomic<bool> ended{false};
    std::thread orphan([&] {
        EXPECT_FALSE(WaitSifRpcServer(kEchoServer, kLongMicros));
        ended = true;
    });
    while (!ended) {
        ResetSifRpc();
        std::this_thread::yield();
    }
    orphan.join();
}

// A caller that saw its call end makes the next one at once: with the
// completion widened to a millisecond, no call is refused for a previous one
// still half done. The caller starts waiting once the server has answered,
// inside that window.
TEST_F(SifRpc, CallerThatSawTheEndCallsAgainAtOnce)
{
    ASSERT_GT(sceSifLoadModule("SYS\\ECHO.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
    SetSifRpcCompletionDelay(1000);
    for (uint8_t i = 1; i <= 8; ++i) {
        SCOPED_TRACE(int(i));
        uint8_t reply[1] = {};
        const uint8_t send[1] = {i};
        ASSERT_EQ(sceSifCallRpc(&cd, i, SIF_RPC_M_NOWAIT, send, 1, reply, 1, nullptr, nullptr), 0);
        while (g_served < i) std::this_thread::yield();
        WaitSifRpcCall(&cd);
        EXPECT_EQ(sceSifCheckStatRpc(&cd), 0);
        EXPECT_EQ(reply[0], i);
    }
    SetSifRpcCompletionDelay(0);
}

// A waiting call to an idle server is served by the caller's own host
// thread acting as the server's thread, and the server then waits for the
// next call; a call made without waiting, or one that finds the server busy,
// wakes the server's thread. Either way the server's thread serves it, with
// the same bytes.
// Calls made without waiting and then waited for, back to back and after
// the server's thread has gone to sleep: each is served once, as the
// server's thread, with its own request and reply, and the server's thread
// waits for the next call afterwards.
TEST_F(SifRpc, NoWaitCallsWaitedForAreEachServedOnceAsTheServersThread)
{
    ASSERT_GT(sceSifLoadModule("SYS\\ECHO.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
    ASSERT_TRUE(iop::WaitIopIdle());
    const int32_t serverThread = g_queue.threadId;
    const int32_t servedBefore = g_served;
    for (uint8_t i = 0; i < 40; ++i) {
        const uint8_t send[1] = {i};
        uint8_t reply[2] = {};
        ASSERT_EQ(sceSifCallRpc(&cd, i, SIF_RPC_M_NOWAIT, send, 1, reply, 2, nullptr, nullptr), 0);
        WaitSifRpcCall(&cd);
        ASSERT_EQ(reply[0], i);
        ASSERT_EQ(reply[1], 0xA1);
        ASSERT_EQ(g_lastFno, i);
        ASSERT_EQ(g_lastThread, serverThread);
        if (i % 8 == 7) {
            ASSERT_TRUE(iop::WaitIopIdle());
        }
    }
    EXPECT_EQ(g_served - servedBefore, 40);
    ASSERT_TRUE(iop::WaitIopIdle());
    iop::iop_thread_info_t info{};
    ASSERT_EQ(iop::ReferThreadStatus(serverThread, &info), iop::KE_OK);
    EXPECT_EQ(info.waitType, iop::TSW_SEMA);
}

TEST_F(SifRpc, IdleServerIsServedInPlaceOthersWakeItsThread)
{
    ASSERT_GT(sceSifLoadModule("SYS\\ECHO.IRX", 0, nullptr), 0);
    SifRpcClientData cd;
    while (!cd.server) sceSifBindRpc(&cd, kEchoServer, 0);
    ASSERT_TRUE(iop::WaitIopIdle());
    const int32_t serverThread = g_queue.threadId;
    uint8_t reply[4] = {};
    const uint8_t send[4] = {4, 3, 2, 1};
    ASSERT_EQ(sceSifCallRpc(&cd, 7, 0, send, 4, reply, 4, nullptr, nullptr), 0);
    EXPECT_EQ(reply[0], 4);
    EXPECT_EQ(g_lastThread, serverThread);
    EXPECT_EQ(g_lastHostThread, std::this_thread::get_id());
    iop::iop_thread_info_t info{};
    ASSERT_EQ(iop::ReferThreadStatus(serverThread, &info), iop::KE_OK);
    EXPECT_EQ(info.waitType, iop::TSW_SEMA);

    std::memset(reply, 0, sizeof reply);
    ASSERT_EQ(sceSifCallRpc(&cd, 8, SIF_RPC_M_NOWAIT, send, 4, reply, 4, nullptr, nullptr), 0);
    WaitSifRpcCall(&cd);
    EXPECT_EQ(reply[0], 4);
    EXPECT_EQ(g_lastFno, 8);
    // Served as the server's thread, by whichever host thread got there
    // first: the server's own, or this caller's while that one still woke.
    EXPECT_EQ(g_lastThread, serverThread);

    // The server busy with another thread's call: this one waits its turn.
    ASSERT_GT(sceSifLoadModule("SYS\\GATE.IRX", 0, nullptr), 0);
    SifRpcClientData gate;
    while (!gate.server) sceSifBindRpc(&gate, kGateServer, 0);
    uint8_t gateReply[4] = {};
    std::thread first([&] { sceSifCallRpc(&gate, 1, 0, nullptr, 0, gateReply, 4, nullptr, nullptr); });
    while (!g_gateEntered) std::this_thread::yield();
    SifRpcClientData second;
    sceSifBindRpc(&second, kGateServer, 0);
    std::atomic<bool> secondDone{false};
    std::thread other([&] {
        sceSifCallRpc(&second, 2, 0, nullptr, 0, nullptr, 0, nullptr, nullptr);
        secondDone = true;
    });
    EXPECT_FALSE(secondDone.load());
    iop::SignalSema(g_gateSema);
    first.join();
    EXPECT_EQ(gateReply[0], 0x11);
    iop::SignalSema(g_gateSema);
    other.join();
    EXPECT_TRUE(secondDone.load());
}

// A sound clock that follows the frames steps on while a program thread
// waits for a call and the I/O processor rests, so that count must follow
// the call alone: from its reaching the server to its end, not up to the
// moment its caller, held up by a busy machine, wakes. Both waits: a call
// made waiting (queued behind another, so the server's own thread serves
// it) and one made without waiting and then waited for.
TEST_F(SifRpc, ACallIsWaitedForUntilItEndsHoweverLateItsCallerWakes)
{
    ASSERT_GT(sceSifLoadModule("SYS\\GATE.IRX", 0, nullptr), 0);
    SifRpcClientData held, waited;
    while (!held.server) sceSifBindRpc(&held, kGateServer, 0);
    sceSifBindRpc(&waited, kGateServer, 0);
    uint8_t reply[4] = {};
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_FALSE(IsProgramWaitingForRpc());

    // Made without waiting, the call is not waited for until a thread does.
    ASSERT_EQ(sceSifCallRpc(&held, 0, SIF_RPC_M_NOWAIT, nullptr, 0, reply, 4, nullptr, nullptr), 0);
    while (!g_gateEntered) std::this_thread::yield();
    ASSERT_TRUE(iop::WaitIopIdle());
    EXPECT_FALSE(IsProgramWaitingForRpc());

    // A waiting call queued behind it: waited for from the start.
    std::thread caller([&] { sceSifCallRpc(&waited, 1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr); });
    for (int i = 0; i < 5000 && !IsProgramWaitingForRpc(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(IsProgramWaitingForRpc());
    ASSERT_TRUE(iop::WaitIopIdle());
    {
        const CThreadHold hold(caller);
        g_gateEntered = false;
        iop::SignalSema(g_gateSema);   // the first call ends; the server takes the second
        while (!g_gateEntered) std::this_thread::yield();
        ASSERT_TRUE(iop::WaitIopIdle());
        EXPECT_TRUE(IsProgramWaitingForRpc()) << "the server holds the waited call";
        iop::SignalSema(g_gateSema);
        ASSERT_TRUE(iop::WaitIopIdle());
        EXPECT_FALSE(IsProgramWaitingForRpc()) << "the call has ended while its caller is held";
    }
    caller.join();

    // Made without waiting and then waited for.
    g_gateEntered = false;
    ASSERT_EQ(sceSifCallRpc(&held, 2, SIF_RPC_M_NOWAIT, nullptr, 0, reply, 4, nullptr, nullptr), 0);
    while (!g_gateEntered) std::this_thread::yield();
    std::thread poller([&] { WaitSifRpcCall(&held); });
    for (int i = 0; i < 5000 && !IsProgramWaitingForRpc(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(IsProgramWaitingForRpc());
    {
        const CThreadHold hold(poller);
        iop::SignalSema(g_gateSema);
        ASSERT_TRUE(iop::WaitIopIdle());
        EXPECT_FALSE(IsProgramWaitingForRpc()) << "the call has ended while its caller is held";
    }
    poller.join();
    EXPECT_EQ(sceSifCheckStatRpc(&held), 0);
}
