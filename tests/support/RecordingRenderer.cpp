#include "support/RecordingRenderer.h"

#include "core/Factory.h"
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

std::string RecordingRendererKeys(const std::string& configKey)
{
    const std::string section = "[HKEY_LOCAL_MACHINE\\" + configKey + "\\Renderers";
    return section + "]\r\n@=\"Recording\"\r\n" + section + "\\Recording]\r\n\"Playstation 2\"=\"" +
           std::to_string(CRecordingRenderer::kClassID) +
           "\"\r\n\"DefaultWidth\"=dword:00000280\r\n\"DefaultHeight\"=dword:000001c0\r\n"
           "\"DefaultColorDepth\"=dword:00000020\r\n\"DefaultWindowed\"=dword:00000000\r\n";
}

void EnlistRecordingRendererClass()
{
    static CStdObjectFactory<CRecordingRenderer, CRecordingRenderer::kClassID> factory("CRecordingRenderer",
                                                                                       "CRenderer");
}
