// The application's renderer management (the choice read from "Renderers",
// creation, display modes, suspension, destruction) and the renderer and
// mouse commands that drive it.
#include <cinttypes>
#include <string>

#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ProgramArgs.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "core/ZOVException.h"
#include "engine3d/Renderer.h"
#include "engine3d/Voskar3DEngine.h"
#include "game/VoskarGame.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "motion/CameraMan.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"

namespace {

constexpr const char* kRenderersSection = "Renderers";
constexpr const char* kRendererName = "Renderer";
// The registry file the configuration reads (its default name).
constexpr const char* kRegistryFileName = "zov.reg";

CConfiguration* FindConfiguration()
{
    CClassManager* manager = GetClassManager();
    return manager ? manager->FindNamedObject<CConfiguration>("Config") : nullptr;
}

// The "Render" program argument, empty when there is none (or no arguments
// were parsed at all).
std::string RenderArgument(CApplication& application)
{
    std::string value;
    try {
        if (CProgramArgs::GetInstanceCount() == 0) return value;
        if (application.GetProgramArgs()->GetArgument("Render", &value) < 0) value.clear();
    } catch (const ZOVException&) {
        value.clear();
    }
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Management
// ---------------------------------------------------------------------------

void CVoskarGame::ClearRendererInfo()
{
    mpCurrentRenderer = nullptr;
    mComponents.Clear();
}

int32_t CVoskarGame::LoadRendererInfo()
{
    ClearRendererInfo();
    CConfiguration* config = FindConfiguration();
    if (!config) return 1;
    mComponents.ReadConfiguration(*config, kRenderersSection);
    return 0;
}

int32_t CVoskarGame::CreateRenderer()
{
    CConfiguration* config = FindConfiguration();
    if (!config) return 1;
    std::string name = RenderArgument(*this);
    if (name.empty()) {
        CValue value;
        if (config->GetValue(kRenderersSection, "", value, kConfigBoth) == 0) name = value.ToString();
    }
    if (name.empty()) {
        // No renderer would ever be made, and without one no frame is shown.
        // A registry that could not be read has been named already.
        if (!config->WasRegistryRead()) return 1;
        Log(kLogError, "The registry's \"%s\" section names no renderer (its default value, @=\"NAME\", is missing): %s",
            kRenderersSection, host::CShownText(DescribeFileLocation(kRegistryFileName)).c_str());
        return 1;
    }
    const std::string given = name;
    NormalizeKey(name);
    ComponentRecord* record = mComponents.FindByName(name);
    if (!record) {
        // Named and not there: no renderer could ever be made.
        Log(kLogError, "The renderer \"%s\" has no key in the registry's \"%s\" section: %s",
            host::CShownText(given).c_str(), kRenderersSection,
            host::CShownText(DescribeFileLocation(kRegistryFileName)).c_str());
        return 1;
    }
    mDisplayMode.bufferValue = 2;
    return SelectRenderer(record);
}

int32_t CVoskarGame::SelectRenderer(ComponentRecord* record)
{
    CConfiguration* config = FindConfiguration();
    if (!config) return 1;
    if (record == mpCurrentRenderer) return 0;
    // No record to select while another is current: the current one stays
    // (there is no name to read a key for).
    if (!record) return 0;

    const std::string key = std::string(kRenderersSection) + "\\" + record->name;
    CValue width, height, depth, windowed;
    for (auto [valueName, value] : {std::pair<const char*, CValue*>{"DefaultWidth", &width},
                                    {"DefaultHeight", &height},
                                    {"DefaultColorDepth", &depth},
                                    {"DefaultWindowed", &windowed}}) {
        const int32_t result = config->GetValue(key, valueName, *value, kConfigBoth);
        if (result != 0) return result;
    }
    CValue value;
    const int32_t xOffset = config->GetValue(key, "XOffset", value, kConfigBoth) == 0 ? value.AsLong() : 0;
    const int32_t yOffset = config->GetValue(key, "YOffset", value, kConfigBoth) == 0 ? value.AsLong() : 0;
    const bool interlaced = config->GetValue(key, "Interlaced", value, kConfigBoth) == 0 && value.AsBool();
    uint8_t format = kVideoNotGiven;
    if (config->GetValue(key, "Format", value, kConfigBoth) == 0) {
        const std::string text = NormalizedKey(value.ToString());
        if (text == "ntsc") format = kVideoNTSC;
        else if (text == "pal") format = kVideoPAL;
    }

    CClassManager* manager = GetClassManager();
    if (!manager) return 1;
    if (!record->library.empty()) {
        std::string file = record->library;
        MakeLibraryFileName(file);
        record->ulLibraryHandle = manager->LoadClassLibrary(file);
    }
    auto unloadLibrary = [&] {
        if (record->library.empty()) return;
        manager->UnloadClassLibrary(record->ulLibraryHandle);
        record->ulLibraryHandle = 0;
    };
    CZOVObject* object = manager->CreateObject(record->ulClassID, nullptr);
    CRenderer* renderer = dynamic_cast<CRenderer*>(object);
    if (!renderer) {
        if (object) manager->DestroyObject(object);
        unloadLibrary();
        return 1;
    }
    DestroyRenderer();
    const int32_t result = renderer->Initialize();
    if (result != 0) {
        // The previous renderer is already gone: the game stays without one.
        renderer->Shutdown();
        manager->DestroyObject(renderer);
        unloadLibrary();
        return result;
    }
    mDisplayMode.width = width.AsULong();
    mDisplayMode.height = height.AsULong();
    mDisplayMode.colorDepth = depth.AsULong();
    mDisplayMode.windowed = windowed.AsBool() ? 1 : 0;
    mDisplayMode.interlaced = interlaced ? 1 : 0;
    mDisplayMode.videoFormat = format;
    mDisplayMode.xOffset = xOffset;
    mDisplayMode.yOffset = yOffset;
    mpRenderer = renderer;
    mpCurrentRenderer = record;
    manager->RegisterObject(kRendererName, renderer);
    SendRenderChange(renderer, kRenderChangeSelected, nullptr, nullptr);
    if (mp3DEngine) mp3DEngine->SetRenderer(renderer);
    mInputMgr.AttachDevicesToRenderer(renderer->GetWindow());
    mbRenderingSuspended = 1;
    mTaskMgr.SuspendTask(CVoskar3DEngine::kTaskName);
    return 0;
}

void CVoskarGame::SendRenderChange(CRenderer* renderer, uint8_t kind, const CDisplayMode* newMode,
                                   const CDisplayMode* previousMode)
{
    CRenderChangeEvent event;
    event.renderer = renderer;
    event.kind = kind;
    if (newMode) event.newMode = *newMode;
    if (previousMode) event.previousMode = *previousMode;
    CRenderChangeSource::SendEvent(event);
}

int32_t CVoskarGame::ApplyDisplayMode(const CDisplayMode& mode, CRenderer* renderer)
{
    if (!renderer) renderer = mpRenderer;
    if (!renderer) return 1;
    mResourceMgr.FlushCache(CResourceManager::kAllCategories, 0);
    const CDisplayMode previous = renderer->GetDisplayMode();
    if (previous.width != 0) renderer->ReleaseDisplay();
    const int32_t result = renderer->SetDisplayMode(mode);
    if (result != 0) return result;
    mDisplayMode = renderer->GetDisplayMode();
    mResourceMgr.ReloadAllResources(CResourceManager::kAllCategories);
    const CDisplayMode now = mDisplayMode;
    SendRenderChange(renderer, kRenderChangeModeChanged, &now, &previous);
    return 0;
}

int32_t CVoskarGame::SuspendRendering()
{
    if (mbRenderingSuspended) return 0;
    if (mpRenderer) mpRenderer->ReleaseDisplay();
    mbRenderingSuspended = 1;
    mTaskMgr.SuspendTask(CVoskar3DEngine::kTaskName);
    return 0;
}

int32_t CVoskarGame::ResumeRendering()
{
    if (!mbRenderingSuspended || !mpRenderer) return 0;
    const int32_t result = ApplyDisplayMode(mDisplayMode, nullptr);
    if (result != 0) return result;
    mbRenderingSuspended = 0;
    mTaskMgr.ResumeTask(CVoskar3DEngine::kTaskName);
    return 0;
}

int32_t CVoskarGame::DestroyRenderer()
{
    if (!mpRenderer) return 0;
    CRenderer* renderer = mpRenderer;
    if (mp3DEngine) mp3DEngine->ClearRenderer();
    SendRenderChange(renderer, kRenderChangeDestroying, nullptr, nullptr);
    CClassManager* manager = GetClassManager();
    if (manager && manager->FindObject(kRendererName) == renderer) manager->UnregisterObject(kRendererName);
    mInputMgr.EnableDevices();
    if (!mbRenderingSuspended) {
        mTaskMgr.SuspendTask(CVoskar3DEngine::kTaskName);
        renderer->ReleaseDisplay();
    }
    renderer->Shutdown();
    if (manager) manager->DestroyObject(renderer);
    else delete renderer;
    if (mpCurrentRenderer) {
        if (manager && mpCurrentRenderer->ulLibraryHandle != 0) manager->UnloadClassLibrary(mpCurrentRenderer->ulLibraryHandle);
        mpCurrentRenderer->ulLibraryHandle = 0;
    }
    mpRenderer = nullptr;
    mpCurrentRenderer = nullptr;
    return 0;
}

int32_t CVoskarGame::SaveRendererChoice()
{
    CConfiguration* config = FindConfiguration();
    if (!config || !mpCurrentRenderer) return 1;
    config->SetValue(kRenderersSection, "", CValue(mpCurrentRenderer->name));
    return 0;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ShowRenderers(CValueList&, std::string&, int32_t&)
{
    if (mpCurrentRenderer)
        Log(kLogInfo, "Known renderers (current is \"%s\") -", host::CShownText(mpCurrentRenderer->name).c_str());
    else
        Log(kLogInfo, "Known renderers (no current renderer) -");
    for (const auto& [classID, record] : mComponents.GetRecords()) {
        Log(1, "     %s, \"%s\", %s, %" PRId32 ", %" PRId32, record->name.c_str(),
            host::CShownText(record->description).c_str(), record->library.c_str(),
            static_cast<int32_t>(record->ulLibraryHandle), static_cast<int32_t>(record->ulClassID));
    }
    return 0;
}

int32_t CVoskarGame::ChangeRenderer(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() >= 2) return kCommandWrongArgumentCount;
    if (args.GetCount() == 0) {
        Log(kLogError, "You must specify a new renderer name.");
        return 0;
    }
    const std::string typed = args.GetAt(0).ToString();
    const std::string name = NormalizedKey(typed);
    ComponentRecord* found = nullptr;
    for (const auto& [classID, record] : mComponents.GetRecords()) {
        if (record->name == name) {
            found = record;
            break;
        }
    }
    if (!found) {
        Log(kLogError, "Unknown renderer \"%s\" specified in \"changerenderer\" command",
            host::CShownText(typed).c_str());
        errorArgument = 1;
        return 0;
    }
    const int32_t result = SelectRenderer(found);
    if (result != 0) return result;
    if (!mbRenderingSuspended) return ApplyDisplayMode(mDisplayMode, nullptr);
    return 0;
}

int32_t CVoskarGame::SetDisplayMode(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 3 || args.GetCount() > 4) return kCommandWrongArgumentCount;
    if (!mpRenderer) {
        Log(kLogError, "No current renderer");
        return 1;
    }
    mDisplayMode.width = args.GetAt(0).AsULong();
    mDisplayMode.height = args.GetAt(1).AsULong();
    mDisplayMode.colorDepth = 32;
    const bool flag = args.GetAt(2).AsBool();
    mDisplayMode.windowed = flag ? 1 : 0;
    mDisplayMode.bufferValue = args.GetCount() == 4 ? args.GetAt(3).AsULong() : 2;
    if (!flag) return SuspendRendering();
    const int32_t result = ApplyDisplayMode(mDisplayMode, nullptr);
    if (result != 0) return result;
    ResumeRendering();
    mbRenderingSuspended = 0;
    return 0;
}

int32_t CVoskarGame::DumpFrame(CValueList&, std::string&, int32_t&)
{
    if (!mpRenderer) {
        Log(kLogError, "No current renderer");
        return 1;
    }
    mpRenderer->WriteScreenShot();
    Log(kLogInfo, "Frame dumped");
    return 0;
}

int32_t CVoskarGame::DebugTextures(CValueList&, std::string&, int32_t&)
{
    if (!mpRenderer) {
        Log(kLogError, "No current renderer");
        return 1;
    }
    mpRenderer->ListFrameTextures();
    return 0;
}

int32_t CVoskarGame::LinkMouse(CValueList& args, const char* controller, const char* message, bool clearMouseLook)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string name = args.GetAt(0).ToString();
    CActor* actor = FindCommandActor(name);
    if (!actor) return 0;
    mCtrlMgr.ActivateControllerByName(controller, actor);
    if (clearMouseLook) mbMouseLook = 0;
    Log(kLogInfo, message, host::CShownText(name).c_str());
    return 0;
}

int32_t CVoskarGame::MouseRotate(CValueList& args, std::string&, int32_t&)
{
    return LinkMouse(args, "_MouseRotate", "Mouse is now linked to actor \"%s\"", true);
}

int32_t CVoskarGame::MouseMove(CValueList& args, std::string&, int32_t&)
{
    return LinkMouse(args, "_MouseMove", "Mouse is now linked to moving actor \"%s\"", false);
}

void CVoskarGame::SetMouseLook(bool on)
{
    if (!on) {
        mCtrlMgr.DeactivateControllerByName("_MouseRotate");
        mbMouseLook = 0;
        return;
    }
    CCamera* camera = mpCameras ? mpCameras->GetPlayerCamera(0) : nullptr;
    if (!camera) return;
    mCtrlMgr.ActivateControllerByName("_MouseRotate", camera);
    mbMouseLook = 1;
}

int32_t CVoskarGame::MouseLook(CValueList& args, std::string&, int32_t& errorArgument)
{
    if (args.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string typed = args.GetAt(0).ToString();
    const std::string word = NormalizedKey(typed);
    if (word != "on" && word != "off") {
        Log(kLogError, "Unrecognized argument \"%s\" specified in \"MouseLook\" command",
            host::CShownText(typed).c_str());
        errorArgument = 1;
        return 1;
    }
    SetMouseLook(word == "on");
    Log(kLogInfo, "MouseLook is now %s", word.c_str());
    return 0;
}

int32_t CVoskarGame::ToggleMouseLook(CValueList&, std::string&, int32_t&)
{
    SetMouseLook(mbMouseLook == 0);
    return 0;
}
