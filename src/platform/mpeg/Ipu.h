#pragma once
// The image processing unit's input and registers, as the MPEG library
// stand-in drives them. Channel 4 (DmaController.h) fills an input FIFO of
// 8 quadwords; the unit moves quadwords from it into its bit buffer of 2
// quadwords, and the decoder reads the stream's bits from there at the bit
// pointer. So the byte the decoder reads next lies at
//   D4_MADR - 16 * (IFC + FP) + BP / 8
// with IFC, FP and BP read from IPU_BP. Output passes straight through
// channel 3, so the output FIFO is always empty.
//
// Registers (through ReadHardwareRegister / WriteHardwareRegister):
// - IPU_CMD: writing command 0 (BCLR, code in bits 28-31) empties the FIFO
//   and the bit buffer and sets the bit pointer to bits 0-6: decoding goes
//   on from there in the next quadword to arrive. Other commands belong to
//   the decoder and are not taken here.
// - IPU_CTRL: IFC (bits 0-3), OFC (4-7), BUSY (31) read; bits 16-26 are
//   kept as written; writing RST (bit 30) resets the unit.
// - IPU_BP: BP (bits 0-6), IFC (8-11), FP (16-17), read only.
#include <cstdint>

constexpr uint32_t IPU_CMD = 0x10002000;
constexpr uint32_t IPU_CTRL = 0x10002010;
constexpr uint32_t IPU_BP = 0x10002020;

constexpr uint32_t kIpuCommandBclr = 0x0;
constexpr uint32_t kIpuCtrlReset = 0x40000000;
constexpr uint32_t kIpuCtrlBusy = 0x80000000;
constexpr int32_t kIpuFifoQuadwords = 8;
constexpr int32_t kIpuBitBufferQuadwords = 2;

constexpr uint32_t IpuBpBitPointer(uint32_t bp) { return bp & 0x7F; }
constexpr uint32_t IpuBpFifoCount(uint32_t bp) { return (bp >> 8) & 0xF; }
constexpr uint32_t IpuBpFifoPointer(uint32_t bp) { return (bp >> 16) & 0x3; }

// The decoder's side. Bits come most significant first, as the stream
// holds them.
// Bits held after the bit pointer, after the FIFO and the bit buffer have
// been filled from channel 4 as far as it goes (0: the chain ran dry or is
// stopped).
int32_t IpuAvailableBits();
// The next n bits (1 to 32); n must not exceed the available bits.
uint32_t IpuShowBits(int32_t n);
// Moves the bit pointer on by n bits (at most the available bits).
void IpuFlushBits(int32_t n);
// The decoder marks a command running, which IPU_CTRL shows as BUSY.
void IpuSetBusy(bool busy);
// Output to memory through channel 3; answers the quadwords taken.
int32_t IpuWriteOutput(const uint8_t* data, int32_t quadwords);

// The controller's side (DmaController.cpp).
int32_t IpuFifoRoom();
void IpuPushQuadword(const uint8_t quadword[16]);
uint32_t IpuReadRegister(uint32_t address);
void IpuWriteRegister(uint32_t address, uint32_t value);
void ResetIpu();
