#include "iop/audio/Util.h"

#include "iop/audio/Debug.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"

namespace zovaudio {
namespace {

constexpr uint32_t kBlock = 16;
constexpr uint32_t kPreSilence = 176;

struct Marks {
    uint8_t first, second, last;
};

int32_t SetMarks(uint32_t buffer, uint32_t size, uint32_t tracks, uint32_t interleave, const Marks& marks,
                 bool silenceStart)
{
    if (tracks == 2 && interleave < 16) {
        PrintError("Multichannel Interleaving < 16b UNSUPPORTED\n");
        return 1;
    }
    const uint64_t area = uint64_t(tracks) * size;
    // The marks stay inside the buffer, whatever the sizes.
    if (tracks == 0 || size < 2 * kBlock || area > 0xFFFFFFFFu ||
        !iop::IopMemoryPointer(buffer, uint32_t(area)) ||
        uint64_t(interleave) * (tracks - 1) + 2 * kBlock > area) {
        PrintError("AdpcmSetMark: area outside the buffer\n");
        return 1;
    }
    uint8_t* bytes = iop::IopMemoryPointer(buffer, uint32_t(area));
    if (silenceStart)
        for (uint32_t t = 0; t < tracks; ++t)
            if (uint64_t(interleave) * t + kPreSilence <= area) UtilWipeOutHeader(buffer + interleave * t, kPreSilence);
    UtilCleanLoopPoints(buffer, uint32_t(area));
    for (uint32_t t = 0; t < tracks; ++t) {
        bytes[interleave * t + 1] = marks.first;
        bytes[interleave * t + 17] = marks.second;
        bytes[area - uint64_t(interleave) * (tracks - 1 - t) - 15] = marks.last;
    }
    return 0;
}

}  // namespace

uint32_t UtilBytesToUIntMSB(const uint8_t* bytes, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count && i < 4; ++i) value = value << 8 | bytes[i];
    return value;
}

int32_t AdpcmSetMarkSTART(uint32_t buffer, uint32_t size, uint32_t, uint32_t tracks, uint32_t interleave)
{
    return SetMarks(buffer, size, tracks, interleave, {6, 2, 2}, false);
}

int32_t AdpcmSetMarkEND(uint32_t buffer, uint32_t size, uint32_t, uint32_t tracks, uint32_t interleave)
{
    return SetMarks(buffer, size, tracks, interleave, {2, 2, 3}, false);
}

int32_t AdpcmSetMarkSTARTENDpre(uint32_t buffer, uint32_t size, uint32_t, uint32_t tracks, uint32_t interleave)
{
    return SetMarks(buffer, size, tracks, interleave, {6, 2, 3}, true);
}

void UtilCleanLoopPoints(uint32_t buffer, uint32_t size)
{
    uint8_t* bytes = iop::IopMemoryPointer(buffer, size);
    if (!bytes) return;
    for (uint32_t at = 1; at < size; at += kBlock) bytes[at] = 0;
}

void UtilWipeOutHeader(uint32_t buffer, uint32_t length)
{
    uint8_t* bytes = iop::IopMemoryPointer(buffer, length);
    if (!bytes) return;
    for (uint32_t at = 0; at < length; ++at) bytes[at] = at % kBlock == 0 ? 0x0C : 0;
}

int32_t UtilGetCore(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("IOP ERROR:  UtilGetCore ulChannel > MAX_CHANNEL_ID\n");
        return -1;
    }
    return int32_t(channel);
}

int32_t UtilGetLeftVoice(uint32_t)
{
    return 22;
}

int32_t UtilGetRightVoice(uint32_t)
{
    return 23;
}

int32_t UtilErrCheckVoices(int32_t core, int32_t left, int32_t right)
{
    if (core != 0 && core != 1) {
        iop::Kprintf("IOP ERROR:  UtilErrCheckVoices INVALID CORE: %d\n", core);
        return 1;
    }
    for (int32_t voice : {left, right})
        if (voice < 0 || voice > 23) {
            iop::Kprintf("IOP ERROR:  UtilErrCheckVoices INVALID VOICE: %d\n", voice);
            return 1;
        }
    return 0;
}

void UtilSleep(uint32_t milliseconds)
{
    const int32_t result = iop::DelayThread(milliseconds * 1000);
    if (result == iop::KE_OK) return;
    iop::Kprintf("ERROR IOP: ");
    switch (result) {
    case iop::KE_ILLEGAL_CONTEXT: iop::Kprintf("IOP ERROR: DelayThread: KE_ILLEGAL_CONTEXT\n"); break;
    case iop::KE_RELEASE_WAIT: iop::Kprintf("IOP ERROR: DelayThread: KE_RELEASE_WAIT\n"); break;
    case iop::KE_CAN_NOT_WAIT: iop::Kprintf("IOP ERROR: DelayThread: KE_CAN_NOT_WAIT\n"); break;
    default: iop::Kprintf("IOP ERROR: DelayThread: UNKNOWN ERROR\n"); break;
    }
}

}  // namespace zovaudio
