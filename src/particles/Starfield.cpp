#include "particles/Starfield.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Viewport.h"
#include "geometry/AbsMesh.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"
#include "particles/FastParticles.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
constexpr float kTwoPi = 6.2831853f;
constexpr float kMaxStretch = 20.0f;

const char* const kStarfieldNames[] = {"numparticles", "duration",      "selfilluminating", "radius",
                              "orientrandomly", "randomscale", "trackvelocity",    "velocityscale",
                              "basescale",    "player",        "minvelocity"};

// A direction drawn uniformly over the whole sphere (the third draw is the
// turn about it, which does not change it).
CVector3 DrawDirection()
{
    const float z = 2.0f * ParticleDrawUnit();
    const float phi = kTwoPi * ParticleDrawUnit();
    ParticleDrawUnit();
    const float ring = std::sqrt(z * (2.0f - z));
    return CVector3(ring * std::sin(phi), ring * std::cos(phi), 1.0f - z);
}

// A rotation drawn uniformly, stored with row i = column i of the drawn
// matrix.
CMatrix3 DrawRotation()
{
    const float z = 2.0f * ParticleDrawUnit();
    const float phi = kTwoPi * ParticleDrawUnit();
    const float theta = kTwoPi * ParticleDrawUnit();
    const float r = std::sqrt(z);
    const float vx = r * std::sin(phi), vy = r * std::cos(phi), vz = std::sqrt(2.0f - z);
    const float st = std::sin(theta), ct = std::cos(theta);
    const float sx = vx * ct - vy * st, sy = vx * st + vy * ct;
    const float m[3][3] = {{vx * sx - ct, vx * sy - st, vx * vz},
                           {vy * sx + st, vy * sy - ct, vy * vz},
                           {vz * sx, vz * sy, 1.0f - z}};
    CMatrix3 out;
    CMatrix3::Identity(out);
    for (int i = 0; i < 3; ++i) out.SetRow(i, CVector3(m[0][i], m[1][i], m[2][i]));
    return out;
}

// Rows r, f, u for a forward direction f, with the world's up axis.
CMatrix3 FacingRows(const CVector3& forward)
{
    const CVector3 f = CVector3::Normalize(forward);
    const CVector3 up(kParticleUpAxis[0], kParticleUpAxis[1], kParticleUpAxis[2]);
    const CVector3 r = CVector3::Normalize(CVector3::Cross(f + CVector3(0.001f, 0.0f, 0.0f), up));
    CMatrix3 rows;
    CMatrix3::Identity(rows);
    rows.SetRow(0, r);
    rows.SetRow(1, f);
    rows.SetRow(2, CVector3::Cross(r, f));
    return rows;
}
}  // namespace

// --- CAbsStarfield ---

CAbsStarfield::CAbsStarfield()
{
    if (msBuiltinNames.empty()) {
        for (const char* name : kStarfieldNames) msBuiltinNames.insert(name);
        CActor::AddBuiltinPropertyNames(msBuiltinNames);
    }
    mpCameraMan = FindNamedObject<CCameraMan>("CameraMan");
    if (mpCameraMan) mpCameraMan->AddSink(this);
    AddProperty("Model", CValue(kDefaultModel));
    ParticleEngine();
}

CAbsStarfield::~CAbsStarfield()
{
    // Only from the camera manager that was listened to, when it still is.
    if (mpCameraMan && FindNamedObject<CCameraMan>("CameraMan") == mpCameraMan) mpCameraMan->RemoveSink(this);
}

CPropertyNameSet& CAbsStarfield::GetBuiltinPropertyNames() { return msBuiltinNames; }

bool CAbsStarfield::HandleEvent(CCameraChangeEvent& event, CCameraChangeSource*)
{
    if (event.playerIndex != mulPlayer) return true;
    mbPlaced = false;
    if (auto* camera = dynamic_cast<CSGGameObject*>(event.pNewCamera))
        if (CSGNode* node = camera->GetNode()) {
            mvLastCameraPos = CVector3::FromArray(GetNodeWorldPosition(node));
            mbHasLastCameraPos = true;
        }
    return true;
}

bool CAbsStarfield::Update(float frameMs)
{
    if (IsHidden() || frameMs == 0.0f || !IsEnabled()) return true;
    return UpdateStars(frameMs);
}

void CAbsStarfield::PrepareView(const CPanelDrawEvent& event)
{
    if (event.phase != kPanelDrawBefore || IsHidden() || !GetNode()) return;
    GetNode()->SetHiddenFlag(event.panel != mulPlayer);
}

bool CAbsStarfield::PlayerCamera(CVector3& position, CMatrix3& rotation) const
{
    if (!mpCameraMan) return false;
    CAbs3DEngine* engine = ParticleEngine();
    CViewport* viewport = engine ? engine->GetViewport(mulPlayer) : nullptr;
    CCameraNode* camera = viewport ? viewport->GetCamera() : nullptr;
    if (!camera) return false;
    position = CVector3::FromArray(GetNodeWorldPosition(camera));
    rotation = *GetNodeWorldOrientation(camera);
    return true;
}

uint8_t CAbsStarfield::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == "numparticles") value.SetULong(mulNumStars);
    else if (name == "duration") value.SetFloat(mfDuration);
    else if (name == "selfilluminating") value.SetBool(mbSelfIlluminating);
    else if (name == "radius") value.SetFloat(mfRadius);
    else if (name == "orientrandomly") value.SetBool(mbOrientRandomly);
    else if (name == "randomscale") value.SetFloat(mfRandomScale);
    else if (name == "trackvelocity") value.SetBool(mbTrackVelocity);
    else if (name == "velocityscale") value.SetFloat(mfVelocityScale);
    else if (name == "basescale") value.SetFloat(mfBaseScale);
    else if (name == "player") value.SetULong(mulPlayer + 1);
    else if (name == "minvelocity") value.SetFloat(mfMinVelocity);
    else return CActor::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CAbsStarfield::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "numparticles") {
        mulNumStars = value.AsULong();
        Rebuild();
        return kPropertyHandled;
    }
    if (name == "selfilluminating") {
        mbSelfIlluminating = value.AsBool();
        return kPropertyHandled;
    }
    if (name == "orientrandomly") {
        mbOrientRandomly = value.AsBool();
        Rebuild();
        return kPropertyHandled;
    }
    if (name == "trackvelocity") {
        mbTrackVelocity = value.AsBool();
        return kPropertyHandled;
    }
    if (name == "player") {
        // 1-based outside; 0 (no player) is player 1.
        const uint32_t player = value.AsULong();
        mulPlayer = player > 0 ? player - 1 : 0;
        mbPlaced = false;
        mbHasLastCameraPos = false;
        return kPropertyHandled;
    }
    float* field = name == "duration"        ? &mfDuration
                   : name == "radius"        ? &mfRadius
                   : name == "randomscale"   ? &mfRandomScale
                   : name == "velocityscale" ? &mfVelocityScale
                   : name == "basescale"     ? &mfBaseScale
                   : name == "minvelocity"   ? &mfMinVelocity
                                             : nullptr;
    if (!field) return CActor::SetBuiltinProperty(name, value);
    // A number that is not finite never reaches the field.
    const float f = value.AsFloat();
    if (!std::isfinite(f)) return kPropertyHandled;
    if ((field == &mfRandomScale && f < 1.0f) || ((field == &mfVelocityScale || field == &mfBaseScale) && f < 0.0f))
        return kPropertyRefused;
    *field = f;
    if (field == &mfRadius) mbPlaced = false;
    if (field == &mfRandomScale || field == &mfBaseScale) Rebuild();
    return kPropertyHandled;
}

void CAbsStarfield::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : kStarfieldNames) {
        CValue value;
        GetBuiltinProperty(name, value);
        properties[name] = value;
    }
    CActor::GetBuiltinProperties(properties);
}

void CAbsStarfield::OnPropertyChanged(const std::string& name, const CValue& value)
{
    if (name == "model") Rebuild();
    CParticleSystem::OnPropertyChanged(name, value);
}

// --- CFastStarfield ---

CFastStarfield::~CFastStarfield()
{
    if (mpModelInstance) mpModelInstance->Release();
    mpModelInstance = nullptr;
    if (mpMeshNode) mpMeshNode->Release();
    mpMeshNode = nullptr;
}

uint32_t CFastStarfield::GetTemplateVertexCount() const
{
    return mpTemplateSubMesh ? mpTemplateSubMesh->GetNumActiveVertices() : 0;
}

CVector3 CFastStarfield::GetStarWorldPosition(uint32_t i) const
{
    return CVector3(mPosX[i], mPosY[i], mPosZ[i]) + mvNodePos;
}

uint8_t CFastStarfield::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "selfilluminating") {
        mbSelfIlluminating = value.AsBool();
        if (mpSubMesh) CMaterial::SetUnlit(mpSubMesh->GetMaterial(), mbSelfIlluminating);
        return kPropertyHandled;
    }
    return CAbsStarfield::SetBuiltinProperty(name, value);
}

int32_t CFastStarfield::LoadDefaultModel()
{
    SetNode(nullptr);
    auto* modelNode = CreateObjectAs<CModelNode>(CModelNode::kClassID);
    auto* meshNode = CreateObjectAs<CMeshNode>(CMeshNode::kClassID);
    if (!modelNode || !meshNode) {
        if (modelNode) modelNode->Release();
        if (meshNode) meshNode->Release();
        return 100;
    }
    if (mpMeshNode) mpMeshNode->Release();
    mpMeshNode = meshNode;
    mpMeshNode->AddRef();
    mpModelNode = modelNode;
    SetNode(modelNode);
    if (CSGNode* root = ParticleWorldRoot()) root->AddChild(modelNode);
    CAnimatedMesh* mesh = meshNode->GetAnimatedMesh();
    mesh->AddSubMesh(nullptr);
    mpSubMesh = mesh->GetSubMesh(0);
    mpSubMesh->AddFlags(kSubMeshDynamicPositions);
    mpSubMesh->SetDisplayListEnabled(true);
    modelNode->AddLODChild(meshNode, 0.0f, 0.0f);
    modelNode->SetHiddenFlag(IsHidden());
    Rebuild();
    return 0;
}

bool CFastStarfield::Update(float frameMs)
{
    if (frameMs == 0.0f || !IsEnabled()) return true;
    return UpdateStars(frameMs);
}

void CFastStarfield::Rebuild()
{
    CResourceManager* manager = ParticleResourceManager();
    if (!GetNode() || !mpSubMesh || !manager) return;
    const std::string model = GetProperty("Model").AsString();
    CResource* resource = nullptr;
    if (model.empty() || manager->GetResource(model, resource, nullptr, nullptr) != 0 || !resource) return;
    if (!CModel::IsModel(resource)) {
        manager->ReleaseResource(resource);
        return;
    }
    CWorldNode* instance = CModel::CreateInstance(static_cast<CModel*>(resource), nullptr);
    manager->ReleaseResource(resource);
    if (!instance) return;
    if (mpModelInstance) mpModelInstance->Release();
    mpModelInstance = instance;
    mpModelInstance->AddRef();
    CAbsMesh* mesh = ParticleFirstMesh(instance);
    mpTemplateSubMesh = mesh && mesh->GetNumSubMeshes() > 0 ? mesh->GetSubMesh(0) : nullptr;
    auto* modelNode = dynamic_cast<CModelNode*>(instance);
    mbBillboard = modelNode && (modelNode->GetFlags() & kModelNodeSprite) != 0;

    mbPlaced = false;
    for (auto* v : {&mPosX, &mPosY, &mPosZ}) v->clear();
    mOrientation.clear();
    mScale.clear();
    mpSubMesh->Reset();
    if (!mpTemplateSubMesh) return;
    const uint32_t n = GetTemplateVertexCount();
    if (uint64_t(mulNumStars) * n > kMaxVertices) {
        Log(kLogWarning, "Starfield \"%s\": %u stars of %u vertices do not fit 16-bit indices.",
            host::CShownText(GetFullName()).c_str(), mulNumStars, n);
        return;
    }
    CMatrix3 identity;
    CMatrix3::Identity(identity);
    for (auto* v : {&mPosX, &mPosY, &mPosZ}) v->assign(mulNumStars, 0.0f);
    mOrientation.assign(mulNumStars, identity);
    mScale.assign(mulNumStars, CVector3(1.0f, 1.0f, 1.0f));
    if (mpMeshNode) mpMeshNode->SetBoundingSphere(0.0f, 0.0f, 0.0f, 1e10f);

    CAbsSubMesh& out = *mpSubMesh;
    auto& in = *mpTemplateSubMesh;
    out.SetMaterial(in.GetMaterial());
    CMaterial::SetUnlit(out.GetMaterial(), mbSelfIlluminating);
    const uint32_t triangles = in.GetNumActivePrimitives();
    out.SetVertexCapacity(mulNumStars * n);
    out.SetIndexCapacity(3 * mulNumStars * triangles);
    out.EnableVertexColors(in.HasVertexColors());
    out.SetHasNormals(in.HasNormals());
    while (out.GetNumTexCoordSets() < in.GetNumTexCoordSets()) out.AddTexCoordSet();
    const float* positions = in.GetPositions(0);
    const uint16_t* indices = in.GetIndices(0);
    for (uint32_t star = 0; star < mulNumStars; ++star) {
        const uint32_t first = star * n;
        for (uint32_t k = 0; k < n; ++k) out.AddVertex(positions[3 * k], positions[3 * k + 1], positions[3 * k + 2]);
        for (uint32_t t = 0; t < triangles; ++t)
            out.AddTriangle(static_cast<uint16_t>(indices[3 * t] + first),
                            static_cast<uint16_t>(indices[3 * t + 1] + first),
                            static_cast<uint16_t>(indices[3 * t + 2] + first));
        for (uint32_t set = 0; set < in.GetNumTexCoordSets(); ++set) {
            const float* uv = in.GetTexCoords(set);
            for (uint32_t k = 0; k < n; ++k) out.SetTexCoord(first + k, set, uv[2 * k], uv[2 * k + 1]);
        }
        if (in.HasNormals())
            for (uint32_t k = 0; k < n; ++k) {
                const float* normal = in.GetNormal(k);
                out.SetNormal(first + k, CVector3(normal[0], normal[1], normal[2]));
            }
        if (in.HasVertexColors())
            for (uint32_t k = 0; k < n; ++k) out.SetVertexColor(first + k, in.GetVertexColor(k));
    }
}

void CFastStarfield::PlaceStar(uint32_t i, const CVector3& camera, const CMatrix3& axes, const CVector3& node,
                               float& size)
{
    const CVector3 d = DrawDirection();
    const CVector3 world = camera + axes.Transform(d * mfRadius);
    mPosX[i] = world.x - node.x;
    mPosY[i] = world.y - node.y;
    mPosZ[i] = world.z - node.z;
    if (mbOrientRandomly) mOrientation[i] = DrawRotation();
    if (mfRandomScale != 1.0f) {
        size *= 1.0f + (mfRandomScale - 1.0f) * ParticleDrawUnit();
        if (ParticleDrawUnit() > 0.5f) size = 1.0f / size;
    }
    mScale[i] = CVector3(size, size, size);
}

void CFastStarfield::WriteStar(uint32_t i)
{
    const uint32_t n = GetTemplateVertexCount();
    const float* in = mpTemplateSubMesh->GetPositions(0);
    float* out = mpSubMesh->GetPositions(i * n);
    const float(*m)[4] = mOrientation[i].m;
    const CVector3& s = mScale[i];
    const float ox = mPosX[i], oy = mPosY[i], oz = mPosZ[i];
    for (uint32_t k = 0; k < n; ++k, in += 3, out += 3) {
        const float x = s.x * in[0], y = s.y * in[1], z = s.z * in[2];
        out[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + ox;
        out[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + oy;
        out[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + oz;
    }
}

bool CFastStarfield::UpdateStars(float frameMs)
{
    CVector3 camera;
    CMatrix3 axes;
    if (!PlayerCamera(camera, axes) || !GetNode()) return true;
    if (!mbHasLastCameraPos) {
        mvLastCameraPos = camera;
        mbHasLastCameraPos = true;
    }
    const CVector3 v = (camera - mvLastCameraPos) * (1000.0f / frameMs);
    mvLastCameraPos = camera;
    const float speed2 = v.LengthSquared();
    if (mfMinVelocity != 0.0f) {
        const float min2 = mfMinVelocity * mfMinVelocity;
        if (!mbHiddenBySpeed && speed2 < min2) {
            SetHidden(true);
            mbHiddenBySpeed = true;
        } else if (mbHiddenBySpeed && speed2 > min2) {
            SetHidden(false);
            mbHiddenBySpeed = false;
            mbPlaced = false;
        }
    }
    if (IsHidden()) return true;
    const bool stretch = mbTrackVelocity && speed2 > 0.01f;
    float k = 1.0f;
    if (mfVelocityScale > 0.0f) k = std::min(std::sqrt(speed2) / mfVelocityScale, kMaxStretch);
    mvNodePos = CVector3::FromArray(GetNodeWorldPosition(GetNode()));
    const CVector3& node = mvNodePos;
    const float radius2 = mfRadius * mfRadius;
    const bool moving = v.LengthSquared() != 0.0f;
    const CMatrix3 tracking = stretch && !mbBillboard && moving ? FacingRows(-v) : CMatrix3();
    const uint32_t count = GetStarCount();
    for (uint32_t i = 0; i < count; ++i) {
        const CVector3 world(mPosX[i] + node.x, mPosY[i] + node.y, mPosZ[i] + node.z);
        const CVector3 q = axes.TransformTransposed(world - camera);
        bool changed = mbBillboard;
        float size = mfBaseScale;
        if (!mbPlaced || q.LengthSquared() > radius2) {
            PlaceStar(i, camera, axes, node, size);
            changed = true;
        }
        if (stretch && !mbBillboard && moving) {
            mOrientation[i] = tracking;
            changed = true;
        }
        if (mfVelocityScale > 0.0f) {
            mScale[i] = CVector3(size, size * k, size);
            changed = true;
        }
        if (!changed || !mpTemplateSubMesh) continue;
        if (mbBillboard)
            mOrientation[i] = FacingRows(camera - CVector3(mPosX[i] + node.x, mPosY[i] + node.y, mPosZ[i] + node.z));
        WriteStar(i);
    }
    mbPlaced = true;
    return true;
}
