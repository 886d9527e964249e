#include "actorctrl/Halo.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionTask.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraView.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"

namespace {
const char* const kHaloNames[] = {"fadetime", "drawinfront", "scale", "rotate", "frameskip"};
// The scene-graph type drawn at infinite distance.
constexpr uint8_t kInfiniteGraph = 1;

float HaloSign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
}  // namespace

CHalo::CHalo() : mulFrame(msInstances++)
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CHalo::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : kHaloNames) names.insert(name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CHalo::GetBuiltinPropertyNames() { return msBuiltinNames; }

void CHalo::OnAddedToDatabase()
{
    // The base only marks the object as in the database.
    CActor::OnAddedToDatabase();
    ApplyDrawInFront(GetNode());
}

void CHalo::ApplyDrawInFront(CSGNode* node)
{
    if (!node) return;
    if (CAbsMesh* mesh = node->GetMesh()) {
        for (uint32_t i = 0; i < mesh->GetNumSubMeshes(); ++i)
            if (CAbsSubMesh* sub = mesh->GetSubMesh(i)) CMaterial::SetDepthTested(sub->GetMaterial(), !mbDrawInFront);
    }
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) ApplyDrawInFront(child);
}

bool CHalo::IsInfinite()
{
    if (mbInfiniteKnown) return mbInfinite;
    mbInfiniteKnown = true;
    CGameObject* root = this;
    while (root->GetParent()) root = root->GetParent();
    auto* graph = dynamic_cast<CScenegraph*>(root);
    mbInfinite = graph && graph->GetType() == kInfiniteGraph;
    CSGNode* node = GetNode();
    if (!mbInfinite || !node) return mbInfinite;
    const CVector3 position = CVector3::FromArray(GetNodeWorldPosition(node));
    const float length = position.Length();
    mvFarPoint = length > 0.0f && std::isfinite(length) ? position * (kFarDistance / length) : CVector3();
    CAbs3DEngine* engine = msEngine.Get();
    if (CSGNode* finalRoot = engine ? engine->GetFinalRootNode() : nullptr) {
        if (CSGNode* parent = node->GetParent()) parent->RemoveChild(node);
        finalRoot->AddChild(node);
    }
    return mbInfinite;
}

CVector3 CHalo::GetHaloPosition()
{
    if (IsInfinite()) return mvFarPoint;
    CSGNode* node = GetNode();
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

void CHalo::Draw(const CCameraView& view, CGameObject* ignored, uint32_t viewport, float frameSeconds)
{
    if (viewport >= kMaxViews) return;
    if (mViews.size() <= viewport) mViews.resize(viewport + 1);
    SView& record = mViews[viewport];
    if (mulFrame % mulFrameSkip == 0) {
        CSGNode* node = GetNode();
        const CVector3 position = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
        const bool inView = IsInfinite() ? CCameraView::IsDirectionVisible(view, position)
                                         : CCameraView::IsPointVisible(view, position);
        if (!inView) {
            record.bVisible = false;
        } else {
            CCollisionTask* task = msCollisionTask.Get();
            record.bVisible = !task || task->IsSegmentBlockedIgnoring(view.GetEye(), GetHaloPosition(), ignored, true) == 1;
        }
    }
    ++mulFrame;

    if (mfFadeTime > 0.0f) {
        const float step = frameSeconds / mfFadeTime;
        if (std::isfinite(step)) record.fAlpha = std::clamp(record.fAlpha + (record.bVisible ? step : -step), 0.0f, 1.0f);
    } else {
        // No fade time: straight to the end.
        record.fAlpha = record.bVisible ? 1.0f : 0.0f;
    }
    const int32_t opacity = int32_t(255.0f * record.fAlpha);
    if (opacity != miLastOpacity) {
        miLastOpacity = opacity;
        SetTransparency(uint32_t(opacity), 0, false);
        if (mbScale) SetScale(CVector3(record.fAlpha, record.fAlpha, record.fAlpha), true);
    }

    if (!mbRotate) return;
    const CVector3 x = view.rotation.GetRow(0);
    const CVector3 y = view.rotation.GetRow(1);
    CVector3 u(y.x, y.y, 0.0f);
    if (u.x * u.x + u.y * u.y <= 0.000001f) return;
    const float xLength = x.Length();
    if (!(xLength > 0.0f)) return;
    u = u * (1.0f / u.Length());
    const CVector3 w = x * (1.0f / xLength);
    const CVector3 c(u.y, -u.x, 0.0f);
    const float k = std::clamp(CVector3::Dot(c, w) / (c.Length() * w.Length()), -1.0f, 1.0f);
    const float a = std::fabs(FastAcos(k));
    if (!(a > 0.001f)) return;
    float s = c.z * w.x - c.x * w.z;
    if (std::fabs(s) < 0.0001f) s = 0.0f;
    const float theta = HaloSign(u.y) == HaloSign(s) ? a : -a;
    const float cs = FastCos(theta), sn = FastSin(theta);
    CMatrix3 turn;
    turn.SetRow(0, CVector3(cs, 0.0f, -sn));
    turn.SetRow(1, CVector3(0.0f, 1.0f, 0.0f));
    turn.SetRow(2, CVector3(sn, 0.0f, cs));
    if (CWorldNode* node = GetWorldNode()) node->SetLocalRotation(turn);
}

uint8_t CHalo::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == "fadetime") value.SetFloat(mfFadeTime);
    else if (name == "drawinfront") value.SetBool(mbDrawInFront);
    else if (name == "scale") value.SetBool(mbScale);
    else if (name == "rotate") value.SetBool(mbRotate);
    else if (name == "frameskip") value.SetULong(mulFrameSkip);
    else return CActor::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CHalo::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "fadetime") {
        const float seconds = value.AsFloat();
        if (std::isfinite(seconds)) mfFadeTime = seconds;
    } else if (name == "drawinfront") {
        mbDrawInFront = value.AsBool();
        ApplyDrawInFront(GetNode());
    } else if (name == "scale") {
        mbScale = value.AsBool();
    } else if (name == "rotate") {
        mbRotate = value.AsBool();
    } else if (name == "frameskip") {
        // Every draw counts as a multiple of 1; none of 0.
        mulFrameSkip = std::max(1u, value.AsULong());
    } else {
        return CActor::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CHalo::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : kHaloNames) GetBuiltinProperty(name, properties[name]);
    CActor::GetBuiltinProperties(properties);
}
