// The per-view effects: lightning bolts from the lightning controller, a
// planar surface and halos, with their controllers, over a collision world.
// Each input is a list of operations, one byte picking each and the bytes
// after it its arguments:
//   0 bolt property (bolt, key, value)     1 surface property (key, value)
//   2 halo property (halo, key, value)     3 acquire a bolt (ends, life)
//   4 frame (real and game milliseconds)   5 panel draws (one or two
//     viewports, both phases, camera positions as raw floats)
//   6 destroy (name pick)                  7 the ends made again
// Values are "nan", "inf", 0, negative, 1e30, 65536, a raw float or the
// name of an object that exists or not. Every call must return; no vertex,
// texture coordinate or node transform of a bolt, the surface or a halo may
// become a non-finite number; the glow image is written only inside its
// 32 x 16 pixels; once the database is emptied no controller holds anything.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzReader.h"
#include "actorctrl/Halo.h"
#include "actorctrl/HaloCtrl.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/SGNode.h"
#include "engine3d/Texture.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "god/Camera.h"
#include "god/GameObjectDB.h"
#include "motion/CameraMan.h"
#include "storage/ResourceManager.h"
#include "support/HandClock.h"
#include "weapons/Destructible.h"
#include "weapons/Lightning.h"
#include "weapons/PlanerSurface.h"

namespace vieweffectsfuzz {

namespace {

const char* const kBoltKeys[] = {"color",  "scalefactor", "od",   "red",  "green", "blue",    "radius1", "radius2",
                                 "radius3", "res",        "freq", "vari", "srcvari", "tgtvari", "life",  "source",
                                 "target", "sx",          "sy",   "sz",   "tx",    "ty",      "tz",      "length"};
const char* const kSurfaceKeys[] = {"size",    "tilesize", "level", "texture", "detail",  "scrollu",
                                    "scrollv", "fade",     "track", "scroll",  "additive"};
const char* const kHaloKeys[] = {"fadetime", "drawinfront", "scale", "rotate", "frameskip"};
const char* const kNames[] = {"d0", "d1", "h0", "h1", "sea", "missing", "", "water.tex"};
const char* const kValues[] = {"nan", "inf", "-inf", "0", "-1", "1e30", "65536", "1", "0.5", "-65536"};

template <class T>
T* CreateNamed(const char* className, const std::string& name, CGameObject* parent = nullptr)
{
    if (!parent) {
        CGOBCreateArgs args(name);
        return dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
    }
    T* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, nullptr));
    if (!object) return nullptr;
    object->SetName(name);
    if (CAbsGameObjectDB::GetGOD()->AddObject(object, parent) != 0) __builtin_trap();
    return object;
}

struct SViewWorld {
    CAbsGameObjectDB* db = nullptr;
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CCollisionTask* collision = nullptr;
    CRandom* random = nullptr;
    CHandClock clock;
    CCameraMan cameras;
    CLightningCtrl* lightning = nullptr;
    CSurfaceCtrl* surfaces = nullptr;
    CHaloCtrl* halos = nullptr;

    SViewWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        db = CAbsGameObjectDB::GetGOD();
        engine = new C3DEngine;
        engine->LayoutPanels(640, 448);
        CClassManager* manager = GetClassManager();
        manager->RegisterObject("3DEngine", engine);
        resources = new CResourceManager(0);
        manager->RegisterObject("ResMgr", resources);
        resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr);
        resources->LoadGenerator(CTexTextureGenerator::kClassID, nullptr);
        auto* water = new CTexture;
        water->SetName("water.tex");
        resources->AddResource(water);
        collision = new CCollisionTask;
        manager->RegisterObject("CollisionTask", static_cast<CTask*>(collision));
        db->AddLifecycleSink(CActor::kClassID, collision);
        random = new CRandom(11);
        manager->RegisterObject("Random", random);
        manager->RegisterObject("GameClock", &clock);
        manager->RegisterObject("CameraMan", static_cast<CCameraMan*>(&cameras));
        db->AddLifecycleSink(CCamera::kClassID, &cameras);
        lightning = new CLightningCtrl;
        surfaces = new CSurfaceCtrl;
        db->AddLifecycleSink(CLightning::kClassID, lightning);
        db->AddLifecycleSink(CSurface::kClassID, surfaces);
        engine->CPanelDrawSource::AddSink(lightning);
        engine->CPanelDrawSource::AddSink(surfaces);
        halos = new CHaloCtrl;
    }
};

bool Finite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

void CheckNode(CSGNode* node)
{
    if (!node) return;
    if (!Finite(GetNodeWorldPosition(node), 3)) __builtin_trap();
    const CMatrix3* rotation = GetNodeWorldOrientation(node);
    for (int row = 0; row < 3; ++row)
        if (!Finite(rotation->m[row], 3)) __builtin_trap();
}

void CheckMeshObject(CAbsMeshObject* object)
{
    if (!object) return;
    CheckNode(object->GetNode());
    CAnimatedMesh* mesh = object->GetMesh();
    CAbsSubMesh* sub = mesh ? mesh->GetSubMesh(0) : nullptr;
    if (!sub) return;
    const uint32_t vertices = sub->GetNumActiveVertices();
    if (vertices && !Finite(sub->GetPositions(), 3 * size_t(vertices))) __builtin_trap();
    for (uint32_t set = 0; set < sub->GetNumTexCoordSets(); ++set)
        if (vertices && !Finite(sub->GetTexCoords(set), 2 * size_t(vertices))) __builtin_trap();
}

// The glow image of the present radii, between guard words.
void CheckGlowImage()
{
    struct {
        uint32_t before[8];
        uint32_t image[CLightning::kGlowWidth * CLightning::kGlowHeight];
        uint32_t after[8];
    } guarded;
    std::memset(&guarded, 0xA5, sizeof guarded);
    CLightning::FillGlowImage(guarded.image);
    for (int i = 0; i < 8; ++i)
        if (guarded.before[i] != 0xA5A5A5A5u || guarded.after[i] != 0xA5A5A5A5u) __builtin_trap();
}

CValue ValueFrom(CFuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick < 100) return CValue(kValues[pick % (sizeof kValues / sizeof kValues[0])]);
    if (pick < 200) return CValue(kNames[pick % (sizeof kNames / sizeof kNames[0])]);
    return CValue(in.Float());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SViewWorld* world = new SViewWorld();
    if (size > 4096) return 0;
    CAbsGameObjectDB* db = world->db;
    auto makeEnds = [&] {
        for (const char* name : {"d0", "d1"}) {
            if (db->FindObjectByName(name)) continue;
            auto* end = CreateNamed<CDestructible>("CDestructible", name);
            if (!end) __builtin_trap();
            auto* node = new CWorldNode;
            world->engine->GetDynamicRootNode()->AddChild(node);
            end->SetNode(node);
            end->SetPosition(CVector3(name[1] == '0' ? 0.0f : 40.0f, 30.0f, 0.0f));
            end->SetShieldHitPoints(name[1] == '0' ? 0.0f : 10.0f);
        }
    };
    makeEnds();
    // The player's camera, made and emptied with the rest.
    if (!CreateNamed<CCamera>("CCamera", "_eye") || world->cameras.SetPlayerCamera("_eye", 0) != 0) __builtin_trap();
    auto* sea = CreateNamed<CPlanerSurface>("CPlanerSurface", "sea");
    auto* h0 = CreateNamed<CHalo>("CHalo", "h0");
    CGameObject* environment = db->FindObjectByName("_EnvironmentSG");
    auto* h1 = environment ? CreateNamed<CHalo>("CHalo", "h1", environment) : nullptr;
    if (!sea || !h0) __builtin_trap();
    for (CHalo* halo : {h0, h1}) {
        if (!halo) continue;
        auto* node = new CWorldNode;
        halo->SetNode(node);
        (halo == h1 ? static_cast<CSGGameObject*>(environment)->GetNode() : world->engine->GetDynamicRootNode())
            ->AddChild(node);
        halo->SetPosition(CVector3(5.0f, 300.0f, 20.0f));
    }
    // h1 lives under the environment graph, so its full name is longer:
    // both halos are found by Net ID.
    const uint32_t haloIDs[2] = {h0->GetNetID(), h1 ? h1->GetNetID() : 0u};
    auto halo = [&](int i) { return haloIDs[i] ? dynamic_cast<CHalo*>(db->FindObjectByNetID(haloIDs[i])) : nullptr; };

    auto find = [&](const char* name) { return db->FindObjectByName(name); };
    auto checkAll = [&] {
        for (CLightning* bolt : world->lightning->GetPool()) CheckMeshObject(bolt);
        CheckMeshObject(dynamic_cast<CPlanerSurface*>(find("sea")));
        for (int i = 0; i < 2; ++i)
            if (CHalo* h = halo(i)) CheckNode(h->GetNode());
    };

    CFuzzReader in(data, size);
    for (int ops = 0; !in.Done() && ops < 200; ++ops) {
        switch (in.Byte() % 8) {
        case 0: {
            const uint8_t pick = in.Byte();
            const char* key = in.Pick(kBoltKeys);
            const CValue value = ValueFrom(in);
            const auto& pool = world->lightning->GetPool();
            if (pool.empty()) break;
            auto it = pool.begin();
            std::advance(it, pick % pool.size());
            (*it)->SetProperty(key, value);
            if (std::strncmp(key, "radius", 6) == 0) CheckGlowImage();
            break;
        }
        case 1: {
            const char* key = in.Pick(kSurfaceKeys);
            const CValue value = ValueFrom(in);
            if (auto* surface = dynamic_cast<CPlanerSurface*>(find("sea"))) surface->SetProperty(key, value);
            break;
        }
        case 2: {
            CHalo* target = halo(in.Byte() % 2);
            const char* key = in.Pick(kHaloKeys);
            const CValue value = ValueFrom(in);
            if (target) target->SetProperty(key, value);
            break;
        }
        case 3: {
            CLightning* bolt = world->lightning->AcquireLightning();
            if (!bolt) __builtin_trap();
            bolt->SetSourceObject(dynamic_cast<CDestructible*>(find(in.Pick(kNames))));
            bolt->SetTargetObject(dynamic_cast<CDestructible*>(find(in.Pick(kNames))));
            bolt->SetSourcePoint(CVector3(float(int8_t(in.Byte())), float(int8_t(in.Byte())), 0.0f));
            bolt->SetLifeMs(float(in.Byte()) * 20.0f);
            bolt->SetRaisesFlashEvents(in.Byte() % 2);
            break;
        }
        case 4: {
            const uint8_t pick = in.Byte();
            const float ms = pick % 4 == 0 ? 0.0f : pick % 4 == 1 ? 1e30f : pick % 4 == 2 ? -16.0f : 16.7f;
            world->clock.realMs += 16.7f;
            world->lightning->Update(16.7f, ms);
            world->surfaces->Update(16.7f, ms);
            checkAll();
            break;
        }
        case 5: {
            const uint32_t viewports = in.Byte() % 2 + 1;
            world->clock.realMs += float(in.Byte());
            for (uint32_t panel = 0; panel < viewports; ++panel) {
                CCameraView view;
                view.Set(in.Vector(), CMatrix3(), 1.5707964f, 1.0f, 100000.0f, 640, 448);
                for (uint8_t phase : {kPanelDrawBefore, kPanelDrawAfter}) {
                    CPanelDrawEvent draw{panel, &view, phase};
                    world->engine->CPanelDrawSource::SendEvent(draw);
                }
            }
            checkAll();
            break;
        }
        case 6: {
            const char* name = in.Pick(kNames);
            if (std::strcmp(name, "h1") == 0) {
                if (CHalo* h = halo(1)) db->DestroyObjectByNetID(h->GetNetID());
            } else if (*name && find(name)) {
                db->DestroyObjectByName(name);
            }
            break;
        }
        case 7: makeEnds(); break;
        }
    }

    if (CHalo* h = halo(1)) db->DestroyObjectByNetID(h->GetNetID());
    db->DestroyVolatileObjects(true);
    if (!world->lightning->GetPool().empty() || !world->lightning->GetActive().empty() ||
        !world->surfaces->GetSurfaces().empty() || !world->halos->GetHalos().empty())
        __builtin_trap();
    return 0;
}

}  // namespace vieweffectsfuzz
