#include "hud/TargetTracker.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/MatrixRotation.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "hud/AbsGauge.h"
#include "hud/HudPropertyNames.h"
#include "storage/ResourceManager.h"
#include "weapons/Destructible.h"

namespace {

constexpr const char* kTrackerMinScale = "minscale";
constexpr const char* kTrackerMaxScale = "maxscale";
constexpr const char* kTrackerRotationSpeed = "rotationspeed";
constexpr const char* kTrackerTarget = "target";
constexpr const char* kTrackerDepth = "depth";
constexpr const char* kTrackerArrowModel = "ArrowModel";
constexpr const char* kTrackerTargetModel = "TargetModel";

constexpr float kTrackerPi = 3.1415927f;
constexpr float kTrackerHalfPi = 1.5707964f;
// Closer to the camera plane than this, a target has no place on screen.
constexpr float kTrackerMinViewDepth = 0.001f;

// The gauges' names and the prefixes of their properties, in gauge order.
constexpr const char* kGaugeNames[] = {"ons_healthgauge", "offs_healthgauge", "ons_shieldgauge", "offs_shieldgauge"};
constexpr const char* kGaugePrefixes[] = {hudprops::kOnScreenHealthPrefix, hudprops::kOffScreenHealthPrefix,
                                          hudprops::kOnScreenShieldPrefix, hudprops::kOffScreenShieldPrefix};

CNamedObjectCache<CAbs3DEngine>& TrackerEngine()
{
    static CNamedObjectCache<CAbs3DEngine> engine{"3DEngine"};
    return engine;
}

CMatrix3 ZTurn(float radians)
{
    CMatrix3 m;
    RotateMatrixAboutZAxis(m, radians);
    return m;
}

CWorldNode* GaugeWorldNode(CSGNode* node) { return dynamic_cast<CWorldNode*>(node); }

// A model in memory whose instances make no game objects: one made ahead
// of its use takes no Net IDs then. A model not in memory is left to
// ApplyProperties, which says so when it cannot be had.
bool IsPlainLoadedModel(CResourceManager& manager, const std::string& model)
{
    if (model.empty() || !manager.IsResourceLoaded(NormalizedKey(model))) return false;
    CResource* resource = nullptr;
    if (manager.GetResource(model, resource, nullptr, nullptr) != 0 || !resource) return false;
    const bool plain = CModel::IsModel(resource) && !static_cast<CModel*>(resource)->HasObjectClasses();
    manager.ReleaseResource(resource);
    return plain;
}

} // namespace

CTargetTracker::CTargetTracker()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    if (CClassManager* manager = GetClassManager()) {
        if (auto* node = dynamic_cast<CWorldNode*>(manager->CreateObject(CWorldNode::kClassID, nullptr)))
            SetNode(node);
    }
    TrackerEngine().Get();
}

CTargetTracker::~CTargetTracker()
{
    DropModel(mpArrowNode);
    DropModel(mpTargetNode);
    DropReadyModels();
    DestroyGauges(false);
}

void CTargetTracker::Cleanup()
{
    DropModel(mpArrowNode);
    DropModel(mpTargetNode);
    DropReadyModels();
    // The database's gauges are the tracker's children: they go with it.
    DestroyGauges(false);
    CScreenWidget::Cleanup();
}

void CTargetTracker::DropModel(CWorldNode*& node)
{
    ReleaseNodeReference(node);
    node = nullptr;
}

void CTargetTracker::DestroyGauges(bool databaseGauges)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (int i = 0; i < kGaugeCount; ++i) {
        CAbsGauge* gauge = mpGauges[i];
        mpGauges[i] = nullptr;
        if (gauge && mbGaugeOwned[i]) {
            if (CClassManager* manager = GetClassManager()) manager->DestroyObject(gauge);
        } else if (databaseGauges && database && mGaugeHandles[i].IsSet()) {
            // By handle: a gauge someone destroyed meanwhile is not touched.
            database->DestroyObjectByNetID(mGaugeHandles[i].GetNetID());
        }
        mbGaugeOwned[i] = false;
        mGaugeHandles[i] = CGameObjectHandle();
    }
}

void CTargetTracker::OnAddedToDatabase()
{
    CScreenWidget::OnAddedToDatabase();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    for (int i = 0; i < kGaugeCount; ++i) {
        CAbsGauge* gauge = mpGauges[i];
        if (!gauge || !mbGaugeOwned[i] || database->FindObjectByName(gauge->GetFullName())) continue;
        if (database->AddObject(gauge, this) != 0) continue;
        mbGaugeOwned[i] = false;
        mGaugeHandles[i] = CGameObjectHandle(gauge);
    }
}

// --- Properties ---

uint8_t CTargetTracker::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kTrackerMinScale) value.SetFloat(mfMinScale);
    else if (name == kTrackerMaxScale) value.SetFloat(mfMaxScale);
    else if (name == kTrackerRotationSpeed) value.SetFloat(mfRotationSpeed * CAbsGauge::kDegreesPerRadian);
    else if (name == kTrackerTarget) {
        const CActor* target = GetTarget();
        if (target) value.SetString(target->GetFullName());
        else value.Clear();
    } else return CScreenWidget::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CTargetTracker::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kTrackerTarget) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        auto* actor = database ? dynamic_cast<CActor*>(database->FindObjectByName(value.ToString())) : nullptr;
        if (!actor) return kPropertyRefused;
        SetTarget(actor);
        return kPropertyHandled;
    }
    if (name != kTrackerMinScale && name != kTrackerMaxScale && name != kTrackerRotationSpeed && name != kTrackerDepth)
        return CScreenWidget::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!CAbsGauge::ReadFiniteFloat(value, number)) return kPropertyRefused;
    if (name == kTrackerMinScale) mfMinScale = number;
    else if (name == kTrackerMaxScale) mfMaxScale = number;
    else if (name == kTrackerRotationSpeed) mfRotationSpeed = number * CAbsGauge::kRadiansPerDegree;
    else SetDepth(number);
    return kPropertyHandled;
}

void CTargetTracker::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : {kTrackerMinScale, kTrackerMaxScale, kTrackerRotationSpeed, kTrackerTarget})
        GetBuiltinProperty(name, properties[name]);
    CScreenWidget::GetBuiltinProperties(properties);
}

CPropertyNameSet& CTargetTracker::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CTargetTracker::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kTrackerMinScale, kTrackerMaxScale, kTrackerRotationSpeed, kTrackerTarget}) names.insert(name);
    CScreenWidget::AddBuiltinPropertyNames(names);
}

// --- Widget operations ---

int32_t CTargetTracker::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 2;
    mfX = x;
    mfY = y;
    int32_t result = 0;
    for (CAbsGauge* gauge : mpGauges)
        if (gauge && gauge->SetPosition(x, y) != 0) result = 1;
    return result;
}

int32_t CTargetTracker::SetSize(float height, float width)
{
    for (CAbsGauge* gauge : mpGauges)
        if (gauge) gauge->SetSize(height, width);
    return 0;
}

void CTargetTracker::SetDepth(float depth)
{
    CScreenWidget::SetDepth(depth);
    for (CWorldNode* node : {mpArrowNode, mpTargetNode}) {
        if (!node) continue;
        const float* p = node->GetLocalPosition();
        node->SetLocalPosition(p[0], p[1], depth);
    }
    for (CAbsGauge* gauge : mpGauges)
        if (gauge) gauge->SetDepth(depth);
}

void CTargetTracker::ApplyProperties()
{
    DropModel(mpArrowNode);
    DropModel(mpTargetNode);
    mpArrowNode = TakeModelProperty(kTrackerArrowModel, mReadyModels[0]);
    mpTargetNode = TakeModelProperty(kTrackerTargetModel, mReadyModels[1]);
    SetDepth(GetDepth());
    HideChildObjects();
    SetTarget(nullptr);
}

int32_t CTargetTracker::Show(int32_t panel)
{
    mulPanel = static_cast<uint32_t>(panel);
    const int32_t result = CScreenWidget::Show(panel);
    for (CAbsGauge* gauge : mpGauges) {
        if (!gauge) continue;
        gauge->Show(panel);
        SetGaugeHidden(gauge, true);
    }
    return result;
}

void CTargetTracker::Hide(int32_t panel)
{
    CScreenWidget::Hide(panel);
    for (CAbsGauge* gauge : mpGauges) {
        if (!gauge) continue;
        gauge->Hide(panel);
        SetGaugeHidden(gauge, true);
    }
}

void CTargetTracker::SetTarget(CActor* actor)
{
    mTarget = CGameObjectHandle(actor);
    if (!actor) HideAllModels();
}

CActor* CTargetTracker::GetTarget() const
{
    // Only actors are ever held, and a Net ID is never given twice.
    return static_cast<CActor*>(mTarget.Get());
}

void CTargetTracker::HideAllModels() { HideTrackerModels(); }

void CTargetTracker::HideTrackerModels()
{
    SetOffScreenHidden(true);
    SetOnScreenHidden(true);
}

void CTargetTracker::SetNodeHidden(CSGNode* node, bool hidden)
{
    if (node) node->SetHiddenFlag(hidden);
}

void CTargetTracker::SetGaugeHidden(CAbsGauge* gauge, bool hidden)
{
    if (gauge) SetNodeHidden(gauge->GetNode(), hidden);
}

void CTargetTracker::SetOnScreenHidden(bool hidden)
{
    SetNodeHidden(mpTargetNode, hidden);
    SetGaugeHidden(mpGauges[kOnScreenHealth], hidden);
    SetGaugeHidden(mpGauges[kOnScreenShield], hidden);
}

void CTargetTracker::SetOffScreenHidden(bool hidden)
{
    SetNodeHidden(mpArrowNode, hidden);
    SetGaugeHidden(mpGauges[kOffScreenHealth], hidden);
    SetGaugeHidden(mpGauges[kOffScreenShield], hidden);
}

CWorldNode* CTargetTracker::LoadModelProperty(const std::string& name)
{
    CWorldNode* node = LoadModelNode(GetProperty(name).ToString());
    if (!node) return nullptr;
    node->AddRef();
    if (CSGNode* own = GetNode()) own->AddChild(node);
    return node;
}

void CTargetTracker::ReadyModels()
{
    DropReadyModels();
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager) return;
    const char* properties[] = {kTrackerArrowModel, kTrackerTargetModel};
    for (int i = 0; i < 2; ++i) {
        const std::string model = GetProperty(properties[i]).ToString();
        if (!IsPlainLoadedModel(*manager, model)) continue;
        CWorldNode* node = LoadModelNode(model);
        if (!node) continue;
        node->AddRef();
        // The radar fades its trackers by writing the vertex colours'
        // alpha: the copies of the model's shared sub-meshes that the
        // first such write makes are made now.
        node->VisitAlphaMeshes([](CAbsMesh& mesh) { mesh.OwnFadingSubMeshes(); }, true);
        mReadyModels[i].pNode = node;
        mReadyModels[i].strModel = model;
    }
    // Room for the two models under the widget's node.
    if (CSGNode* own = GetNode()) own->ReserveChildren(2);
}

CWorldNode* CTargetTracker::TakeModelProperty(const char* name, SReadyModel& ready)
{
    CWorldNode* node = ready.pNode;
    ready.pNode = nullptr;
    if (node && GetProperty(name).TextInPlace() == ready.strModel) {
        // The reference held since it was made is now the tracker's.
        if (CSGNode* own = GetNode()) own->AddChild(node);
        return node;
    }
    DropModel(node);
    return LoadModelProperty(name);
}

void CTargetTracker::DropReadyModels()
{
    for (SReadyModel& ready : mReadyModels) DropModel(ready.pNode);
}

// --- Gauges ---

void CTargetTracker::CollectPrefixedProperties(const CPropertyMap& properties, CPropertySet& target,
                                               const std::string& prefix)
{
    for (const auto& [name, value] : properties) {
        const size_t at = name.find(prefix);
        if (at == std::string::npos) continue;
        target.SetProperty(name.substr(at + prefix.size()), value);
    }
}

CAbsGauge* CTargetTracker::CreateGauge(CPropertySet* properties, const std::string& name)
{
    if (!properties) return nullptr;
    CClassManager* manager = GetClassManager();
    const std::string className = properties->GetProperty(hudprops::kClass).ToString();
    if (!manager || className.empty()) return nullptr;
    CZOVObject* made = manager->CreateObjectByName(className, nullptr);
    auto* gauge = dynamic_cast<CAbsGauge*>(made);
    if (!gauge) {
        // Something that is no gauge is of no use here: it goes again.
        if (made) manager->DestroyObject(made);
        return nullptr;
    }
    properties->SetProperty(hudprops::kDefaultRotation, properties->GetProperty(hudprops::kRotation));
    if (GetDepth() >= 1.0f) properties->SetProperty(kTrackerDepth, CValue(GetDepth() - 1.0f));
    gauge->CopyProperties(*properties, 1);
    gauge->SetName(name);
    float width = 0.0f;
    float height = 0.0f;
    CAbs3DEngine* engine = TrackerEngine().Get();
    const CViewport* viewport = engine ? engine->GetViewport(mulPanel) : nullptr;
    if (viewport && CAbsGauge::ReadFiniteFloat(gauge->GetProperty("width"), width) &&
        CAbsGauge::ReadFiniteFloat(gauge->GetProperty("height"), height)) {
        gauge->SetSize(height * static_cast<float>(viewport->height) / kDesignHeight,
                       width * static_cast<float>(viewport->width) / kDesignWidth);
    }
    return gauge;
}

void CTargetTracker::CreateGauges()
{
    DestroyGauges(true);
    // The tracker's properties are gathered once for the four gauges (a
    // tracker made in play, an objective's, pays for one gathering).
    CPropertyMap all;
    GetProperties(all);
    for (int i = 0; i < kGaugeCount; ++i) {
        CPropertySet properties;
        CollectPrefixedProperties(all, properties, kGaugePrefixes[i]);
        mpGauges[i] = CreateGauge(&properties, kGaugeNames[i]);
        mbGaugeOwned[i] = mpGauges[i] != nullptr;
    }
    HideTrackerModels();
    for (CAbsGauge* gauge : {mpGauges[kOffScreenHealth], mpGauges[kOffScreenShield]}) {
        float degrees = 0.0f;
        if (gauge && CAbsGauge::ReadFiniteFloat(gauge->GetProperty(hudprops::kDefaultRotation), degrees))
            gauge->SetRotation(degrees * CAbsGauge::kRadiansPerDegree);
    }
    // A tracker already in the database hands the new set over at once.
    if (IsInDatabase()) OnAddedToDatabase();
}

// --- The frame ---

CCameraView* CTargetTracker::FindView() const
{
    CAbs3DEngine* engine = TrackerEngine().Get();
    CViewport* viewport = engine ? engine->GetViewport(mulPanel) : nullptr;
    return viewport ? &viewport->view : nullptr;
}

void CTargetTracker::Update(float, float gameMs)
{
    if (gameMs == 0.0f || !std::isfinite(gameMs)) return;
    CActor* target = GetTarget();
    if (IsHidden() || !target) {
        HideTrackerModels();
        return;
    }
    UpdateGaugeValues(target);
    CCameraView* view = FindView();
    if (!view) {
        HideAllModels();
        return;
    }
    SScreenPlace place;
    if (!PlaceOnScreen(*view, *target, place)) {
        HideAllModels();
        return;
    }
    bool edgeCrossing = false;
    if (mpTargetNode) {
        if (place.behind) SetOnScreenHidden(true);
        else edgeCrossing = PlaceMarker(*view, place.screen, place.pixelRadius, gameMs);
    }
    if (!mpArrowNode) return;
    if (place.onScreen && !edgeCrossing) {
        SetOffScreenHidden(true);
        return;
    }
    SetOffScreenHidden(false);
    PlaceArrow(*view, place.screen);
}

bool CTargetTracker::PlaceOnScreen(const CCameraView& view, CActor& actor, SScreenPlace& place)
{
    CVector3 position;
    float radius = 0.0f;
    actor.GetPositionAndRadius(position, radius);
    if (radius <= 0.0f) radius = actor.GetBoundingRadius();
    CVector3 v;
    CCameraView::WorldToView(v, view, position);
    place.behind = v.y < -kTrackerMinViewDepth;
    if (place.behind) v.y = -v.y;
    // In the camera plane (or a point that is no number) there is nothing
    // to place.
    if (!(v.y >= kTrackerMinViewDepth) || !CCameraView::ProjectToScreen(place.screen, view, v) ||
        !std::isfinite(place.screen.x) || !std::isfinite(place.screen.y))
        return false;
    place.onScreen = !place.behind && CCameraView::IsOnScreen(view, place.screen);
    place.pixelRadius = 0.0f;
    CVector3 rim;
    if (!place.behind && CCameraView::ProjectToScreen(rim, view, CVector3(v.x + radius, v.y, v.z)))
        place.pixelRadius = rim.x - place.screen.x;
    return true;
}

bool CTargetTracker::PlaceMarker(const CCameraView& view, const CVector3& screen, float pixelRadius, float gameMs)
{
    const float wr = static_cast<float>(view.width) / kDesignWidth;
    const float hr = static_cast<float>(view.height) / kDesignHeight;
    mpTargetNode->SetLocalPosition(screen.x, screen.y, GetDepth());
    float scale = pixelRadius / kUnitScalePixels;
    // A size that is no number counts as the smallest; the maximum wins
    // over a minimum above it.
    if (!(scale >= mfMinScale)) scale = mfMinScale;
    if (scale > mfMaxScale) scale = mfMaxScale;
    // Only the top node takes the scale: its descendants inherit it, and a
    // scale set on every level of the model as well would multiply down the
    // chain (a marker at scale 0.5 would be drawn at a quarter).
    const CVector3 scaleVector(scale * wr, scale * hr, 1.0f);
    mpTargetNode->SetScale(scaleVector, false);
    for (CAbsGauge* gauge : {mpGauges[kOnScreenHealth], mpGauges[kOnScreenShield]}) {
        if (!gauge) continue;
        gauge->SetPosition(screen.x, screen.y);
        if (CWorldNode* node = GaugeWorldNode(gauge->GetNode())) node->SetScale(scaleVector, false);
    }
    if (mfRotationSpeed != 0.0f) {
        const float angle = mfSpinAngle + mfRotationSpeed * gameMs / 1000.0f;
        // An angle past the floats' reach would turn the marker into no
        // number: it stops where it was.
        if (std::isfinite(angle)) mfSpinAngle = angle;
        mpTargetNode->SetLocalRotation(ZTurn(mfSpinAngle));
    }
    SetOnScreenHidden(false);
    const float e = 0.75f * mpTargetNode->GetBoundingSphere().radius;
    return screen.x - e < 0.0f || screen.x + e > static_cast<float>(view.width) || screen.y - e < 0.0f ||
           screen.y + e > static_cast<float>(view.height);
}

void CTargetTracker::PlaceArrow(const CCameraView& view, const CVector3& screen)
{
    const int32_t w = view.width;
    const int32_t h = view.height;
    const float wr = static_cast<float>(w) / kDesignWidth;
    const float hr = static_cast<float>(h) / kDesignHeight;
    const auto cx = static_cast<float>(w / 2);
    const auto cy = static_cast<float>(h / 2);
    const float a = FastAtan2(screen.y - cy, screen.x - cx);
    mpArrowNode->SetLocalRotation(ZTurn(a - kTrackerHalfPi));
    const float r = mpArrowNode->GetBoundingSphere().radius;
    const float rx = wr < 1.0f ? r * wr : r;
    const float ry = hr < 1.0f ? r * hr : r;
    const float c = FastAtan2(static_cast<float>(h), static_cast<float>(w));
    float x = 0.0f;
    float y = 0.0f;
    if (a >= -c && a <= c) {
        x = static_cast<float>(w) - rx;
        y = cy + (x - cx) * std::tan(a);
    } else if (a > c && a <= kTrackerPi - c) {
        y = static_cast<float>(h) - ry;
        x = cx - (y - cy) * std::tan(a - kTrackerHalfPi);
    } else if (a >= -kTrackerPi + c && a < -c) {
        y = ry;
        x = cx - (y - cy) * std::tan(a + kTrackerHalfPi);
    } else {
        x = rx;
        y = cy + (x - cx) * std::tan(a + kTrackerPi);
    }
    mpArrowNode->SetLocalPosition(x, y, GetDepth());
    mpArrowNode->SetScale(CVector3(wr, hr, 1.0f), false);
    const CMatrix3 gaugeRotation = ZTurn(a);
    for (CAbsGauge* gauge : {mpGauges[kOffScreenHealth], mpGauges[kOffScreenShield]}) {
        if (!gauge) continue;
        gauge->SetPosition(x, y);
        if (CWorldNode* node = GaugeWorldNode(gauge->GetNode())) node->SetLocalRotation(gaugeRotation);
        // Height ratio first, as the gauges have always been given it.
        gauge->SetScale(CVector3(hr, wr, 1.0f), true);
    }
}

void CTargetTracker::UpdateGaugeValues(CActor* target)
{
    if (!target->IsKindOf(CDestructible::kClassID)) return;
    const auto* destructible = static_cast<const CDestructible*>(target);
    const float hullMax = destructible->GetHullMaxHitPoints();
    const float shieldMax = destructible->GetShieldMaxHitPoints();
    const float health = hullMax > 0.0f ? destructible->GetHullHitPoints() / hullMax : 0.0f;
    const float shield = shieldMax > 0.0f ? destructible->GetShieldHitPoints() / shieldMax : 0.0f;
    for (int i = 0; i < kGaugeCount; ++i)
        if (mpGauges[i]) mpGauges[i]->SetCurrentValue(i == kOnScreenHealth || i == kOffScreenHealth ? health : shield);
}
