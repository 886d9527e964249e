#pragma once
// The game's engine: the scene graphs, panels and draw lists of C3DEngine,
// run once a frame as the task "3D-Engine", with its console commands
// ("SetRendererOption"/"ropt", "SetEnvironment"/"setenv", "SetNumPanels",
// "LOD") and the events it listens to: a display-mode change lays the
// panels out again, and a scene graph the database destroys leaves the draw
// list (subscribed for CScenegraph by the constructor, removed by the
// destructor while that database is still installed), and a loaded scene
// gives the environment offset (its "envoffset"). The scene sink goes to
// the main scene "Scene" when the task starts (the start-up adds the task
// after it made the scene) and leaves it when the task stops or the engine
// goes.
#include <cstdint>

#include "core/ImplementsCommands.h"
#include "core/Task.h"
#include "engine3d/3DEngine.h"
#include "engine3d/RenderEvents.h"
#include "god/GameObjectClass.h"
#include "script/scene/SceneEvents.h"

class CAbsGameObjectDB;
class CValueList;

class CVoskar3DEngine : public C3DEngine,
                        public CTask,
                        public CEventSink<CRenderChangeEvent>,
                        public CGOBLifecycleSink,
                        public CSceneChangeSink,
                        public CImplementsCommands {
public:
    static constexpr uint32_t kClassID = 15009;
    static constexpr const char* kTaskName = "3D-Engine";

    CVoskar3DEngine();
    ~CVoskar3DEngine() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || C3DEngine::IsKindOf(classID) || CTask::IsKindOf(classID);
    }

    // --- Task ---
    // One frame (RenderFrame); 0. Also called with 0, 0 to draw a frame at once.
    int32_t Execute(float realMs, float gameMs) override;
    // Adds the scene sink to "Scene" when there is one; 0.
    int32_t Init(CTaskManager* taskManager) override;
    // Takes the scene sink off the scene.
    int32_t Shutdown() override;

    // --- Commands ---
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    // --- Sinks (always let the send go on) ---
    // Kind 3 (mode changed): the panels are laid out for the new size.
    bool HandleEvent(CRenderChangeEvent& event, CEventSource<CEventSink<CRenderChangeEvent>, CRenderChangeEvent>*)
        override;
    // Kind 2 of a scene graph: it leaves the engine's lists.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) override;
    // Kind 0 (loaded): the environment offset becomes the float "envoffset"
    // of "Scene".
    bool HandleEvent(CSceneChangeEvent& event, CSceneChangeSource*) override;
    // The scene the sink was added to, or none.
    CSceneChangeSource* GetSceneWatched() const { return mpScene; }

private:
    static int32_t CmdSetRendererOption(void* owner, CValueList& arguments, std::string& errorText,
                                        int32_t& errorArgument);
    static int32_t CmdSetEnvironment(void* owner, CValueList& arguments, std::string& errorText,
                                     int32_t& errorArgument);
    static int32_t CmdSetNumPanels(void* owner, CValueList& arguments, std::string& errorText,
                                   int32_t& errorArgument);
    static int32_t CmdLOD(void* owner, CValueList& arguments, std::string& errorText, int32_t& errorArgument);

    void LeaveScene();

    CAbsGameObjectDB* mpLifecycleDatabase = nullptr; // where the scene-graph sink is registered
    CSceneChangeSource* mpScene = nullptr;           // where the scene sink is added
};
