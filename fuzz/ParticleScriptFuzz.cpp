// Particle scripts come from outside: any text must load into whole
// resources or be refused, and whatever loads must run without reading or
// writing outside its buffers. The input is split at zero bytes into a model
// script (fz.pm), two system scripts (a.ps, b.ps; each may name the other
// and the model) and an animation (fz.pa), placed in a pack with a texture
// (t.tex, named "t.tga"). a.ps is loaded through the resource manager and
// run by a standard particle model for a few frames, with quads built for
// one view; every load must answer, and nothing may stay loaded after the
// release.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "engine3d/CameraView.h"
#include "gl/TgaWriter.h"
#include "packtool/PackWriter.h"
#include "particles/script/ParticleModelSTD.h"
#include "particles/script/ParticleSystemScript.h"
#include "platform/host/HostFileIo.h"
#include "platform/vu0/Vu0Random.h"
#include "storage/ResourceManager.h"

namespace particlescriptfuzz {

namespace {

const char* const kNames[] = {"fz.pm", "a.ps", "b.ps", "fz.pa"};

struct SWorld {
    std::filesystem::path root;
    CRandom random{5};

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        root = std::filesystem::temp_directory_path() / ("zov-particle-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        GetClassManager()->RegisterObject("Random", &random);
    }
    ~SWorld() { std::filesystem::remove_all(root); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > (1u << 16)) return 0;

    std::vector<PackWriterItem> items(5);
    size_t start = 0;
    for (size_t part = 0; part < 4; ++part) {
        size_t end = start;
        while (end < size && (part == 3 || data[end] != 0)) ++end;
        items[part].name = kNames[part];
        items[part].data.assign(data + start, data + end);
        start = end < size ? end + 1 : end;
    }
    const uint32_t pixels[4] = {0xFFFFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0xFFFFFFFF};
    items[4].name = "t.tex";
    items[4].data = TgaWriter::Encode32(2, 2, pixels);
    std::string error;
    if (!WritePackFile(world->root / "fuzz.pak", items, PackWriterOptions(), &error)) std::abort();

    auto* manager = new CResourceManager(0);
    GetClassManager()->RegisterObject("ResMgr", manager);
    for (uint32_t id : {15010u, 15014u, 16162u, 16163u, 16175u})
        if (manager->LoadGenerator(id, nullptr) != 0) std::abort();
    manager->AddExtensionAlternates(CResourceManager::kAllPlatforms, "tga", "tex;tga");
    std::string name;
    if (manager->LoadPackage("fuzz.pak", name, 0) != 0) std::abort();

    CResource* resource = nullptr;
    if (manager->GetResource("a.ps", resource, nullptr, nullptr) == 0 && resource) {
        auto* system = dynamic_cast<CParticleSystemScript*>(resource);
        if (!system) std::abort();
        Vu0InitRandom(0.5f);
        CParticleModel* model = CreateParticleModel(CParticleModelSTD::kClassID);
        if (!model) std::abort();
        model->SetSystem(system);
        model->Play();
        CCameraView view;
        for (int frame = 0; frame < 4; ++frame) {
            model->Update(0.25f);
            model->BuildViewGeometry(&view, 0);
        }
        DestroyParticleModel(model);
        manager->ReleaseResource(resource);
    }
    for (const char* item : kNames)
        if (manager->IsResourceLoaded(item)) std::abort();
    if (manager->IsResourceLoaded("t.tex")) std::abort();
    GetClassManager()->UnregisterObject("ResMgr");
    delete manager;
    return 0;
}

}  // namespace particlescriptfuzz
