#pragma once
// The program's sound clock: a thread that steps sound time (SoundProcessor.h)
// in real time, one step per millisecond, with the I/O processor on the
// stepped virtual clock. When the I/O processor has not settled by the time
// the next step is due, the pacer goes on (said once on the error stream), so
// a busy module never stops the sound. The output goes to the WAV file the
// setting ZOV_SOUND_WAV names (a relative path from the current directory),
// written beside it under a temporary name and renamed when the pacer stops;
// without the setting it goes nowhere. Every exit of the process (returning
// from main or std::exit) stops the pacer and completes the file.
//
// With a fixed-step clock (ZOV_FRAME_STEP_MS, see FrameClock.h) sound time
// does not follow real time: each frame that passes, shown or not, steps
// sound time by the frame's step, waiting for the I/O processor to settle; between frames only
// a call the program waits for, whose module waits for sound time, gets the
// steps it needs, which the next frame hands over less. Each program call
// first lets a step under way end, the modules settle and their notices
// reach the program (and so does the end of a wait for a call, and of a
// frame's steps), so the sound of a run depends on its frames and calls
// alone and is the same every time.
#include <cstdint>
#include <functional>
#include <string>

// Starts the pacer; false (with the message on the error stream, naming the
// file) when the WAV file cannot be created. Starting twice does nothing.
bool StartSoundPacer();
// Stops the pacer and completes the WAV file; idempotent. False (with the
// message on the error stream, naming the file and why) when the file could
// not be completed.
bool StopSoundPacer();

// The pacer with an explicit output file ("" for none), for tests.
bool StartSoundPacerWithOutput(const std::string& wavPath);

// A second receiver of every step's output beside the WAV file (the sound
// device), called on the thread that mixed the step; null for none. Taken
// when the pacer starts. In real time, while wantsStep (when given) says
// the receiver wants a step, the pacer mixes one at once beside those the
// clock makes due: the device's queue is kept filled ahead, and sound time
// follows the device's clock where that runs fast, up to kMaxSoundLeadMs
// and a tenth of real time ahead of the clock.
void SetSoundPacerDevice(std::function<void(const int16_t* stereo, uint32_t frames)> device,
                         std::function<bool()> wantsStep = nullptr);
constexpr uint32_t kMaxSoundLeadMs = 100;

// Waits until ms milliseconds of sound time have passed, while the pacer
// runs (with a fixed-step clock it steps them itself); at once when it does
// not. Gives up when sound time stands still for
// a second of real time. False when it did not wait the whole time.
bool WaitForSoundTime(uint32_t ms);

// Test seam: under a fixed-step clock, a pause of that many microseconds
// (0, the default: none) between the pacer seeing the I/O processor rest
// while the program waits for a call and its step ahead for that call, so
// tests can show that a call the program makes meanwhile, to a module that
// waits for no sound time, gets no step.
void SetSoundPacerAheadPause(uint32_t micros);
