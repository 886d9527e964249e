#include "particles/GeneralParticles.h"

#include "core/ClassManager.h"
#include "core/FastMathInline.h"
#include "core/Log.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/WorldNode.h"
#include "geometry/math/Matrix3.h"
#include "geometry/Model.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

CGeneralParticles::~CGeneralParticles()
{
    if (mpWorldHolder) {
        mpWorldHolder->Release();
        mpWorldHolder = nullptr;
    }
    mlstLive.clear();
    mlstFree.clear();
    mlstDying.clear();
}

void CGeneralParticles::SetHidden(bool hide)
{
    CAbsParticles::SetHidden(hide);
    if (mpWorldHolder) mpWorldHolder->SetHiddenFlag(IsHidden());
}

int32_t CGeneralParticles::LoadDefaultModel()
{
    if (!GetNode())
        if (CWorldNode* node = CreateObjectAs<CWorldNode>(CWorldNode::kClassID)) {
            SetNode(node);
            if (CSGNode* root = ParticleWorldRoot()) root->AddChild(node);
            node->SetHiddenFlag(IsHidden());
        }
    Rebuild();
    return 0;
}

void CGeneralParticles::CloneModelNodes(uint32_t count)
{
    CSGNode* own = GetNode();
    if (!own) return;
    own->ReleaseAllChildren();
    CResourceManager* manager = ParticleResourceManager();
    if (!manager || mstrModel.empty()) return;
    CResource* resource = nullptr;
    if (manager->GetResource(mstrModel, resource, nullptr, nullptr) != 0 || !resource) return;
    if (CModel::IsModel(resource)) {
        auto* model = static_cast<CModel*>(resource);
        own->ReserveChildren(count);
        for (uint32_t i = 0; i < count; ++i)
            if (CWorldNode* copy = CModel::CreateInstance(model, nullptr)) own->AddChild(copy);
    }
    manager->ReleaseResource(resource);
}

void CGeneralParticles::Rebuild()
{
    if (mbPaused) {
        mbRebuildPending = true;
        return;
    }
    mfElapsed = 0.0f;
    mulLiveCount = 0;
    mfGenerateAccum = 0.0f;
    mlstFree.clear();
    mlstLive.clear();
    mlstDying.clear();
    if (mulNumParticles > kMaxParticles) {
        Log(kLogWarning, "Particle system \"%s\": %u particles are more than %u nodes; none are made.",
            host::CShownText(GetFullName()).c_str(), mulNumParticles, kMaxParticles);
        CloneModelNodes(0);
        if (mpWorldHolder) mpWorldHolder->ReleaseAllChildren();
        mRecords.clear();
        return;
    }
    CloneModelNodes(mulNumParticles);
    mRecords.assign(mulNumParticles, SRecord{{0.0f, 0.0f, 0.0f}, 0.0f, nullptr});
    CSGNode* own = GetNode();
    if (!own) return;
    if (const std::vector<CSGNode*>* children = own->GetChildren()) {
        const size_t paired = std::min(children->size(), mRecords.size());
        for (size_t k = 0; k < paired; ++k) {
            auto* node = dynamic_cast<CWorldNode*>((*children)[k]);
            if (!node) continue;
            mRecords[k].node = node;
            mlstFree.push_back(&mRecords[k]);
            node->SetHiddenFlag(true);
        }
    }
    if (!mbWorldSpace) return;
    if (!mpWorldHolder) {
        mpWorldHolder = CreateObjectAs<CWorldNode>(CWorldNode::kClassID);
        if (!mpWorldHolder) return;
        mpWorldHolder->AddRef();
        if (CSGNode* root = ParticleWorldRoot()) root->AddChild(mpWorldHolder);
        mpWorldHolder->SetHiddenFlag(IsHidden());
    }
    mpWorldHolder->ReleaseAllChildren();
    if (const std::vector<CSGNode*>* children = own->GetChildren()) {
        const std::vector<CSGNode*> moving = *children;
        own->DetachAllChildren();
        for (CSGNode* child : moving) mpWorldHolder->AddChild(child);
    }
}

void CGeneralParticles::EmitParticle(float secondsBack)
{
    // Without copies of the model there is nothing to bring to life.
    if (mlstFree.empty()) return;
    ++mulLiveCount;
    mlstLive.splice(mlstLive.end(), mlstFree, mlstFree.begin());
    SRecord& record = *mlstLive.back();
    CWorldNode* node = record.node;
    node->SetHiddenFlag(false);
    node->SetScale(CVector3(mfInitialScale, mfInitialScale, mfInitialScale), false);
    record.age = 0.0f;
    const CVector3 velocity = DrawVelocity();
    const CVector3 start = DrawStartPoint();
    CVector3 p(start.x - velocity.x * secondsBack, start.y - velocity.y * secondsBack,
               start.z - velocity.z * secondsBack);
    if (mbWorldSpace && GetNode()) p = p + CVector3::FromArray(GetNodeWorldPosition(GetNode()));
    node->SetLocalPosition(p);
    record.velocity[0] = velocity.x;
    record.velocity[1] = velocity.y;
    record.velocity[2] = velocity.z;
}

bool CGeneralParticles::UpdateParticles(float t)
{
    const CVector3 g = GravityStep(t);
    const bool spins = mfSpinRate != 0.0f;
    float c = 1.0f, s = 0.0f;
    if (spins) {
        c = fastmath::Cos(mfSpinRate * t);
        s = fastmath::Sin(mfSpinRate * t);
    }
    for (auto it = mlstLive.begin(); it != mlstLive.end();) {
        SRecord& record = **it;
        record.age += t;
        if (mfParticleLifetime != 0.0f && record.age >= mfParticleLifetime) {
            --mulLiveCount;
            mlstDying.splice(mlstDying.end(), mlstLive, it++);
            continue;
        }
        ++it;
        CWorldNode* node = record.node;
        const float* at = node->GetLocalPosition();
        node->SetLocalPosition(at[0] + record.velocity[0] * t, at[1] + record.velocity[1] * t,
                               at[2] + record.velocity[2] * t);
        record.velocity[0] += g.x;
        record.velocity[1] += g.y;
        record.velocity[2] += g.z;
        if (mfScaleFactor != 1.0f && mfParticleLifetime != 0.0f && record.age > mfScaleDelay) {
            const float scale = ScaleAt(record.age, mfInitialScale);
            node->SetScale(CVector3(scale, scale, scale), false);
        }
        if (spins) {
            CMatrix3 rotation = node->GetLocalRotation();
            const CVector3 row0 = rotation.GetRow(0);
            const CVector3 row2 = rotation.GetRow(2);
            rotation.SetRow(2, CVector3(c * row2.x + s * row0.x, c * row2.y + s * row0.y, c * row2.z + s * row0.z));
            rotation.SetRow(0, CVector3(c * row0.x - s * row2.x, c * row0.y - s * row2.y, c * row0.z - s * row2.z));
            node->SetLocalRotation(rotation);
        }
        uint32_t alpha = 0;
        if (FadeAt(record.age, alpha)) SetNodeAlpha(node, alpha);
    }
    // The dead are hidden in the frame they die, ready for the next
    // emission.
    for (SRecord* record : mlstDying) record->node->SetHiddenFlag(true);
    mlstFree.splice(mlstFree.end(), mlstDying);
    return true;
}

void CGeneralParticles::SetNodeAlpha(CSGNode* node, uint32_t alpha)
{
    if (node) node->SetAlpha(static_cast<uint8_t>(alpha > 255u ? 255u : alpha), 0, true);
}
