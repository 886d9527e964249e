#pragma once
// Inter-processor commands, software registers and DMA. A command sent by a
// module runs the main program's handler on the main side's "interrupt"
// thread, one command at a time and in order, holding the main side's
// interrupts-off lock (the lock the program's interrupt switch takes), so a
// handler never runs while the program has interrupts off. Commands from the
// main program to the I/O processor set its software registers (system
// command 0x80000001) or run a module's handler as an I/O-processor
// interrupt. Software registers are atomic words on each side.
#include <cstdint>
#include <functional>

// The 16-byte header that starts every command packet. The sender fills the
// sizes and the command number; the option word is the sender's own.
struct SifCmdHeader {
    uint32_t psize_dsize;  // packet size in bits 0..7, extra data size in bits 8..31
    uint32_t dest;         // 0: addresses never cross in a header here
    int32_t cid;
    uint32_t opt;
};
static_assert(sizeof(SifCmdHeader) == 16);

// The set-software-register system command: header, register, value.
constexpr int32_t SIF_CMD_SET_SREG = static_cast<int32_t>(0x80000001u);
struct SifCmdSRegData {
    SifCmdHeader header;
    int32_t reg;
    uint32_t value;
};
static_assert(sizeof(SifCmdSRegData) == 24);

constexpr int32_t kSifSregCount = 32;
constexpr int32_t kSifMaxPacket = 112;   // the largest packet a command carries

using SifCmdHandler = void (*)(void* packet, void* data);
struct SifCmdHandlerData {
    SifCmdHandler handler = nullptr;
    void* data = nullptr;
};

// ------------------------------------------------------- main-program side

// Installs the table for user commands 0 .. count-1; answers the previous.
SifCmdHandlerData* sceSifSetCmdBuffer(SifCmdHandlerData* table, int32_t count);
void sceSifAddCmdHandler(int32_t cid, SifCmdHandler handler, void* data);
void sceSifRemoveCmdHandler(int32_t cid);
// Sends a command to the I/O processor, with size bytes from src copied to
// I/O-processor address dest first. Answers a non-zero ID, 0 when it could
// not be sent (bad packet or address).
uint32_t sceSifSendCmd(int32_t cid, void* packet, int32_t psize, const void* src, uint32_t dest, int32_t size);
uint32_t sceSifGetSreg(int32_t reg);
void sceSifSetSreg(int32_t reg, uint32_t value);

// The main side's interrupts-off lock (recursive). The program's interrupt
// switch locks it to disable and unlocks it to enable.
void SifLockEeInterrupts();
void SifUnlockEeInterrupts();

// Runs fn on the main side's interrupt thread, after what is queued before.
void PostEeInterrupt(std::function<void()> fn);
// Test seam: blocks until the interrupt thread has nothing left to do.
void WaitEeInterruptsIdle();
// The same for at most timeoutMs of real time (false when it ran out); at
// once on the interrupt thread itself, whose work cannot end meanwhile.
bool WaitEeInterruptsIdleFor(uint32_t timeoutMs);

// DMA from the main program into I/O-processor memory. Transfers run at once
// and each is bounds-checked; sceSifSetDma answers 0 when any transfer would
// leave the arena (nothing is moved then).
struct SifDmaTransfer {
    const void* src;
    uint32_t dest;   // I/O-processor address
    int32_t size;
    int32_t attr;
};
uint32_t sceSifSetDma(const SifDmaTransfer* transfers, int32_t count);
int32_t sceSifDmaStat(uint32_t id);   // negative once the transfer is done

// ------------------------------------------------------------ module side
namespace iop {

void sceSifInitCmd();
// Sends a command to the main program, with size bytes from I/O-processor
// address src copied to dest on the main side first. Answers 0 when it
// cannot be queued (full queue, bad packet, bad address, or the test seam).
uint32_t sceSifSendCmd(int32_t cid, void* packet, int32_t psize, uint32_t src, void* dest, int32_t size);
uint32_t isceSifSendCmd(int32_t cid, void* packet, int32_t psize, uint32_t src, void* dest, int32_t size);
void sceSifAddCmdHandler(int32_t cid, SifCmdHandler handler, void* data);
uint32_t sceSifGetSreg(int32_t reg);
void sceSifSetSreg(int32_t reg, uint32_t value);

}  // namespace iop

// Test seams: make the module side's sends fail; the number of commands
// sent by modules; reset (stops the interrupt thread, clears handlers,
// registers and queue).
void SetSifSendCmdFailure(bool fail);
uint32_t GetSifCommandsSentToEe();
void ResetSifCmd();
// Runs what the interrupt thread still has queued and ends it (a later
// interrupt starts it again); for the end of the process.
void EndSifCmdThread();
// The reboot's part: the I/O processor's handlers and registers only.
void ResetSifCmdIopSide();
