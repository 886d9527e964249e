// Particle systems are configured from mission files and scripts: any
// property write, with any name and value, followed by any frame times and
// panel notices, must leave every update answering, nothing behind once the
// database is emptied, and no sanitizer report (undefined float conversions
// included). Each input is a list of operations, one byte each, with their
// operands after them:
//   0 t      make a fast-particle emitter ("_f<n>") over template t % 2
//   1 k      make a scripted particle, sprite emitter, general emitter,
//            starfield or vapor trail ("_s<n>"), by k % 5
//   2 o p v  write property p (a byte: a known name, or a text from the
//            input) on object o with value v (a byte picks the kind: a float
//            of four bytes, a 32-bit number, a text, "nan", a huge count,
//            a script name)
//   3 o m    "Play", "Stop" or "Reset" on object o
//   4 o      hide or unhide object o (alternately)
//   5 o      pause or resume emitter o, or suspend or resume the updates
//            of trail o (alternately)
//   6 f      a controller update of f milliseconds (a float of four bytes)
//   7 p      a panel notice, before or after drawing, for panel p % 2
//   8 o      destroy object o
//   9 o e... the emitter volume of object o: ellipsoid byte, three floats
//  10 o ... recording on for object o; for a trail, a warp by three
//            floats
// A text is a length byte and that many bytes. The scripts are small ones
// in a pack; the templates a coloured quad and a sprite quad.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "engine3d/CameraView.h"
#include "engine3d/Voskar3DEngine.h"
#include "god/GameObjectDB.h"
#include "packtool/PackWriter.h"
#include "particles/FastParticles.h"
#include "particles/GeneralParticles.h"
#include "particles/ParticleCtrl.h"
#include "particles/ScriptedParticle.h"
#include "particles/SpriteParticles.h"
#include "particles/Starfield.h"
#include "particles/VaporTrail.h"
#include "platform/host/HostFileIo.h"
#include "platform/vu0/Vu0Random.h"
#include "storage/ResourceManager.h"
#include "support/ParticleTemplates.h"

namespace particlesystemfuzz {

namespace {

const char* const kScripts[][2] = {
    {"s.pm", "property tint = (0.7 0.7 0.7 1)\nsingle rise = (0 0 1 0)\ninit:\npos = emitpos\ncolor = tint\n"
             "update:\npos += rise\n"},
    {"a.ps", "model s.pm\nprim quads\ncount 8\nmin 1\nmax 2\nfreq 20\nlife 1\nradius 4\n"},
    {"top.ps", "model s.pm\nprim sprites\ncount 4\nmin 1\nmax 1\nfreq 50\nlife 0.5\ntop true\n"},
    {"bare.ps", "prim quads\ncount 5\n"},
};

const char* const kNames[] = {
    "model",     "numparticles", "duration",     "selfilluminating", "gravity",    "particlelifetime",
    "generatetime", "coneangle", "doublecone",   "initialspeed",     "spinrate",   "width",
    "height",    "depth",        "scaledelay",   "scalefactor",      "initialscale", "fadedelay",
    "fadetime",  "moveswithparent", "generatefade", "usecolors",      "color1",     "color2",
    "ellipsoid", "holdscript",   "script",       "autoplay",         "count",      "tint",
    "rise",      "collision",    "particlesize", "additive",         "texture",    "radius",
    "orientrandomly", "randomscale", "trackvelocity", "velocityscale", "basescale", "player",
    "minvelocity", "color",      "velocity",     "thrusttime",       "longtrail",  "initialupdate",
};
const char* const kTexts[] = {"a.ps", "top.ps", "bare.ps", "missing.ps", "default.pmdl", "sprite.pmdl", "debris.pmdl",
                              "none.pmdl", "(1 2 3)", "90d", "-1", "1e30", "TRUE"};

struct SWorld {
    std::filesystem::path root;
    CRandom random{5};
    CResourceManager* manager = nullptr;
    CVoskar3DEngine* engine = nullptr;
    CParticleCtrl ctrl;

    SWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumHost);
        root = std::filesystem::temp_directory_path() / ("zov-particle-system-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        GetClassManager()->RegisterObject("Random", &random);
        std::vector<PackWriterItem> items;
        for (const auto& script : kScripts) {
            PackWriterItem item;
            item.name = script[0];
            item.data.assign(script[1], script[1] + std::strlen(script[1]));
            items.push_back(item);
        }
        std::string error;
        if (!WritePackFile(root / "fx.pak", items, PackWriterOptions(), &error)) std::abort();
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        for (uint32_t id : {15010u, 15014u, 16162u, 16163u, 16175u})
            if (manager->LoadGenerator(id, nullptr) != 0) std::abort();
        std::string name;
        if (manager->LoadPackage("fx.pak", name, 0) != 0) std::abort();
        manager->AddResource(MakeQuadTemplate("default.pmdl"));
        manager->AddResource(MakeQuadTemplate("sprite.pmdl", SQuadTemplate{true, true, true}));
        manager->AddResource(MakeQuadTemplate("debris.pmdl", SQuadTemplate{false, false, false}));
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new CVoskar3DEngine;
        GetClassManager()->RegisterObject("3DEngine", static_cast<CAbs3DEngine*>(engine));
        engine->AddSink(&ctrl);
    }
    ~SWorld() { std::filesystem::remove_all(root); }
};

class CReader {
public:
    CReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= uint32_t(Byte()) << (8 * i);
        return w;
    }
    float Float()
    {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    std::string Text()
    {
        const size_t n = Byte();
        std::string text;
        while (text.size() < n && More()) text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

CValue Value(CReader& in)
{
    switch (in.Byte() % 6) {
    case 0: return CValue(in.Float());
    case 1: return CValue(in.Word());
    case 2: return CValue(in.Text());
    case 3: return CValue("nan");
    case 4: return CValue(0xFFFFFFF0u - in.Byte());
    default: return CValue(kTexts[in.Byte() % (sizeof kTexts / sizeof kTexts[0])]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld* world = new SWorld();
    if (size > 4096) return 0;
    world->random.~CRandom();
    new (&world->random) CRandom(7);
    Vu0InitRandom(0.5f);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    database->AddLifecycleSink(CParticleSystem::kClassID, &world->ctrl);
    const size_t rootChildren = world->engine->GetWorldRootNode()->GetNumChildren();

    std::vector<std::string> names;
    CReader in(data, size);
    CCameraView view;
    view.Set(CVector3(0.0f, -50.0f, 0.0f), CMatrix3(), 1.5f, 0.1f, 10000.0f, 64, 48);
    int made = 0;
    for (int op = 0; op < 96 && in.More(); ++op) {
        const uint8_t code = in.Byte() % 11;
        auto object = [&]() -> CGameObject* {
            if (names.empty()) return nullptr;
            return database->FindObjectByName(names[in.Byte() % names.size()]);
        };
        switch (code) {
        case 0:
        case 1: {
            const bool fast = code == 0;
            const std::string name = (fast ? "_f" : "_s") + std::to_string(made++);
            CGOBCreateArgs args(name);
            const char* const kinds[] = {"CScriptedParticle", "CSpriteParticles", "CGeneralParticles",
                                         "CFastStarfield", "CVaporTrail"};
            CZOVObject* created =
                GetClassManager()->CreateObjectByName(fast ? "CFastParticles" : kinds[in.Byte() % 5], &args);
            if (!created) std::abort();
            if (fast) static_cast<CGameObject*>(dynamic_cast<CFastParticles*>(created))
                          ->SetProperty("model", CValue(in.Byte() % 2 ? "sprite.pmdl" : "default.pmdl"));
            names.push_back(name);
            break;
        }
        case 2: {
            CGameObject* target = object();
            const uint8_t pick = in.Byte();
            const std::string name =
                pick < 224 ? kNames[pick % (sizeof kNames / sizeof kNames[0])] : in.Text();
            const CValue value = Value(in);
            if (target) target->SetProperty(name, value);
            if (target) target->GetProperty(name);
            break;
        }
        case 3: {
            CGameObject* target = object();
            const char* method = (const char* const[]){"Play", "Stop", "Reset"}[in.Byte() % 3];
            CValueList args;
            if (target) target->InvokeMethod(method, args);
            break;
        }
        case 4:
            if (CGameObject* target = object()) target->SetHidden(!target->IsHidden());
            break;
        case 5:
            if (CGameObject* target = object()) {
                if (auto* emitter = dynamic_cast<CAbsParticles*>(target)) {
                    if (emitter->IsPaused()) emitter->Resume();
                    else emitter->Pause();
                } else if (auto* follower = dynamic_cast<CAncestorNotify*>(target)) {
                    static bool suspended = false;
                    suspended = !suspended;
                    if (suspended) follower->SuspendUpdates();
                    else follower->ResumeUpdates();
                }
            }
            break;
        case 6: {
            const float ms = in.Float();
            world->ctrl.Update(ms, ms);
            break;
        }
        case 7: {
            CPanelDrawEvent event{in.Byte() % 2u, &view, static_cast<uint8_t>(in.Byte() % 2)};
            world->engine->SendEvent(event);
            break;
        }
        case 8:
            if (CGameObject* target = object()) database->DestroyObjectByNetID(target->GetNetID());
            break;
        case 9: {
            auto* emitter = dynamic_cast<CAbsParticles*>(object());
            const bool ellipsoid = in.Byte() & 1;
            const float w = in.Float(), h = in.Float(), d = in.Float();
            if (emitter) emitter->SetEmitterVolume(ellipsoid, w, h, d);
            break;
        }
        default: {
            CGameObject* target = object();
            if (auto* scripted = dynamic_cast<CScriptedParticle*>(target)) scripted->SetTrackAttributes();
            if (auto* follower = dynamic_cast<CAncestorNotify*>(target)) {
                const float x = in.Float(), y = in.Float(), z = in.Float();
                follower->OnAncestorTranslated(nullptr, CVector3(x, y, z));
            }
            break;
        }
        }
    }
    CPropertyMap map;
    for (const std::string& name : names)
        if (CGameObject* target = database->FindObjectByName(name)) target->GetBuiltinProperties(map);

    // Emptied: nothing is left with the controller, in the scene or loaded.
    database->DestroyVolatileObjects(true);
    if (!world->ctrl.GetSystems().empty() || !world->ctrl.GetFinished().empty()) std::abort();
    if (world->engine->GetWorldRootNode()->GetNumChildren() != rootChildren) std::abort();
    for (const char* item : {"a.ps", "top.ps", "s.pm"})
        if (world->manager->IsResourceLoaded(item)) std::abort();
    database->RemoveLifecycleSink(&world->ctrl);
    return 0;
}

}  // namespace particlesystemfuzz
