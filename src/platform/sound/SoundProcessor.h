#pragma once
// The sound processor stand-in: 2 MB of sound memory and two cores of 24
// voices playing ADPCM (Adpcm.h), driven by a stepped clock. Its registers
// are reached through libsd (LibSd.h); this header is the clock, the output
// and the test seams.
//
// Sound time moves in steps of 1 ms (48 output samples). A step moves the
// I/O processor's clock on 1000 us, lets the I/O processor settle (no module
// thread running or ready), then mixes the 48 samples. An interrupt inside
// the mix runs its handler at that sample, and the mix goes on only after
// the I/O processor has settled again, so the threads the handler woke act
// before the next sample. While sound time is stepped the I/O processor
// should run on the virtual clock without auto-advance, so that module delays
// count sound time.
//
// Voices: key on plays from SSA with a fresh predictor history at full
// envelope; the envelope registers are kept but not modelled (ENVX reads
// 0x7FFF while a voice sounds, 0 when silent). NAX is the block being played;
// a loop-start flag sets LSAX to its block, a loop-end flag sets the end flag
// and jumps to LSAX at the block's end, and without the repeat flag the voice
// falls silent there. Loop jumps and NAX writes keep the predictor history.
// The pitch steps through the decoded samples (0x1000: one per output
// sample), with linear interpolation between neighbours inside a block.
//
// Output per core: each voice x VOLL / 0x3FFF (left) and x VOLR / 0x3FFF
// (right), plus on core 0 the sound-data input x its volume / 0x7FFF, then x
// the core's master volume / 0x3FFF; the cores are summed and clamped to 16
// bits. Effects are stored but not rendered.
#include <cstdint>
#include <functional>
#include <vector>

namespace iop {

// Steps sound time by ms milliseconds. settleTimeoutMs bounds each wait for
// the I/O processor to settle; answers false when any wait ran out (the step
// went on regardless).
bool StepSoundClock(uint32_t ms, uint32_t settleTimeoutMs = 5000);

// The steps of sound time taken since the process started (1 ms each).
uint64_t CountSoundSteps();

// Receives every step's output: frames of interleaved left, right samples.
// Called one step at a time while StepSoundClock runs, on the stepping
// thread or on a host thread that does the step for it (RunWhenIopSettles
// in IopKernel.h); nullptr for none.
using SoundSink = std::function<void(const int16_t* stereo, uint32_t frames)>;
void SetSoundSink(SoundSink sink);

// ------------------------------------------------------------ test seams
// Sound memory, read and written directly (false when the range leaves it).
bool ReadSoundMemory(uint32_t addr, void* dst, uint32_t size);
bool WriteSoundMemory(uint32_t addr, const void* src, uint32_t size);

// Capture of the mix (interleaved stereo) and of each voice's tap (its
// output before volume, one value per output sample) from now on; Take
// answers what was captured since the last take.
void StartSoundCapture();
void StopSoundCapture();
std::vector<int16_t> TakeSoundMix();
std::vector<int16_t> TakeVoiceTap(int32_t core, int32_t voice);

// Interrupts raised since the reboot (one per core bits delivered), and voice
// transfers started.
uint32_t CountSoundInterrupts();
uint32_t CountVoiceTransfers();

// The next voice transfer takes polls status polls to finish, or (fail)
// refuses to start.
void SetSoundTransferSeam(int32_t polls, bool fail);

// Power-on: sound memory, registers, the handler and the seams back to 0.
// The reboot of the I/O processor runs it.
void ResetSoundProcessor();

}  // namespace iop
