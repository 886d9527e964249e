// The sound-processor profile dump: the client's view of sound memory,
// handles and voices beside the registers read back from the processor. It
// prints whatever the debug level and changes nothing.
#include <algorithm>
#include <cstdio>

#include "media/audioclient/SdRemote.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/sound/LibSdr.h"

using audioclient::kAddrLsax;
using audioclient::kAddrNax;
using audioclient::kAddrSsa;
using audioclient::kClientVoicesPerCore;
using audioclient::kSdGetAddr;
using audioclient::kSdGetCoreAttr;
using audioclient::kSdGetParam;
using audioclient::kSdGetSwitch;
using audioclient::kSdWait;
using audioclient::kSwitchEndx;
using audioclient::VoiceRegisterCode;

namespace {

uint32_t Read(int32_t command, uint32_t core, uint32_t voice, uint32_t reg)
{
    return uint32_t(sceSdRemote(kSdWait, command, VoiceRegisterCode(core, voice, reg)));
}

const char* StatusText(uint32_t status)
{
    switch (status) {
    case SMP_PLAYING: return "ZOVSound::Playing (SMP_PLAYING)";
    case SMP_STOPPED: return "ZOVSound::Paused  (SMP_STOPPED)";
    case SMP_FREE: return "ZOVSound::Stopped (SMP_FREE)";
    case SMP_DONE: return "ZOVSound::Stopped (SMP_DONE)";
    default: return "ZOVSound::Stopped (SMP_?\?\?\?)";
    }
}

}  // namespace

void ZOVAudio::ProfileSpu(uint32_t level)
{
    std::printf("--------------------------------------------------\n");
    std::printf("SPU Profile:  LOD:%d\n\n", int(level));
    const uint32_t free = FreeEstimate();
    std::printf("SPU Free Memory: %d kb   %d bytes\n\n", int(free / 1024), int(free));
    std::printf("Memory Management Dump:\n");
    std::printf("\n");
    std::printf("LastBlock Inserts:       %d\n", int(mulLastBlockInserts));
    std::printf("Sound SPU Load Failures: %d\n", int(mulLoadFailures));
    std::printf("\n");
    std::printf("--- spu allocations ----\n");
    std::printf("soundname         size     spuaddr  priority\n");
    auto firstNamed = [this](const std::string& name) -> const SpuSound* {
        for (const std::unique_ptr<SpuSound>& s : mSamples)
            if (s->mName == name) return s.get();
        return nullptr;
    };
    for (const std::unique_ptr<SpuSound>& s : mSamples) {
        const SpuSound* first = firstNamed(s->mName);
        std::printf("%-48.48s  %4d kb  SPU: %8.8x Priority:%d\n", s->mName.c_str(), int(first->mulSize / 1024),
                    first->mulAddress, int(first->mulPriority));
    }
    if (level > 0) {
        std::printf("- ZOVAL Handles (and their voices) ----\n");
        for (uint32_t handle = 0; handle < kZovalHandles; ++handle) {
            const SoundHandle& h = mHandles[handle];
            std::printf("Handle: %2d  (Voices:", int(handle));
            for (uint32_t v : h.mVoices) std::printf(" %2d", int(v));
            if (h.mVoices.empty())
                std::printf("      ");
            else if (h.mVoices.size() == 1)
                std::printf("   ");
            const SpuSound* sound = __GetSoundOfHandle(handle);
            std::printf(") %-24.24s Status: %s\n", sound ? sound->mName.c_str() : "-", StatusText(h.mulStatus));
        }
        std::printf("- SPU Voices ----\n");
        for (uint32_t core = 0; core < 2; ++core) {
            for (uint32_t voice = 0; voice < kClientVoicesPerCore; ++voice) {
                const uint32_t index = core * kClientVoicesPerCore + voice;
                const SpuSound* sound = nullptr;
                for (uint32_t handle : mActiveHandles) {
                    const std::vector<uint32_t>& voices = mHandles[handle].mVoices;
                    if (std::find(voices.begin(), voices.end(), index) != voices.end()) {
                        sound = __GetSoundOfHandle(handle);
                        break;
                    }
                }
                const SpuSound* named = sound ? firstNamed(sound->mName) : nullptr;
                const uint32_t endx = Read(kSdGetSwitch, core, 0, kSwitchEndx) >> voice & 1;
                std::printf("index:%2d core:%d vox:%2d %-24.24s - SSA:0x%08x NAX:0x%08x LSAX:0x%08x ENDX:%d "
                            "ENVX:0x%08x VOL-L:0x%08x VOL-R:0x%08x %s\n",
                            int(index), int(core), int(voice), sound ? sound->mName.c_str() : "-",
                            Read(kSdGetAddr, core, voice, kAddrSsa), Read(kSdGetAddr, core, voice, kAddrNax),
                            Read(kSdGetAddr, core, voice, kAddrLsax), int(endx), Read(kSdGetParam, core, voice, 0x0500),
                            Read(kSdGetParam, core, voice, 0x0000), Read(kSdGetParam, core, voice, 0x0100),
                            named && named->mulLoop ? "LOOP" : "ONE-SHOT");
            }
        }
    }
    std::printf("\n----------------------\n");
    std::printf("Stream Info\n\n");
    const uint32_t irq0 = Read(kSdGetAddr, 0, 0, 0x1F00), irq1 = Read(kSdGetAddr, 1, 0, 0x1F00);
    const uint32_t on0 = uint32_t(sceSdRemote(kSdWait, kSdGetCoreAttr, 4 | 0));
    const uint32_t on1 = uint32_t(sceSdRemote(kSdWait, kSdGetCoreAttr, 4 | 1));
    std::printf("IRQ0:%08x  %s IRQ1:%08x %s\n", irq0, on0 ? " (ENABLED)" : "(DISABLED)", irq1,
                on1 ? " (ENABLED)" : "(DISABLED)");
    for (uint32_t core = 0; core < 2; ++core) {
        for (uint32_t voice = 22; voice < 24; ++voice) {
            std::printf("%2d ", int(core * 24 + voice));
            std::printf("SSA:%08x ", Read(kSdGetAddr, core, voice, kAddrSsa));
            std::printf("NAX:%08x ", Read(kSdGetAddr, core, voice, kAddrNax));
            std::printf("LSAX:%08x ", Read(kSdGetAddr, core, voice, kAddrLsax));
            std::printf("PTCH:%08x ", Read(kSdGetParam, core, voice, 0x0200));
            std::printf("V:%08x\n", Read(kSdGetParam, core, voice, 0x0000) << 16 | Read(kSdGetParam, core, voice, 0x0100));
        }
    }
    if (level >= 2)
        SoundTest(8);
    else
        std::printf("Profile: for stream memory dump, LOD > 1\n");
    std::printf("----------------------------\n");
}

void ZOVAL_profile_spu(uint32_t level) { gZOVAudio.ProfileSpu(level); }
