#pragma once
// A renderer for tests: it draws nothing and records what it is handed —
// frames, each panel's draw list, option (property) writes and light calls —
// in one ordered log and in typed records.
#include <string>
#include <vector>

#include "engine3d/PanelDrawList.h"
#include "engine3d/Renderer.h"

class CRecordingRenderer : public CRenderer {
public:
    static constexpr uint32_t kClassID = 99999;

    struct SPropertyWrite {
        std::string name;
        std::string value;
    };
    struct SLightCall {
        CLightNode* light;
        bool enable; // false for UpdateLight
        bool on;
    };

    uint32_t GetClassID() const override { return kClassID; }
    int32_t Initialize() override;
    int32_t Shutdown() override;
    int32_t SetDisplayMode(const CDisplayMode& mode) override;
    void ReleaseDisplay() override {}
    const CDisplayMode& GetDisplayMode() const override { return mMode; }
    void WriteScreenShot() override {}
    void ListFrameTextures() override {}
    SRenderStatistics GetStatistics() const override { return {}; }
    int32_t CreateDeviceTexture(CTexture*, uint32_t& bytes) override;
    void ReleaseDeviceTexture(CTexture*) override {}
    int32_t EnableLight(CLightNode* light, bool on) override;
    void UpdateLight(CLightNode* light) override;
    void BeginFrame() override;
    void DrawPanel(const CPanelDrawList& list) override;
    void EndFrame() override;
    void ClearAndSwap(const float (&)[4]) override { ++clears; }
    void OnPropertyChanged(const std::string& name, const CValue& value) override;

    // "begin", "panel <n>", "end" and "light ..." in call order; tests may
    // append their own entries (an event sink, say) to see interleaving.
    std::vector<std::string> log;
    std::vector<CPanelDrawList> panels; // every DrawPanel's list, copied
    std::vector<SPropertyWrite> propertyWrites;
    std::vector<SLightCall> lightCalls;
    int frames = 0; // EndFrame calls
    int clears = 0; // ClearAndSwap calls

private:
    CDisplayMode mMode;
};

// The registry keys under the configuration key that make the recording
// renderer the "Renderers" section's default (a start-up refuses a registry
// that names no renderer), and the class they name, registered before the
// program's classes are.
std::string RecordingRendererKeys(const std::string& configKey);
void EnlistRecordingRendererClass();
