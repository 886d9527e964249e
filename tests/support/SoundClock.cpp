#include "support/SoundClock.h"

#include <gtest/gtest.h>

#include "platform/iop/IopKernel.h"
#include "platform/sound/SoundProcessor.h"

void UseSteppedSoundClock()
{
    iop::UseVirtualIopClock(false);
}

void StepSound(uint32_t ms)
{
    EXPECT_TRUE(iop::StepSoundClock(ms)) << "the I/O processor did not settle";
}

CSoundClockRunner::CSoundClockRunner()
    : m_thread([this] {
          while (!m_stop) {
              iop::StepSoundClock(1);
              ++m_steps;
              std::this_thread::yield();
          }
      })
{
}

CSoundClockRunner::~CSoundClockRunner()
{
    m_stop = true;
    m_thread.join();
}
