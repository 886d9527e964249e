#pragma once
// The movie player's two flags as the video decoder reads them: audio
// started, and a display transfer in flight, which the player's channel-2
// DMA-completion handler clears as the real player's does. Tests set audio
// started by hand. Each shown frame (the display as it is when the
// transfer starts) is kept for the test to look at.
#include <cstdint>
#include <vector>

#include "gl/GL.h"
#include "media/video/VideoDecoder.h"
#include "platform/kernel/EeKernel.h"

class CFakeMovieFlags : public IMovieFlags {
public:
    CFakeMovieFlags()
    {
        Self() = this;
        mHandler = ee::AddDmacHandler(ee::kDmacGif, &CFakeMovieFlags::OnTransferDone, -1);
    }
    ~CFakeMovieFlags() override
    {
        ee::RemoveDmacHandler(ee::kDmacGif, mHandler);
        Self() = nullptr;
    }
    bool IsAudioStarted() const override { return audioStarted; }
    bool IsDisplayTransfer() const override { return displayTransfer; }
    void SetDisplayTransfer(bool on) override
    {
        displayTransfer = on;
        if (!on) return;
        GLsizei width = 0, height = 0;
        const uint32_t* front = zglGetFrontBuffer(&width, &height);
        shown.emplace_back(front, front + size_t(width) * size_t(height));
    }

    volatile bool audioStarted = false;
    volatile bool displayTransfer = false;
    std::vector<std::vector<uint32_t>> shown;

private:
    static CFakeMovieFlags*& Self()
    {
        static CFakeMovieFlags* self = nullptr;
        return self;
    }
    static int32_t OnTransferDone(int32_t)
    {
        if (Self()) Self()->displayTransfer = false;
        return 0;
    }
    int32_t mHandler = -1;
};
