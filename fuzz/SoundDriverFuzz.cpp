// The sound driver's request handler with arbitrary requests: each 26 bytes
// are a command pick, a raw command and six arguments; then sound time is
// stepped, so the mixer plays whatever the registers now say.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SdrDrv.h"
#include "platform/sound/SoundProcessor.h"

namespace sounddriverfuzz {

namespace {

const int32_t kCommands[] = {
    sdrdrv::kCmdInit,        sdrdrv::kCmdSetParam,    sdrdrv::kCmdGetParam,       sdrdrv::kCmdGetSwitch,
    sdrdrv::kCmdSetAddr,     sdrdrv::kCmdGetAddr,     sdrdrv::kCmdSetCoreAttr,    sdrdrv::kCmdGetCoreAttr,
    sdrdrv::kCmdBlockTrans,  sdrdrv::kCmdBlockTransStatus, sdrdrv::kCmdSetEffectAttr,
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];
constexpr size_t kRequestBytes = 2 + 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        iop::UseVirtualIopClock(false);
        return true;
    }();
    (void)ready;
    iop::ResetSoundProcessor();
    // Some sound data to play: the input itself.
    iop::WriteSoundMemory(0x10000, data, uint32_t(size < 0x10000 ? size : 0x10000));
    for (size_t at = 0; at + kRequestBytes <= size; at += kRequestBytes) {
        const int32_t command = data[at] < kCommandCount ? kCommands[data[at]] : int32_t(data[at + 1]) << 4;
        uint8_t args[24];
        std::memcpy(args, data + at + 2, sizeof args);
        sdrdrv::SdrServe(command, args, int32_t(size - at - 2 < sizeof args ? size - at - 2 : sizeof args));
    }
    iop::StepSoundClock(2, 10);
    return 0;
}

}  // namespace sounddriverfuzz
