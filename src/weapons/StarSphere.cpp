#include "weapons/StarSphere.h"

#include <cmath>

#include "collision/ProceduralMesh.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "god/AbsMeshObject.h"
#include "platform/host/ShownText.h"

namespace {
constexpr float kStarTwoPi = 6.28318531f;
const char kNumStars[] = "numstars";
const char kStarRadius[] = "radius";
const char kThickness[] = "thickness";
const char kWidth[] = "width";
const char kHeight[] = "height";
const char kStarColor[] = "color";

float Fraction(CRandom& random) { return random.NextUnit(); }
}  // namespace

CStarSphere::CStarSphere()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CStarSphere::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kNumStars, kStarRadius, kThickness, kWidth, kHeight, kStarColor}) names.insert(name);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CStarSphere::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CStarSphere::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == kNumStars) value.SetULong(mulNumStars);
    else if (name == kStarRadius) value.SetFloat(mfRadius);
    else if (name == kThickness) value.SetFloat(mfThickness);
    else if (name == kWidth) value.SetFloat(mSprite.width);
    else if (name == kHeight) value.SetFloat(mSprite.height);
    else if (name == kStarColor) value.SetULong(mSprite.colour);
    else return CActor::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CStarSphere::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == kNumStars) {
        mulNumStars = value.AsULong();
        if (mulNumStars > kMaxStars) {
            Log(kLogWarning, "Star sphere %s: %u stars are too many; %u are drawn.",
                host::CShownText(GetName()).c_str(),
                mulNumStars, kMaxStars);
            mulNumStars = kMaxStars;
        }
    } else if (name == kStarRadius) {
        mfRadius = value.AsFloat();
    } else if (name == kThickness) {
        mfThickness = value.AsFloat();
    } else if (name == kWidth) {
        mSprite.width = value.AsFloat();
    } else if (name == kHeight) {
        mSprite.height = value.AsFloat();
    } else if (name == kStarColor) {
        mSprite.colour = value.AsULong();
    } else {
        return CActor::SetBuiltinProperty(name, value);
    }
    RebuildStars();
    return kPropertyHandled;
}

void CStarSphere::GetBuiltinProperties(CPropertyMap& properties)
{
    properties[kNumStars] = CValue(mulNumStars);
    properties[kStarRadius] = CValue(mfRadius);
    properties[kThickness] = CValue(mfThickness);
    properties[kWidth] = CValue(mSprite.width);
    properties[kHeight] = CValue(mSprite.height);
    properties[kStarColor] = CValue(mSprite.colour);
    CActor::GetBuiltinProperties(properties);
}

int32_t CStarSphere::LoadDefaultModel()
{
    CModelNode* modelNode = nullptr;
    CMeshNode* meshNode = nullptr;
    if (!MakeSingleMeshModel(modelNode, meshNode)) return 1;
    mpMeshNode = meshNode;
    mpMesh = meshNode->GetAnimatedMesh();
    SetNode(modelNode);
    if (CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine")) {
        if (CSGNode* root = engine->GetEnvironmentRoot()) root->AddChild(modelNode);
    }
    RebuildStars();
    return 0;
}

void CStarSphere::Cleanup()
{
    // The mesh node and its mesh go with the model node.
    mpMesh = nullptr;
    mpMeshNode = nullptr;
    CActor::Cleanup();
}

void CStarSphere::SuspendRebuild() { mbRebuildSuspended = true; }

void CStarSphere::ResumeRebuild()
{
    mbRebuildSuspended = false;
    if (!mbRebuildPending) return;
    RebuildStars();
    mbRebuildPending = false;
}

void CStarSphere::OnCopyProperties(const CPropertySet& source, uint8_t copyAll)
{
    CActor::OnCopyProperties(source, copyAll);
    SuspendRebuild();
}

void CStarSphere::OnPropertiesCopied()
{
    CActor::OnPropertiesCopied();
    ResumeRebuild();
}

void CStarSphere::RebuildStars()
{
    if (mbRebuildSuspended) {
        mbRebuildPending = true;
        return;
    }
    if (!mpMesh) return;
    CAbsSubMesh* sub = BeginProceduralMesh(*mpMesh, kMaterialUnlit | kMaterialAlphaBlended);
    CRandom* random = FindNamedObject<CRandom>("Random");
    sub->SetPrimitiveType(kPrimPoints);
    const uint32_t stars = random ? mulNumStars : 0;
    sub->SetVertexCapacity(stars);
    for (uint32_t star = 0; star < stars; ++star) {
        const float offset = mfThickness != 0.0f ? mfThickness * (Fraction(*random) - 0.5f) : 0.0f;
        const float z = 2.0f * Fraction(*random);
        const float phi = kStarTwoPi * Fraction(*random);
        const float theta = kStarTwoPi * Fraction(*random);
        // Row 1 of Arvo's uniform random rotation turns +y onto a point
        // spread evenly over the sphere.
        const float r = std::sqrt(z);
        const float vx = r * std::sin(phi), vy = r * std::cos(phi), vz = std::sqrt(2.0f - z);
        const float st = std::sin(theta), ct = std::cos(theta);
        const float sy = vx * st + vy * ct;
        const float scale = mfRadius + offset;
        sub->AddVertex(scale * (vx * sy - st), scale * (vy * sy - ct), scale * (vz * sy));
    }
    // The engine draws only the points counted as primitives.
    sub->SetNumActivePrimitives(sub->GetNumActiveVertices());
    sub->SetPointSprite(&mSprite);
    sub->SetDisplayListEnabled(true);
    if (mpMeshNode) mpMeshNode->UpdateRadiusFromMesh();
    if (CSGNode* node = GetNode()) node->RecalcBound();
}
