#include "hud/Page.h"

#include <algorithm>
#include <cinttypes>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "hud/ScreenWidget.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

CPage::CPage() {
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->AddLifecycleSink(CScreenWidget::kClassID, this) == 0) mpDatabase = database;
    // A world node, not a bare root: the page carries the panel scale for
    // the positions of its geometry too.
    CClassManager* manager = GetClassManager();
    CZOVObject* node = manager ? manager->CreateObject(CWorldNode::kClassID, nullptr) : nullptr;
    if (node && node->IsKindOf(CWorldNode::kClassID)) SetNode(static_cast<CWorldNode*>(node));
    else if (node) manager->DestroyObject(node);
    SetHidden(true);
}

CPage::~CPage() {
    if (mpDatabase && mpDatabase == CAbsGameObjectDB::GetGOD()) mpDatabase->RemoveLifecycleSink(this);
}

void CPage::SetTag(const std::string& tag) { mTag = NormalizedKey(tag); }

bool CPage::Contains(const CScreenWidget* widget) const {
    return std::binary_search(mWidgets.begin(), mWidgets.end(), widget);
}

int32_t CPage::OnSetParent(CGameObject*) { return 0; }

int32_t CPage::AddWidget(CScreenWidget* widget) {
    if (!widget) return 1;
    const bool bothHidden = IsHidden() && widget->IsHidden();
    if (IsInDatabase()) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        const int32_t result = database ? database->AddObject(widget, this) : 1;
        if (result != 0) return result;
    } else {
        AddChild(widget);
    }
    // The page's later un-hiding reaches every child: a widget hidden in its
    // own right keeps one request of its own.
    if (bothHidden) widget->SetHidden(true);
    const auto at = std::lower_bound(mWidgets.begin(), mWidgets.end(), widget);
    if (at == mWidgets.end() || *at != widget) {
        mWidgets.insert(at, widget);
        ++mSetGeneration;
        if (mWidgetCopy.capacity() < mWidgets.capacity()) mWidgetCopy.reserve(mWidgets.capacity());
    }
    widget->ApplyProperties();
    if (mShown) widget->Show(mPanel);
    return 0;
}

CPage::WidgetSet CPage::TakeWidgetCopy() {
    // Taken out while a walk uses it: a walk set off from within this one
    // makes a copy of its own.
    WidgetSet copy = std::move(mWidgetCopy);
    copy.assign(mWidgets.begin(), mWidgets.end());
    return copy;
}

void CPage::GiveWidgetCopy(WidgetSet&& copy) {
    copy.clear();
    if (copy.capacity() >= mWidgetCopy.capacity()) mWidgetCopy = std::move(copy);
}

void CPage::CountShowNodes(uint32_t& overlay, uint32_t& scene) const {
    overlay = GetNode() ? 1 : 0;
    scene = 0;
    for (CScreenWidget* widget : mWidgets) {
        if (!widget->GetNode()) continue;
        if (widget->IsScreenSpace()) ++overlay;
        else ++scene;
    }
}

int32_t CPage::ShowOnPanel(int32_t panel) {
    if (mShown) return 0;
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    CSGNode* root = engine && panel >= 0 ? engine->GetPanelOverlayRoot(static_cast<uint32_t>(panel)) : nullptr;
    if (!root) return 0;
    if (IsHidden()) SetHidden(false);
    const CViewport* viewport = engine->GetViewport(static_cast<uint32_t>(panel));
    if (CSGNode* node = GetNode()) root->AddChild(node);
    SetScale(viewport ? PanelScale(viewport->width, viewport->height) : CVector3(1.0f, 1.0f, 1.0f), true);
    WidgetSet widgets = TakeWidgetCopy(); // a widget's Show may change the set
    for (CScreenWidget* widget : widgets)
        if (Contains(widget) && !widget->IsShown()) widget->Show(panel);
    GiveWidgetCopy(std::move(widgets));
    mShown = 1;
    mPanel = panel;
    OnShow();
    return 0;
}

int32_t CPage::HideFromPanel(int32_t panel) {
    if (!mShown) return 0;
    if (!IsHidden()) SetHidden(true);
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    CSGNode* root = engine && panel >= 0 ? engine->GetPanelOverlayRoot(static_cast<uint32_t>(panel)) : nullptr;
    if (root && GetNode()) root->RemoveChild(GetNode());
    WidgetSet widgets = TakeWidgetCopy();
    for (CScreenWidget* widget : widgets)
        if (Contains(widget) && widget->IsShown()) widget->Hide(panel);
    GiveWidgetCopy(std::move(widgets));
    mShown = 0;
    OnHide();
    return 0;
}

void CPage::UpdateWidgets(float realMs, float gameMs) {
    for (size_t next = 0; next < mWidgets.size();) {
        CScreenWidget* widget = mWidgets[next++];
        if (!widget->NeedsUpdate()) continue;
        const uint32_t generation = mSetGeneration;
        widget->Update(realMs, gameMs);
        // The set changed under the walk: go on after this widget's place,
        // which the address order keeps even when it left.
        if (generation != mSetGeneration)
            next = size_t(std::upper_bound(mWidgets.begin(), mWidgets.end(), widget) - mWidgets.begin());
    }
}

void CPage::ScaleGeometryDepth(CSGNode* node) {
    if (!node) return;
    if (node->IsKindOf(CWorldNode::kClassID)) {
        const float* p = node->GetLocalPosition();
        static_cast<CWorldNode*>(node)->SetLocalPosition(p[0], p[1], p[2] * kGeometryDepthScale);
    }
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) ScaleGeometryDepth(child);
}

void CPage::LoadGeometry() {
    std::string text = GetProperty("geo").ToString();
    if (text.empty()) text = GetProperty("geometry").ToString();
    if (text.empty()) return;
    CValueList names;
    names.Split(text, '|', 1, 0);
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    CValue& depthValue = GetProperty("depth");
    const float depth = depthValue.IsEmpty() ? 0.0f : depthValue.AsFloat();
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        CResource* resource = nullptr;
        int32_t result = manager ? manager->GetResource(names.GetAt(i).ToString(), resource, nullptr, nullptr) : 1;
        if (result == 0 && (!resource || !CModel::IsModel(resource))) {
            if (resource) manager->ReleaseResource(resource);
            resource = nullptr;
            result = 1;
        }
        if (result != 0) {
            Log(kLogError, "Could not retrieve geometry resource with ID \"%s\". (Err = %" PRId32 ")",
                host::CShownText(text).c_str(), result);
            return;
        }
        CWorldNode* instance = CModel::CreateInstance(static_cast<CModel*>(resource), this);
        manager->ReleaseResource(resource);
        if (!instance) continue;
        ScaleGeometryDepth(instance);
        const float* p = instance->GetLocalPosition();
        instance->SetLocalPosition(p[0], p[1], depth);
        if (CSGNode* node = GetNode()) node->AddChild(instance);
        else instance->Release();
    }
}

bool CPage::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*) {
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    if (!event.pObject->IsKindOf(CScreenWidget::kClassID)) return true;
    auto* widget = static_cast<CScreenWidget*>(event.pObject);
    const auto at = std::lower_bound(mWidgets.begin(), mWidgets.end(), widget);
    if (at != mWidgets.end() && *at == widget) {
        mWidgets.erase(at);
        ++mSetGeneration;
    }
    OnWidgetRemoved(widget);
    return true;
}
