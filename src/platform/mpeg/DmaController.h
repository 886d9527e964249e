#pragma once
// The DMA controller as the movie code sees it: its registers at the
// console's addresses, read and written through ReadHardwareRegister and
// WriteHardwareRegister (which also serve the image unit's registers, see
// Ipu.h), and the two channels of the image unit:
// - channel 4 (to the image unit) reads memory a quadword at a time into the
//   image unit's input FIFO, in normal mode (QWC quadwords from MADR) or in
//   source chain mode, following 16-byte tags from TADR: refe (0), cnt (1),
//   next (2), ref (3), refs (4) and end (7); call and ret are not modelled
//   and stop the channel as a bus error would;
// - channel 3 (from the image unit) writes the unit's output to memory in
//   normal mode.
// Addresses in registers and tags are offsets into the DMA arena
// (DmaArena.h); a transfer or tag outside it stops the channel and sets the
// bus-error bit of D_STAT. A channel moves data while its start bit is set,
// the controller is enabled (D_CTRL bit 0) and not held (D_ENABLEW bit 16);
// channel 4 keeps the input FIFO full, so the quadwords it has read show in
// MADR at once. A channel that finishes clears its start bit and sets its
// bit in D_STAT.
//
// Program threads, which run one at a time, are the only users.
#include <cstdint>

// Controller registers.
constexpr uint32_t D_CTRL = 0x1000E000;
constexpr uint32_t D_STAT = 0x1000E010;  // bits 0-9 (and 13-15) cleared by writing 1; 16-25 toggled
constexpr uint32_t D_ENABLER = 0x1000F520;
constexpr uint32_t D_ENABLEW = 0x1000F590;
// Channel 3: from the image unit.
constexpr uint32_t D3_CHCR = 0x1000B000;
constexpr uint32_t D3_MADR = 0x1000B010;
constexpr uint32_t D3_QWC = 0x1000B020;
// Channel 4: to the image unit.
constexpr uint32_t D4_CHCR = 0x1000B400;
constexpr uint32_t D4_MADR = 0x1000B410;
constexpr uint32_t D4_QWC = 0x1000B420;
constexpr uint32_t D4_TADR = 0x1000B430;

// D_CTRL bit 0: the controller transfers at all.
constexpr uint32_t kDmaCtrlEnable = 0x1;
// D_ENABLER/D_ENABLEW bit 16: every channel held.
constexpr uint32_t kDmaEnableHold = 0x10000;
// D_STAT bits.
constexpr uint32_t kDmaStatBusError = 0x8000;
constexpr uint32_t DmaStatChannel(int32_t channel) { return 1u << channel; }

// Channel control (CHCR) bits and fields.
constexpr uint32_t kChcrFromMemory = 0x1;
constexpr uint32_t kChcrModeMask = 0xC;
constexpr uint32_t kChcrChainMode = 0x4;
constexpr uint32_t kChcrTagInterrupt = 0x80;  // TIE: stop after a tag with its IRQ bit
constexpr uint32_t kChcrStart = 0x100;
// The upper half of CHCR holds bits 16-31 of the last tag read: its ID in
// bits 28-30.
constexpr uint32_t ChcrTagId(uint32_t chcr) { return (chcr >> 28) & 7; }

// Source chain tag IDs.
enum : uint32_t { kDmaTagRefe = 0, kDmaTagCnt = 1, kDmaTagNext = 2, kDmaTagRef = 3, kDmaTagRefs = 4, kDmaTagEnd = 7 };
// The first 64 bits of a tag: quadword count, ID, IRQ bit and address.
constexpr uint64_t MakeDmaTag(uint32_t id, uint32_t quadwords, uint32_t address, bool irq = false)
{
    return uint64_t(quadwords & 0xFFFF) | (uint64_t(id & 7) << 28) | (irq ? uint64_t(1) << 31 : 0) |
           (uint64_t(address & 0x7FFFFFF0) << 32);
}

// Registers of the controller and of the image unit. An address that is
// neither is a fault of the caller: the program stops with its address.
uint32_t ReadHardwareRegister(uint32_t address);
void WriteHardwareRegister(uint32_t address, uint32_t value);

// Back to power-on: registers 0, channels stopped; the image unit too.
void ResetDmaController();

// The image unit's side (Ipu.cpp).
// Lets channel 4 fill the input FIFO as far as it may go.
void DmaFeedImageUnit();
// Writes up to quadwords of output through channel 3; answers how many it
// took (fewer when the channel stops or ends).
int32_t DmaTakeImageUnitOutput(const uint8_t* data, int32_t quadwords);
