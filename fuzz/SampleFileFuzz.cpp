// Any bytes as a sound image: read through the sound generator as a pack's
// sound would be, then handed to the audio client with and without the
// attach flag, started, served while sound time runs, killed and served
// again, over ZOVAUDIO as the boot leaves it. The client must read nothing
// past the image, and the module must go on answering. Bytes the generator
// refuses (none at all) go no further.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "core/ProgramClasses.h"
#include "media/audioclient/ZOVAudio.h"
#include "media/sound/Sound.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SoundProcessor.h"
#include "storage/MemoryStore.h"

namespace samplefilefuzz {

namespace {

std::atomic<bool> g_stopSoundTime{false};
std::thread g_soundTime;

// Before the exit destroys static objects: sound time stops and the I/O
// processor's threads end, so that none of them runs on into those objects.
void StopThreads()
{
    g_stopSoundTime = true;
    if (g_soundTime.joinable()) g_soundTime.join();
    iop::EndIopThreads();
}

bool Boot()
{
    EnlistPlatformSoundClasses();
    EnlistIopAudioClasses();
    iop::UseVirtualIopClock(false);
    if (const char* root = std::getenv("ZOV_DISC_ROOT")) SetDiscRoot(root);
    g_soundTime = std::thread([] {
        while (!g_stopSoundTime) iop::StepSoundClock(1, 1000);
    });
    if (sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\LIBSD.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SDRDRV.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\ZOVAUDIO.IRX;1", 0, nullptr) <= 0 || ZOVAL_init() != 0)
        std::abort();
    std::atexit(StopThreads);
    return true;
}

void Serve(int times)
{
    for (int i = 0; i < times; ++i) {
        if (ZOVAL_serve() != 0) std::abort();  // the module refused a packet
        std::this_thread::yield();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool booted = Boot();
    (void)booted;
    CMemoryStore item;
    item.Open();
    if (size) item.Write(data, uint32_t(size));
    CSoundGenerator generator;
    CResource* resource = nullptr;
    // A refusal (an empty item is no sound) is an answer: nothing was made,
    // and nothing reaches the module.
    if (generator.LoadResource(nullptr, resource, "fuzz.vbx", item, nullptr, nullptr, 1) != 0) return 0;
    if (!resource) std::abort();  // success without a sound
    const auto* sound = static_cast<CSound*>(resource);
    for (uint8_t attach = 0; attach < 2; ++attach) {
        const int32_t handle = ZOVAL_alloc_handle();
        if (handle < 0) std::abort();
        ZOVAL_set_sample_file(uint32_t(handle), sound->GetData(), sound->GetDataSize(), 5, "fuzz.vbx", 1, nullptr, 1,
                              attach, 1.0f, 0.0f, 1.0f);
        ZOVAL_start_sample(uint32_t(handle));
        Serve(3);
        ZOVAL_kill_sample(uint32_t(handle));
        Serve(2);
        ZOVAL_release_handle(uint32_t(handle));
    }
    ZOVAL_force_clear_spu_memory();
    generator.DestroyResource(nullptr, resource);
    iop::TakeIopConsole();
    return 0;
}

}  // namespace samplefilefuzz
