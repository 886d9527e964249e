#pragma once
// libsd, the sound-device library on the I/O processor ("SYS\LIBSD.IRX"):
// the modules' access to the sound processor's registers, switches,
// transfers and interrupt. Calls may come from module threads, interrupt
// handlers and program-side servers; each lands between two output samples.
// I/O-processor addresses are arena offsets, sound addresses byte offsets
// into the 2 MB of sound memory.
#include <cstdint>

#include "platform/sound/SoundRegisters.h"

namespace iop {

// Keys every voice off, puts the registers back to power-on and stops the
// block transfer; sound memory and the interrupt handler are kept. 0.
int32_t sceSdInit(int32_t flag);

// Parameters (voice or core), addresses, switches and core attributes by
// their codes (SoundRegisters.h). Unknown codes are ignored and read 0.
void sceSdSetParam(uint16_t entry, uint16_t value);
uint16_t sceSdGetParam(uint16_t entry);
void sceSdSetAddr(uint16_t entry, uint32_t value);
uint32_t sceSdGetAddr(uint16_t entry);
void sceSdSetSwitch(uint16_t entry, uint32_t value);
uint32_t sceSdGetSwitch(uint16_t entry);
void sceSdSetCoreAttr(uint16_t entry, uint16_t value);
uint16_t sceSdGetCoreAttr(uint16_t entry);

// Runs the entries in order between two samples; each get stores its value
// in returns[i] (when returns is given). Answers the entries run, or -1 for
// an unknown function (the entries before it have run).
int32_t sceSdProcBatch(const SdBatch* batch, uint32_t* returns, uint32_t count);

// Voice transfers on sound DMA channel 0 or 1 (write: arena to sound memory,
// read: the other way). They complete at once; the answer is the size, or
// -1 when the channel, mode or a range is bad (nothing moves). Status with
// SD_TRANS_STATUS_CHECK answers 1 when done, 0 while busy.
int32_t sceSdVoiceTrans(int16_t channel, uint16_t mode, uint32_t iopAddr, uint32_t spuAddr, uint32_t size);
int32_t sceSdVoiceTransStatus(int16_t channel, int16_t flag);

// The block transfer feeds core 0's sound-data input (channel 0 only) from a
// ring in the arena: 16-bit stereo PCM at 48 kHz in 512-byte units (256
// bytes left, then 256 right). Write starts at the ring's start, write-from
// at startAddr (rounded down to a unit); SD_BLOCK_LOOP plays round and
// round. Answers 0, or -1 when refused; stop answers the current transfer
// address. The status answers the current transfer address too (0 when no
// transfer ever ran).
int32_t sceSdBlockTrans(int16_t channel, uint16_t mode, uint32_t iopAddr, uint32_t size, uint32_t startAddr = 0);
uint32_t sceSdBlockTransStatus(int16_t channel, int16_t flag);

// Effect attributes and the work area: stored and answered, not rendered.
// Clearing touches no sound memory. 0, or -1 for a bad core.
int32_t sceSdSetEffectAttr(int32_t core, const SdEffectAttr* attr);
void sceSdGetEffectAttr(int32_t core, SdEffectAttr* attr);
int32_t sceSdClearEffectWorkArea(int32_t core, int32_t channel, int32_t effectMode);

// The sound processor's interrupt: handler(core bits, data) runs in
// interrupt context; bit 0 is core 0, bit 1 core 1. Answers the previous.
using SdSpu2IntrHandler = int32_t (*)(int32_t coreBits, void* data);
SdSpu2IntrHandler sceSdSetSpu2IntrHandler(SdSpu2IntrHandler handler, void* data);

}  // namespace iop
