#pragma once
// ZOVAUDIO's diagnostics on the I/O processor's console. Errors always print
// ("ERROR IOP: " and then the message, in two calls); traces print only when
// their bit is set in the mask gDebugLevel.
#include <cstdint>

namespace zovaudio {

enum : uint32_t {
    kDebugGeneral = 0x1,        // start-up, streams, commands, interrupts, key switches
    kDebugRpc = 0x100,          // remote-call entries
    kDebugCmdQueueSema = 0x200, // command-queue semaphore waits
    kDebugCdSema = 0x400,       // disc-drive semaphore release
    kDebugVoice = 0x800,        // voice packets and volume ramps
    kDebugVolume = 0x1000,      // stream volume changes
    kDebugSlave = 0x2000,       // entry of each stream-thread operation
};

extern uint32_t gDebugLevel;  // 0 at load

// Prints "ERROR IOP: " and then the formatted message.
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints when any of the bits is set in gDebugLevel.
void Trace(uint32_t bits, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints "---- Dump IOP Memory 0x%08x ----" and 4096 bytes from the arena as
// 256 lines of sixteen. Bytes outside the arena are read through its checked
// access and print as 00. Answers 0.
int32_t UtilDumpIopMem(uint32_t address);

// Reads 4096 bytes of sound memory on DMA channel 1 and prints them as
// UtilDumpIopMem does; a failed read prints its error line instead. 0.
int32_t UtilDumpSpuMem(uint32_t spuAddr);

// Command 0x00B0: stores the mask. 0.
int32_t UtilSetDebugLevel(uint32_t level);
// Command 0x00C0: 0 to 3 preset the mask, 8 prints the thread and semaphore
// dump and the start of the four stream buffers; others do nothing. 0.
int32_t UtilTest(uint32_t number);

// The dumps of UtilTest 8.
void DumpThreadSemaStatus();
void PrintThreadStatus(int32_t thid);
void PrintSemaphorStatus(int32_t sema);
void DumpCommandQueue(uint32_t channel);
void DumpStreamState(uint32_t channel);

// Trace routines of the stream threads, printed at debug bit 0x1: a refill
// ("-P-": target half, both voices' next addresses, the block to transfer and
// the final block), an interrupt moved ("-B-": refill half, new interrupt
// address, block indexes), a read-buffer swap, a stream's headers, its
// derived values, and a disc open.
void DebugPrintPlayMode(uint32_t channel, uint32_t source);
void DebugPrintBufferChange(uint32_t channel, uint32_t interruptAddress);
void DebugPrintPlaySwap(uint32_t channel);
void DebugPrintStreamHeaderInfo(uint32_t channel);
void DebugPrintStreamData(uint32_t channel);
void DebugPrintStreamOpen(uint32_t channel);

}  // namespace zovaudio
