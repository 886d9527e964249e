#include "hud/ModelViewer.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/MatrixRotation.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "hud/AbsGauge.h"

namespace {

constexpr const char* kViewerRotationSpeed = "rotationspeed";
constexpr const char* kViewerRoll = "roll";
constexpr const char* kViewerPitch = "pitch";
constexpr const char* kViewerYaw = "yaw";
constexpr const char* kViewerDepth = "depth";
constexpr const char* kViewerModel = "model";
constexpr float kViewerHalfPi = 1.5707964f;

CAbs3DEngine* ViewerEngine()
{
    static CNamedObjectCache<CAbs3DEngine> engine{"3DEngine"};
    return engine.Get();
}

CVector3 WorldPosition(CSGNode& node)
{
    if (node.GetDirtyBits() & kNodeDirtyWorld) node.Refresh(kNodeDirtyWorld);
    return CVector3::FromArray(node.GetWorldPosition());
}

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit vector along v; false for one of no length (or no number).
bool Unit(const CVector3& v, CVector3& out)
{
    const float length = v.Length();
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    out = v * (1.0f / length);
    return IsFinite(out);
}

} // namespace

CModelViewer::CModelViewer()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : {kViewerRotationSpeed, kViewerRoll, kViewerPitch, kViewerYaw})
            msBuiltinNames.insert(name);
    }
    if (CClassManager* manager = GetClassManager()) {
        if (auto* node = dynamic_cast<CWorldNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
            SetNode(node);
    }
}

CModelViewer::~CModelViewer() { DropModel(); }

void CModelViewer::DropModel()
{
    if (mpModelNode) {
        if (CSGNode* node = GetNode()) node->RemoveChild(mpModelNode);
        ReleaseNodeReference(mpModelNode);
    }
    mpModelNode = nullptr;
    mfSpinAngle = 0.0f;
}

void CModelViewer::Cleanup()
{
    DropModel();
    CScreenWidget::Cleanup();
}

void CModelViewer::OnPropertyChanged(const std::string& name, const CValue& value)
{
    if (name == kViewerModel && mbModelApplied) {
        DropModel();
        ApplyProperties();
        Layout();
    }
    CScreenWidget::OnPropertyChanged(name, value);
}

// --- Properties ---

uint8_t CModelViewer::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kViewerRotationSpeed) value.SetFloat(mfRotationSpeed * CAbsGauge::kDegreesPerRadian);
    else if (name == kViewerRoll) value.SetFloat(mfRoll * CAbsGauge::kDegreesPerRadian);
    else if (name == kViewerPitch) value.SetFloat(mfPitch * CAbsGauge::kDegreesPerRadian);
    else if (name == kViewerYaw) value.SetFloat(mfYaw * CAbsGauge::kDegreesPerRadian);
    else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CModelViewer::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    float* field = name == kViewerRotationSpeed ? &mfRotationSpeed
                   : name == kViewerRoll        ? &mfRoll
                   : name == kViewerPitch       ? &mfPitch
                   : name == kViewerYaw         ? &mfYaw
                                                : nullptr;
    if (!field && name != kViewerDepth) return CScreenWidget::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!CAbsGauge::ReadFiniteFloat(value, number)) return kPropertyRefused;
    if (!field) {
        SetDepth(number);
        return kPropertyHandled;
    }
    *field = number * CAbsGauge::kRadiansPerDegree;
    if (field != &mfRotationSpeed) ApplyRotation();
    return kPropertyHandled;
}

void CModelViewer::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : {kViewerRotationSpeed, kViewerRoll, kViewerPitch, kViewerYaw})
        GetBuiltinProperty(name, properties[name]);
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CModelViewer::GetBuiltinPropertyNames() { return msBuiltinNames; }

// --- Widget operations ---

int32_t CModelViewer::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    mfX = x;
    mfY = y;
    return 0;
}

int32_t CModelViewer::SetSize(float height, float width)
{
    if (!std::isfinite(height) || !std::isfinite(width)) return 2;
    mfHeight = height;
    mfWidth = width;
    return 0;
}

void CModelViewer::ApplyProperties()
{
    DropModel();
    mpModelNode = LoadModelNode(GetProperty(kViewerModel).ToString());
    if (mpModelNode) {
        mpModelNode->AddRef();
        if (CSGNode* node = GetNode()) node->AddChild(mpModelNode);
    }
    mbModelApplied = 1;
    ApplyRotation();
}

int32_t CModelViewer::Show(int32_t panel)
{
    const int32_t result = CScreenWidget::Show(panel);
    mulPanel = static_cast<uint32_t>(panel);
    Layout();
    return result;
}

void CModelViewer::SetTrackedObject(CSGGameObject* object)
{
    mTracked = CGameObjectHandle(object);
    Layout();
    if (CSGNode* node = GetNode()) node->SetHiddenFlag(object == nullptr);
}

CSGGameObject* CModelViewer::GetTrackedObject() const
{
    // Only scene-graph objects are ever held, and a Net ID is never given twice.
    return static_cast<CSGGameObject*>(mTracked.Get());
}

void CModelViewer::Layout()
{
    if (!mpModelNode || mfWidth == 0.0f || mfHeight == 0.0f) return;
    CAbs3DEngine* engine = ViewerEngine();
    const CViewport* viewport = engine ? engine->GetViewport(mulPanel) : nullptr;
    if (!viewport) return;
    const auto vw = static_cast<float>(viewport->width);
    const auto vh = static_cast<float>(viewport->height);
    const float r = mpModelNode->GetBoundingSphere().radius;
    const float side = mfHeight < mfWidth ? mfHeight : mfWidth;
    const float distance = 0.5f * (2.0f * r * vw) / side;
    const float half = 0.5f * vw;
    const CVector3 place((mfX - half) * distance / half, distance, (0.5f * vh - mfY) * distance / half);
    // A rectangle or panel too small for the floats leaves the model where
    // it was.
    if (!IsFinite(place)) return;
    mpModelNode->SetLocalPosition(place);
    ComputeViewCorrection();
}

void CModelViewer::ComputeViewCorrection()
{
    CMatrix3::Identity(mViewCorrection);
    CVector3 n;
    if (!mpModelNode || !Unit(WorldPosition(*mpModelNode), n)) return;
    const float a1 = FastAtan2(n.x, n.y);
    const float a2 = FastAcos(-n.z) - kViewerHalfPi;
    CMatrix3 m;
    RotateMatrixAboutZAxis(m, -a1);
    RotateMatrixAboutXAxis(m, a2);
    const float a3 = FastAsin(m.m[2][0]);
    RotateMatrixAboutYAxis(mViewCorrection, -a3);
    RotateMatrixAboutZAxis(mViewCorrection, -a1);
    RotateMatrixAboutXAxis(mViewCorrection, a2);
}

void CModelViewer::ApplyRotation()
{
    if (!mpModelNode) return;
    CMatrix3 m;
    RotateMatrixAboutZAxis(m, mfYaw + mfSpinAngle);
    RotateMatrixAboutYAxis(m, mfRoll);
    RotateMatrixAboutXAxis(m, mfPitch);
    mpModelNode->SetLocalRotation(m);
}

void CModelViewer::Update(float, float gameMs)
{
    if (IsHidden() || !mpModelNode || gameMs == 0.0f || !std::isfinite(gameMs)) return;
    if (mTracked.IsSet()) {
        CSGGameObject* tracked = GetTrackedObject();
        // Destroyed since the last frame: no object, as when it is taken away.
        if (!tracked) SetTrackedObject(nullptr);
        else TrackObject(*tracked);
        return;
    }
    if (mfRotationSpeed == 0.0f) return;
    const float angle = mfSpinAngle + mfRotationSpeed * gameMs / 1000.0f;
    if (std::isfinite(angle)) mfSpinAngle = angle;
    ApplyRotation();
}

void CModelViewer::TrackObject(CSGGameObject& tracked)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    auto* player = database ? dynamic_cast<CActor*>(database->GetPlayer(mulPanel)) : nullptr;
    CSGNode* trackedNode = tracked.GetNode();
    if (!player || !player->GetNode() || !trackedNode) return;
    CVector3 d;
    if (!Unit(WorldPosition(*trackedNode) - WorldPosition(*player->GetNode()), d)) return;
    const CMatrix3& r = trackedNode->GetWorldRotation();
    const CVector3 l(CVector3::Dot(r.GetRow(0), d), CVector3::Dot(r.GetRow(1), d), CVector3::Dot(r.GetRow(2), d));
    CVector3 right;
    if (!Unit(CVector3::Cross(CVector3(l.x + 0.001f, l.y, l.z), CVector3(0, 0, 1)), right)) return;
    const CVector3 up = CVector3::Cross(right, l);
    CMatrix3 a;
    a.SetRow(0, right);
    a.SetRow(1, l);
    a.SetRow(2, up);
    CMatrix3 b;
    CMatrix3::Multiply(b, a, mViewCorrection);
    CVector3 b0, b1, b2;
    if (!Unit(b.GetRow(0), b0)) return;
    if (!Unit(b.GetRow(1) - b0 * CVector3::Dot(b.GetRow(1), b0), b1)) return;
    const CVector3 row2 = b.GetRow(2);
    if (!Unit(row2 - b1 * CVector3::Dot(row2, b1) - b0 * CVector3::Dot(row2, b0), b2)) return;
    CMatrix3 turned;
    turned.SetRow(0, b0);
    turned.SetRow(1, b1);
    turned.SetRow(2, b2);
    mpModelNode->SetLocalRotation(turned);
}
