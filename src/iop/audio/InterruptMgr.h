#pragma once
// The sound processor's address interrupt, one per core: core c belongs to
// stream channel c, whose thread learns from it that a buffer half may be
// refilled. The enable bookkeeping (gIrqEnabled) and the pause bookkeeping
// (gPausedInterrupt) per core, and the handler.
#include <cstdint>

namespace zovaudio {

extern uint32_t gIrqEnabled[2];
extern uint32_t gPausedInterrupt[2];

// Write the interrupt-enable attribute until it reads back, at most 255
// tries.
void __intr_EnableIrq(uint32_t core);
void __intr_DisableIrq(uint32_t core);

// Address checks: low bits set are cleared with an error line.
void intr_EnableSpuInterrupt(uint32_t core, uint32_t address);
void intr_SetupPausedSpuInterrupt(uint32_t channel, uint32_t address);
void intr_DisableSpuInterrupt(uint32_t core);
void intr_PauseInterrupt(uint32_t core);
void intr_RestoreInterrupt(uint32_t core);

// Installed with sceSdSetSpu2IntrHandler; runs in interrupt context. An
// interrupt whose channel's left voice (22) is within 64 bytes past the
// interrupt address wakes the stream thread and leaves the core disabled;
// any other keeps it armed. Answers 1.
int32_t iSpuInterruptHandler(int32_t coreBits, void* data);

// Load time: both cores disabled and not paused.
void ResetInterruptMgr();

}  // namespace zovaudio
