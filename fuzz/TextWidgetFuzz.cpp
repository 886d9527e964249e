// Text lists and text fields are configured from page files and scripts and
// faded every frame: any sequence of property writes, script methods,
// layouts, visibility changes and frames on a manual clock must return,
// keep every text item's position and vertices finite numbers, and leave
// no widget and no text item once the database is emptied.
//
// The input is read as lines of commands (blanks separate the words):
//   new <0..4>             a text list, text field, numeric, timer or target
//                          text field becomes the current one (at most eight)
//   set <name> <value...>  a property of the current widget, the value read
//                          as a page file reads it ("font" texts such as
//                          "arial, 40", justifications, "numlines" up to
//                          4294967295, positions and depths, "nan", 1e39)
//   call <method> <args>   a script method; arguments separated by '|'
//   top <text>, bottom <text>, clear   the text list's additions
//   pos <x> <y>, size <height> <width>, apply, show, hide, conceal, reveal
//   frame <ms>             the clock moves on, then every widget's update
//   target <n>             a target text field colours for widget n, its
//                          reference being the first widget
// In texts "\n" stands for a line feed and "\xHH" for any byte. The set-up:
// the program's classes, a database, the engine as "3DEngine", a resource
// manager as "ResMgr" with the font tool's font as "arial-11.font" and its
// texture, and a font manager as "FontMgr" told of a renderer.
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
#include "core/TickCounter.h"
#include "core/ValueList.h"
#include "engine3d/3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/AbsMesh.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectDB.h"
#include "hud/FontManager.h"
#include "hud/NumericField.h"
#include "hud/TargetTextField.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "hud/TimerField.h"
#include "platform/kernel/Timer.h"
#include "storage/ResourceManager.h"
#include "support/SampleFont.h"

namespace textwidgetfuzz {

namespace {

constexpr int32_t kPanel = 2;
uint64_t gNow = 1000000;

struct SWidgetWorld {
    C3DEngine* engine = nullptr;
    CResourceManager* resources = nullptr;
    CFontManager* fonts = nullptr;
    CZOVObject* renderer = nullptr;
    size_t builtIn = 0;

    SWidgetWorld() {
        SetLogEcho(0);
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([] { return gNow; });
        SSampleTextWorld made;
        if (!MakeSampleTextWorld(made)) __builtin_trap();
        engine = made.engine;
        resources = made.resources;
        fonts = made.font.fonts;
        renderer = made.font.renderer;
        std::vector<CGameObject*> objects;
        CAbsGameObjectDB::GetGOD()->GetAllObjects(objects);
        builtIn = objects.size();
    }
};

bool Finite(const float* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// Every text item on the panel: its node's position and its vertices.
bool ItemsAreFinite(CSGNode& overlay) {
    const std::vector<CSGNode*>* children = overlay.GetChildren();
    if (!children) return true;
    for (CSGNode* child : *children) {
        auto* model = dynamic_cast<CModelNode*>(child);
        if (!model) continue;
        if (!Finite(model->GetLocalPosition(), 3)) return false;
        for (const CModelNode::SLOD& level : model->GetLODs()) {
            CAbsMesh* mesh = level.node->GetMesh();
            for (uint32_t s = 0; s < mesh->GetNumSubMeshes(); ++s) {
                CAbsSubMesh* sub = mesh->GetSubMesh(s);
                for (uint32_t v = 0; v < sub->GetNumActiveVertices(); ++v)
                    if (!Finite(sub->GetVertexPosition(v), 3)) return false;
            }
        }
    }
    return true;
}

// "\n" as a line feed, "\xHH" as that byte.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out.push_back(static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string Rest(std::istringstream& words) {
    std::string rest;
    words >> std::ws;
    std::getline(words, rest);
    return Unescape(rest);
}

unsigned long Whole(std::istringstream& words) {
    std::string word;
    words >> word;
    return std::strtoul(word.c_str(), nullptr, 10);
}

float Number(std::istringstream& words) {
    std::string word;
    words >> word;
    return std::strtof(word.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SWidgetWorld* world = new SWidgetWorld();
    if (size > (1u << 14)) return 0;

    static const uint32_t kClasses[] = {CTextList::kClassID, CTextField::kClassID, CNumericField::kClassID,
                                        CTimerField::kClassID, CTargetTextField::kClassID};
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    std::vector<CScreenWidget*> widgets;
    CScreenWidget* widget = nullptr;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(input, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "new") {
            const unsigned long pick = Whole(words);
            if (widgets.size() >= 8 || pick > 4) continue;
            widget = dynamic_cast<CScreenWidget*>(GetClassManager()->CreateObject(kClasses[pick], nullptr));
            if (!widget) __builtin_trap();
            widget->SetName("text" + std::to_string(widgets.size()));
            if (database->AddObject(widget, nullptr) != 0) __builtin_trap();
            widgets.push_back(widget);
            continue;
        }
        if (!widget) continue;
        auto* list = dynamic_cast<CTextList*>(widget);
        if (command == "set") {
            std::string name;
            words >> name;
            CValue value;
            value.SetFromString(Rest(words));
            widget->SetProperty(name, value);
        } else if (command == "call") {
            std::string method;
            words >> method;
            CValueList args;
            const std::string rest = Rest(words);
            if (!rest.empty()) args.Split(rest, '|', 0, 1);
            widget->InvokeMethod(method, args);
        } else if (list && (command == "top" || command == "bottom")) {
            if (command == "top") list->AddTextTop(Rest(words));
            else list->AddTextBottom(Rest(words));
        } else if (list && command == "clear") {
            list->ClearAllLines();
        } else if (command == "pos") {
            const float x = Number(words);
            widget->SetPosition(x, Number(words));
        } else if (command == "size") {
            const float height = Number(words);
            widget->SetSize(height, Number(words));
        } else if (command == "apply") {
            widget->ApplyProperties();
        } else if (command == "show") {
            widget->Show(kPanel);
        } else if (command == "hide") {
            widget->Hide(kPanel);
        } else if (command == "conceal" || command == "reveal") {
            widget->SetHidden(command == "conceal");
        } else if (command == "frame") {
            const float ms = Number(words);
            if (ms > 0.0f && ms < 100000.0f) {
                // In steps the tick counter's overflow interrupt keeps up with.
                for (uint64_t ticks = uint64_t(ms * 586.0f); ticks > 0;) {
                    const uint64_t step = ticks < 29300 ? ticks : 29300;
                    gNow += step;
                    GetTimerTicks();
                    ticks -= step;
                }
            }
            for (CScreenWidget* each : widgets)
                if (each->NeedsUpdate()) each->Update(16.0f, 16.0f);
        } else if (command == "target") {
            auto* field = dynamic_cast<CTargetTextField*>(widget);
            const unsigned long pick = Whole(words);
            if (field && pick < widgets.size()) {
                field->SetReferenceObject(widgets.front());
                field->UpdateTargetColor(widgets[pick]);
            }
        }
        if (!ItemsAreFinite(*world->engine->GetPanelOverlayRoot(kPanel))) __builtin_trap();
        for (uint32_t panel = 0; panel < kPanel; ++panel)
            if (!ItemsAreFinite(*world->engine->GetPanelOverlayRoot(panel))) __builtin_trap();
    }

    for (CScreenWidget* each : widgets) each->Hide(kPanel);
    database->DestroyVolatileObjects(true);
    std::vector<CGameObject*> objects;
    database->GetAllObjects(objects);
    if (objects.size() != world->builtIn) __builtin_trap();
    if (world->fonts->GetNumItems() != 0) __builtin_trap();
    for (uint32_t panel = 0; panel <= CAbs3DEngine::kFullScreenPanel; ++panel)
        if (world->engine->GetPanelOverlayRoot(panel)->GetNumChildren() != 0) __builtin_trap();
    return 0;
}

}  // namespace textwidgetfuzz
