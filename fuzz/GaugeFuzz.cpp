// Gauges are configured from page files and scripts and driven every frame:
// any sequence of property writes, sizes, positions, value changes and
// frames must return, keep every vertex position and texture coordinate a
// finite number, and leave nothing once the database is emptied.
//
// The input is read as lines of commands (blanks separate the words):
//   new <0..3>             a linear, radial, digital or fade-digital gauge
//                          becomes the current one (at most eight alive)
//   set <name> <value...>  a property of the current gauge, the value read
//                          as a page file reads it (number, truth or text)
//   size <height> <width>, pos <x> <y>, value <v>, frame <game ms>
//   apply                  the gauge joins a page: its "model" entries load
//   show, hide             on the full-screen panel
// Numbers are read as strtof reads them ("nan", "-inf", 1e39 ...). The set-up:
// the program's classes, a database, the engine as "3DEngine" (split in
// two), a resource manager as "ResMgr" with materials, the texture
// "default.tga" and two segment models.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Texture.h"
#include "engine3d/WorldNode.h"
#include "geometry/Material.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectDB.h"
#include "hud/AbsGauge.h"
#include "hud/DigitalGauge.h"
#include "hud/FadeDigitalGauge.h"
#include "hud/LinearGauge.h"
#include "hud/RadialGauge.h"
#include "storage/ResourceManager.h"
#include "support/TriangleModel.h"

namespace gaugefuzz {

namespace {

constexpr int32_t kPanel = 2;

struct SWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    size_t builtIn = 0;

    SWorld() {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new C3DEngine;
        engine->SetNumPanels(2);
        GetClassManager()->RegisterObject("3DEngine", engine);
        resources = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", resources);
        resources->LoadGenerator(CMaterialGenerator::kClassID, nullptr);
        auto* texture = new CTexture;
        texture->Allocate(2, 2, 32);
        texture->SetName(CAbsGauge::kDefaultTexture);
        resources->AddResource(texture);
        resources->AddResource(MakeTriangleModel("seg.pmdl", 4));
        resources->AddResource(MakeTriangleModel("fade.pmdl", 4));
        std::vector<CGameObject*> objects;
        CAbsGameObjectDB::GetGOD()->GetAllObjects(objects);
        builtIn = objects.size();
    }
};

// Every active vertex position and texture coordinate is a finite number.
bool LayoutIsFinite(const CAbsGauge& gauge) {
    CSubMesh* sub = gauge.GetSubMesh();
    if (!sub) return true;
    const uint32_t count = sub->GetNumActiveVertices();
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = sub->GetVertexPosition(i);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
        if (sub->GetNumTexCoordSets() == 0) continue;
        const float* t = sub->GetTexCoords(0) + 2 * i;
        if (!std::isfinite(t[0]) || !std::isfinite(t[1])) return false;
    }
    return true;
}

float Number(std::istringstream& words) {
    std::string word;
    words >> word;
    return std::strtof(word.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SWorld* world = new SWorld();
    if (size > (1u << 14)) return 0;

    static const uint32_t kClasses[] = {CLinearGauge::kClassID, CRadialGauge::kClassID, CDigitalGauge::kClassID,
                                        CFadeDigitalGauge::kClassID};
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    std::vector<CAbsGauge*> gauges;
    CAbsGauge* gauge = nullptr;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "new") {
            const unsigned pick = unsigned(std::strtoul(line.c_str() + std::min(line.size(), size_t(4)), nullptr, 10));
            if (gauges.size() >= 8 || pick > 3) continue;
            gauge = dynamic_cast<CAbsGauge*>(GetClassManager()->CreateObject(kClasses[pick], nullptr));
            if (!gauge) __builtin_trap();
            gauge->SetName("gauge" + std::to_string(gauges.size()));
            if (database->AddObject(gauge, nullptr) != 0) __builtin_trap();
            gauges.push_back(gauge);
            continue;
        }
        if (!gauge) continue;
        if (command == "set") {
            std::string name, text;
            words >> name >> std::ws;
            std::getline(words, text);
            CValue value;
            value.SetFromString(text);
            gauge->SetProperty(name, value);
        } else if (command == "size") {
            const float height = Number(words);
            gauge->SetSize(height, Number(words));
        } else if (command == "pos") {
            const float x = Number(words);
            gauge->SetPosition(x, Number(words));
        } else if (command == "value") {
            gauge->SetCurrentValue(Number(words));
        } else if (command == "frame") {
            const float gameMs = Number(words);
            for (CAbsGauge* each : gauges)
                if (each->NeedsUpdate()) each->Update(16.0f, gameMs);
        } else if (command == "apply") {
            gauge->ApplyProperties();
        } else if (command == "show") {
            gauge->Show(kPanel);
        } else if (command == "hide") {
            gauge->Hide(kPanel);
        }
        for (const CAbsGauge* each : gauges)
            if (!LayoutIsFinite(*each)) __builtin_trap();
    }

    for (CAbsGauge* each : gauges) each->Hide(kPanel);
    database->DestroyVolatileObjects(true);
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    if (objects.size() != world->builtIn) __builtin_trap();
    for (uint32_t panel = 0; panel <= CAbs3DEngine::kFullScreenPanel; ++panel)
        if (world->engine->GetPanelOverlayRoot(panel)->GetNumChildren() != 0) __builtin_trap();
    return 0;
}

}  // namespace gaugefuzz
