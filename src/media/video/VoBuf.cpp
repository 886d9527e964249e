#include "media/video/VoBuf.h"

#include <cstring>
#include <new>

#include "core/Log.h"
#include "platform/kernel/EeKernel.h"

CVoBuf* mpVoBuf = nullptr;

CVoBuf::CVoBuf()
{
    if (mpVoBuf) throw 1u;
    mpVoBuf = this;
}

CVoBuf::~CVoBuf() { mpVoBuf = nullptr; }

CVoBuf* GetVoBuf()
{
    if (!mpVoBuf) {
        new (std::nothrow) CVoBuf;
        ZOV_ASSERT(mpVoBuf, "Vobuf");
    }
    return mpVoBuf;
}

void CVoBuf::Setup(uint8_t* frames, uint8_t* descriptors, int32_t frameCount)
{
    mpFrames = frames;
    mpDescriptors = descriptors;
    mFrameCount = frameCount;
    mWriteIndex = 0;
    mCount = 0;
    for (int32_t i = 0; i < frameCount; ++i) std::memset(mpDescriptors + size_t(i) * kVoBufDescriptorBytes, 0, 4);
}

void CVoBuf::Reset()
{
    mWriteIndex = 0;
    mCount = 0;
}

uint32_t* CVoBuf::FreeFrame()
{
    if (IsFull()) return nullptr;
    return reinterpret_cast<uint32_t*>(mpFrames + size_t(mWriteIndex) * kVoBufFrameBytes);
}

void CVoBuf::Commit()
{
    const bool enabled = ee::DI() == 1;
    const uint32_t decoded = kVoBufFrameDecoded;
    std::memcpy(mpDescriptors + size_t(mWriteIndex) * kVoBufDescriptorBytes, &decoded, 4);
    mCount += 1;
    mWriteIndex = (mWriteIndex + 1) % mFrameCount;
    if (enabled) ee::EI();
}

uint32_t* CVoBuf::ReadyFrame()
{
    if (IsEmpty()) return nullptr;
    const int32_t index = (mFrameCount + mWriteIndex - mCount) % mFrameCount;
    return reinterpret_cast<uint32_t*>(mpFrames + size_t(index) * kVoBufFrameBytes);
}

void CVoBuf::Release()
{
    if (mCount > 0) mCount -= 1;
}

uint32_t CVoBuf::DescriptorStatus(int32_t index) const
{
    uint32_t status;
    std::memcpy(&status, mpDescriptors + size_t(index) * kVoBufDescriptorBytes, 4);
    return status;
}
