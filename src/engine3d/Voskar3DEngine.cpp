#include "engine3d/Voskar3DEngine.h"

#include <algorithm>
#include <iterator>

#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/PropertySet.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Renderer.h"
#include "engine3d/Scenegraph.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"

namespace {

constexpr const char* kSceneName = "Scene";

struct SEngineCommand {
    const char* name;
    const char* alias; // "" for none
    const char* usage;
    const char* help;
    PFNCommandHandler handler;
};

// Renderer options and how "ropt" converts their value.
enum EOptionType { kOptionBool, kOptionULong, kOptionFloat, kOptionColour };
struct SRendererOption {
    const char* name;
    EOptionType type;
};
const SRendererOption kRendererOptions[] = {
    {"fogenable", kOptionBool},   {"fogmode", kOptionULong},   {"fogcolor", kOptionColour},
    {"fogdensity", kOptionFloat}, {"fogstart", kOptionFloat},  {"fogend", kOptionFloat},
    {"ambient", kOptionBool},     {"ambcolor", kOptionColour}, {"bgcolor", kOptionColour},
    {"normalize", kOptionBool},   {"reflexblur", kOptionFloat}, {"reflexzoom", kOptionFloat},
};

const SRendererOption* FindOption(const std::string& name) {
    for (const SRendererOption& option : kRendererOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// A colour component: 0..255, anything else held to the nearer end so it
// never spills into a neighbouring channel.
uint32_t Component(const CValue& value) {
    const int32_t v = value.AsLong();
    return static_cast<uint32_t>(std::clamp<int32_t>(v, 0, 255));
}

} // namespace

CVoskar3DEngine::CVoskar3DEngine() {
    SetName(kTaskName);
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        if (database->AddLifecycleSink(CScenegraph::kClassID, this) == 0) mpLifecycleDatabase = database;
}

CVoskar3DEngine::~CVoskar3DEngine() {
    LeaveScene();
    if (mpLifecycleDatabase && mpLifecycleDatabase == CAbsGameObjectDB::GetGOD())
        mpLifecycleDatabase->RemoveLifecycleSink(this);
    mpLifecycleDatabase = nullptr;
}

int32_t CVoskar3DEngine::Execute(float, float) {
    RenderFrame();
    return 0;
}

int32_t CVoskar3DEngine::Init(CTaskManager*) {
    CSceneChangeSource* scene = FindNamedObject<CSceneChangeSource>(kSceneName);
    if (scene && scene != mpScene) {
        LeaveScene();
        scene->AddSink(this);
        mpScene = scene;
    }
    return 0;
}

int32_t CVoskar3DEngine::Shutdown() {
    LeaveScene();
    return 0;
}

void CVoskar3DEngine::LeaveScene() {
    // The scene is not ours: only the one still registered as the main
    // scene is known to be alive.
    if (mpScene && FindNamedObject<CSceneChangeSource>(kSceneName) == mpScene) mpScene->RemoveSink(this);
    mpScene = nullptr;
}

bool CVoskar3DEngine::HandleEvent(CSceneChangeEvent& event, CSceneChangeSource*) {
    if (event.ucKind != CSceneChangeEvent::kLoaded) return true;
    // The main scene is known here by its events and its properties only:
    // the scene's own class stands above the engine.
    CSceneChangeSource* scene = FindNamedObject<CSceneChangeSource>(kSceneName);
    if (auto* properties = dynamic_cast<CPropertySet*>(scene))
        SetEnvironmentOffset(properties->GetProperty("envoffset").AsFloat());
    return true;
}

bool CVoskar3DEngine::HandleEvent(CRenderChangeEvent& event,
                                  CEventSource<CEventSink<CRenderChangeEvent>, CRenderChangeEvent>*) {
    if (event.kind == kRenderChangeModeChanged && event.newMode.width > 0 && event.newMode.height > 0)
        LayoutPanels(event.newMode.width, event.newMode.height);
    return true;
}

bool CVoskar3DEngine::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) {
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && event.pObject &&
        event.pObject->IsKindOf(CScenegraph::kClassID))
        RemoveScenegraph(static_cast<CScenegraph*>(event.pObject));
    return true;
}

// --- Commands ---

namespace {
const SEngineCommand kEngineCommands[] = {
    {"SetRendererOption", "ropt", "option,value[,green,blue]",
     "Sets a renderer option: fogenable, fogmode, fogcolor, fogdensity, fogstart, fogend, ambient, ambcolor, "
     "bgcolor, normalize, reflexblur, reflexzoom. Colours take three values 0-255.",
     nullptr},
    {"SetEnvironment", "setenv", "scenegraph,flag",
     "Marks a scene graph as an environment (drawn about the eye, without depth) or as a normal graph.", nullptr},
    {"SetNumPanels", "", "count", "Splits the display into 1 or 2 panels.", nullptr},
    {"LOD", "", "factor", "Sets the level-of-detail factor: distances are divided by it (0 or less: 1.0).",
     nullptr},
};
} // namespace

int32_t CVoskar3DEngine::RegisterCommands(CCommandSource* source) {
    if (!source) return 1;
    const PFNCommandHandler handlers[] = {&CmdSetRendererOption, &CmdSetEnvironment, &CmdSetNumPanels, &CmdLOD};
    for (size_t i = 0; i < std::size(kEngineCommands); ++i) {
        const SEngineCommand& c = kEngineCommands[i];
        source->RegisterCommandWithUsage(c.name, c.alias, c.usage, c.help, this, handlers[i]);
    }
    return 0;
}

int32_t CVoskar3DEngine::UnregisterCommands(CCommandSource* source) {
    if (!source) return 1;
    for (const SEngineCommand& c : kEngineCommands) source->RemoveOwnedCommands(c.name, this);
    return 0;
}

int32_t CVoskar3DEngine::CmdSetRendererOption(void* owner, CValueList& arguments, std::string&, int32_t&) {
    auto* engine = static_cast<CVoskar3DEngine*>(owner);
    if (arguments.GetCount() == 0) return kCommandWrongArgumentCount;
    CRenderer* renderer = engine->GetRenderer();
    if (!renderer) {
        Log(kLogError, "No current renderer");
        return 1;
    }
    const std::string name = NormalizedKey(arguments.GetAt(0).ToString());
    const SRendererOption* option = FindOption(name);
    if (option && option->type == kOptionColour) {
        if (arguments.GetCount() < 4) return kCommandWrongArgumentCount;
        const uint32_t colour = 0xFF000000u | Component(arguments.GetAt(1)) | (Component(arguments.GetAt(2)) << 8) |
                                (Component(arguments.GetAt(3)) << 16);
        renderer->SetProperty(name, CValue(colour));
        return 0;
    }
    if (arguments.GetCount() < 2) return kCommandWrongArgumentCount;
    const CValue& value = arguments.GetAt(1);
    if (!option) {
        renderer->SetProperty(name, value);
        return 0;
    }
    switch (option->type) {
    case kOptionBool: renderer->SetProperty(name, CValue(value.AsBool())); break;
    case kOptionULong: renderer->SetProperty(name, CValue(value.AsULong())); break;
    default: renderer->SetProperty(name, CValue(value.AsFloat())); break;
    }
    return 0;
}

int32_t CVoskar3DEngine::CmdSetEnvironment(void* owner, CValueList& arguments, std::string&, int32_t&) {
    auto* engine = static_cast<CVoskar3DEngine*>(owner);
    if (arguments.GetCount() != 2) return kCommandWrongArgumentCount;
    const std::string name = arguments.GetAt(0).ToString();
    CScenegraph* graph = nullptr;
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
        CGameObject* object = database->FindObjectByName(name);
        if (object && object->IsKindOf(CScenegraph::kClassID)) graph = static_cast<CScenegraph*>(object);
    }
    if (!graph) graph = engine->FindScenegraph(name);
    if (!graph) {
        Log(kLogError, "Couldn't find scenegraph \"%s\".", host::CShownText(name).c_str());
        return 1;
    }
    graph->SetType(arguments.GetAt(1).AsBool() ? kScenegraphInfinite : kScenegraphNormal);
    return 0;
}

int32_t CVoskar3DEngine::CmdSetNumPanels(void* owner, CValueList& arguments, std::string&, int32_t&) {
    auto* engine = static_cast<CVoskar3DEngine*>(owner);
    if (arguments.GetCount() != 1) return kCommandWrongArgumentCount;
    // Only "1" and "2" are panel counts ("1.5", "two" or "-1" are not).
    const std::string text = NormalizedKey(arguments.GetAt(0).ToString());
    if (text != "1" && text != "2") return 1;
    return engine->SetNumPanels(text == "1" ? 1 : 2);
}

int32_t CVoskar3DEngine::CmdLOD(void* owner, CValueList& arguments, std::string&, int32_t&) {
    auto* engine = static_cast<CVoskar3DEngine*>(owner);
    if (arguments.GetCount() != 1) return kCommandWrongArgumentCount;
    engine->SetLODFactor(arguments.GetAt(0).AsFloat());
    return 0;
}
