#include "hud/ScreenWidget.h"

#include <cinttypes>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
constexpr const char* kDepth = "depth";
} // namespace

CVector3 PanelScale(int32_t width, int32_t height) {
    return CVector3(static_cast<float>(width) / CScreenWidget::kDesignWidth,
                    static_cast<float>(height) / CScreenWidget::kDesignHeight, 1.0f);
}

CScreenWidget::CScreenWidget() {
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CScreenWidget::Update(float, float) {}
int32_t CScreenWidget::SetPosition(float, float) { return 2; }
int32_t CScreenWidget::SetSize(float, float) { return 2; }
int32_t CScreenWidget::GetRange(float*, float*) { return 2; }

int32_t CScreenWidget::Show(int32_t panel) {
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (!engine || panel < 0) return mLayoutViewportCount;
    const auto index = static_cast<uint32_t>(panel);
    const bool wasShown = mShown != 0;
    if (!wasShown) {
        // Without a root there is nowhere to be seen: not shown.
        CSGNode* root = IsScreenSpace() ? engine->GetPanelOverlayRoot(index) : engine->GetPanelSceneRoot(index);
        if (!root) return mLayoutViewportCount;
        if (CSGNode* node = GetNode()) root->AddChild(node);
    }
    const auto viewports = static_cast<int32_t>(engine->CountActiveViewports());
    if (wasShown && mLayoutViewportCount == viewports && mPanel == panel) return mLayoutViewportCount;
    if (GetNode()) {
        const CViewport* viewport = engine->GetViewport(index);
        SetScale(viewport ? PanelScale(viewport->width, viewport->height) : CVector3(1.0f, 1.0f, 1.0f), true);
    }
    mShown = 1;
    mPanel = panel;
    mLayoutViewportCount = viewports;
    return mLayoutViewportCount;
}

void CScreenWidget::Hide(int32_t panel) {
    if (!mShown) return;
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (CSGNode* node = GetNode(); node && engine && panel >= 0) {
        const auto index = static_cast<uint32_t>(panel);
        if (CSGNode* root = IsScreenSpace() ? engine->GetPanelOverlayRoot(index) : engine->GetPanelSceneRoot(index))
            root->RemoveChild(node);
    }
    mShown = 0;
}

uint8_t CScreenWidget::GetBuiltinProperty(const std::string& name, CValue& value) {
    if (name != kDepth) return CSGGameObject::GetBuiltinProperty(name, value);
    value.SetFloat(mDepth);
    return kPropertyHandled;
}

uint8_t CScreenWidget::SetBuiltinProperty(const std::string& name, const CValue& value) {
    if (name != kDepth) return CSGGameObject::SetBuiltinProperty(name, value);
    SetDepth(value.AsFloat());
    return kPropertyHandled;
}

void CScreenWidget::GetBuiltinProperties(CPropertyMap& properties) {
    properties[kDepth] = CValue(mDepth);
    CSGGameObject::GetBuiltinProperties(properties);
}

CPropertyNameSet& CScreenWidget::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CScreenWidget::AddBuiltinPropertyNames(CPropertyNameSet& names) {
    names.insert(kDepth);
    CGameObject::AddBuiltinPropertyNames(names);
}

int32_t CScreenWidget::OnSetParent(CGameObject*) { return 0; }

CWorldNode* CScreenWidget::LoadModelNode(const std::string& modelID) {
    if (modelID.empty()) return nullptr;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    CResource* resource = nullptr;
    const int32_t result = manager ? manager->GetResource(modelID, resource, nullptr, nullptr) : 1;
    if (result != 0 || !resource || !CModel::IsModel(resource)) {
        if (resource) manager->ReleaseResource(resource);
        Log(kLogError, "Could not retrieve model resource with ID \"%s\". (Err = %" PRId32 ")",
            host::CShownText(modelID).c_str(), result);
        return nullptr;
    }
    CWorldNode* instance = CModel::CreateInstance(static_cast<CModel*>(resource), this);
    manager->ReleaseResource(resource);
    if (!instance) return nullptr;
    const float* position = instance->GetLocalPosition();
    instance->SetLocalPosition(position[0], position[1], 0.0f);
    return instance;
}

void CScreenWidget::SetNodeAlpha(uint8_t opacity, uint8_t flag, bool recursive) {
    if (CSGNode* node = GetNode()) node->SetAlpha(opacity, flag, recursive);
}

void CScreenWidget::HideChildObjects() {
    const ChildSet* children = GetChildren();
    if (!children) return;
    for (CGameObject* child : *children) child->SetHidden(true);
}

void CScreenWidget::ReleaseNodeReference(CSGNode* node) {
    if (node) node->Release();
}
