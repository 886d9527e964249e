#include "support/RecordingRenderer.h"

#include "core/Value.h"

int32_t CRecordingRenderer::Initialize() {
    log.push_back("initialize");
    return 0;
}

int32_t CRecordingRenderer::Shutdown() {
    log.push_back("shutdown");
    return 0;
}

int32_t CRecordingRenderer::SetDisplayMode(const CDisplayMode& mode) {
    mMode = mode;
    return 0;
}

int32_t CRecordingRenderer::CreateDeviceTexture(CTexture*, uint32_t& bytes) {
    bytes = 0;
    return 1;
}

int32_t CRecordingRenderer::EnableLight(CLightNode* light, bool on) {
    lightCalls.push_back({light, true, on});
    log.push_back(on ? "light on" : "light off");
    return CRenderer::EnableLight(light, on);
}

void CRecordingRenderer::UpdateLight(CLightNode* light) {
    lightCalls.push_back({light, false, false});
    log.push_back("light update");
}

void CRecordingRenderer::BeginFrame() { log.push_back("begin"); }

void CRecordingRenderer::DrawPanel(const CPanelDrawList& list) {
    log.push_back("panel " + std::to_string(list.panel));
    panels.push_back(list);
}

void CRecordingRenderer::EndFrame() {
    log.push_back("end");
    ++frames;
}

void CRecordingRenderer::OnPropertyChanged(const std::string& name, const CValue& value) {
    propertyWrites.push_back({name, value.ToString()});
    CRenderer::OnPropertyChanged(name, value);
}
