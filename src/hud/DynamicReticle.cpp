#include "hud/DynamicReticle.h"

#include <cmath>

#include "core/NamedObjectCache.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/Viewport.h"
#include "god/Actor.h"
#include "hud/AbsGauge.h"

namespace {

constexpr const char* kApparentDistance = "apparentdistance";
constexpr const char* kReticleDepth = "depth";
// Closer to the camera plane than this, the aimed point has no place on
// screen.
constexpr float kReticleMinViewDepth = 0.001f;

CAbs3DEngine* ReticleEngine()
{
    static CNamedObjectCache<CAbs3DEngine> engine{"3DEngine"};
    return engine.Get();
}

} // namespace

CDynamicReticle::CDynamicReticle()
{
    if (msBuiltinNames.empty()) {
        msBuiltinNames.insert(kApparentDistance);
        CScreenWidget::AddBuiltinPropertyNames(msBuiltinNames);
    }
    ReticleEngine();
}

CDynamicReticle::~CDynamicReticle() { mIcon.Cleanup(); }

void CDynamicReticle::OnAddedToDatabase()
{
    mIcon.OnAddedToDatabase();
    CScreenWidget::OnAddedToDatabase();
}

void CDynamicReticle::OnRemovedFromDatabase()
{
    mIcon.OnRemovedFromDatabase();
    CScreenWidget::OnRemovedFromDatabase();
}

void CDynamicReticle::SetHidden(bool hide)
{
    mIcon.SetHidden(hide);
    CScreenWidget::SetHidden(hide);
}

void CDynamicReticle::Enable()
{
    mIcon.Enable();
    CScreenWidget::Enable();
}

void CDynamicReticle::Disable()
{
    mIcon.Disable();
    CScreenWidget::Disable();
}

void CDynamicReticle::SetDepth(float depth)
{
    CScreenWidget::SetDepth(depth);
    mIcon.SetDepth(depth);
}

int32_t CDynamicReticle::Show(int32_t panel)
{
    mulPanel = static_cast<uint32_t>(panel);
    return mIcon.Show(panel);
}

uint8_t CDynamicReticle::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kApparentDistance) {
        value.SetFloat(mfApparentDistance);
        return kPropertyHandled;
    }
    const CValue& icon = mIcon.GetProperty(name);
    if (!icon.IsEmpty()) {
        value = icon;
        return kPropertyHandled;
    }
    if (name == kReticleDepth) {
        value.SetFloat(GetDepth());
        return kPropertyHandled;
    }
    return CGameObject::GetBuiltinProperty(name, value);
}

uint8_t CDynamicReticle::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kApparentDistance) {
        float number = 0.0f;
        if (!CAbsGauge::ReadFiniteFloat(value, number)) return kPropertyRefused;
        mfApparentDistance = number;
        return kPropertyHandled;
    }
    if (mIcon.SetProperty(name, value) == 0) return kPropertyHandled;
    // What the icon refuses as no number is no depth either.
    if (name == kReticleDepth) return kPropertyRefused;
    return CGameObject::SetBuiltinProperty(name, value);
}

void CDynamicReticle::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kApparentDistance] = CValue(mfApparentDistance);
    mIcon.GetBuiltinProperties(properties);
}

CPropertyNameSet& CDynamicReticle::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CDynamicReticle::Update(float, float)
{
    CAbs3DEngine* engine = ReticleEngine();
    CViewport* viewport = engine ? engine->GetViewport(mulPanel) : nullptr;
    if (!viewport) return;
    if (!mpOwner) {
        CGameObject* top = this;
        while (top->GetParent()) top = top->GetParent();
        mpOwner = dynamic_cast<CActor*>(top);
        if (!mpOwner) return;
    }
    CSGNode* node = mpOwner->GetNode();
    if (!node) return;
    CVector3 forward;
    mpOwner->GetForwardVector(forward);
    if (node->GetDirtyBits() & kNodeDirtyWorld) node->Refresh(kNodeDirtyWorld);
    const CVector3 aimed = CVector3::FromArray(node->GetWorldPosition()) + forward * mfApparentDistance;
    CVector3 v;
    CCameraView::WorldToView(v, viewport->view, aimed);
    // Behind the camera or in its plane the aimed point has no place: the
    // reticle stays where it was.
    CVector3 screen;
    if (!(v.y >= kReticleMinViewDepth) || !CCameraView::ProjectToScreen(screen, viewport->view, v)) return;
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return;
    SetPosition(screen.x, screen.y);
}
