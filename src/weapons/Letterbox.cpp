#include "weapons/Letterbox.h"

#include <cmath>

#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Viewport.h"
#include "geometry/Material.h"
#include "geometry/SubMesh.h"
#include "storage/ResourceManager.h"

namespace {

constexpr uint32_t kBarVertices = 8;
// Top bar, then bottom bar, two triangles each.
constexpr uint16_t kBarTriangles[4][3] = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}};

bool IsUsableLength(float value) { return std::isfinite(value) && value >= 0.0f; }

CLetterbox* AsLetterbox(CImplementsDispatchMethods* object) { return dynamic_cast<CLetterbox*>(object); }

int32_t MethodActivate(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CLetterbox* letterbox = AsLetterbox(object)) letterbox->BeginShow();
    return 0;
}

int32_t MethodDeactivate(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CLetterbox* letterbox = AsLetterbox(object)) letterbox->BeginHide();
    return 0;
}

int32_t MethodOnFull(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CLetterbox* letterbox = AsLetterbox(object)) letterbox->ShowFullNow();
    return 0;
}

int32_t MethodOffFull(CImplementsDispatchMethods* object, const CValueList&)
{
    if (CLetterbox* letterbox = AsLetterbox(object)) letterbox->HideNow();
    return 0;
}

int32_t MethodSetColor(CImplementsDispatchMethods* object, const CValueList& args)
{
    CLetterbox* letterbox = AsLetterbox(object);
    if (letterbox && args.GetCount() == 3)
        letterbox->SetColor(args.GetAt(0).AsByte(), args.GetAt(1).AsByte(), args.GetAt(2).AsByte());
    return 0;
}

int32_t MethodSetSyncTimer(CImplementsDispatchMethods* object, const CValueList& args)
{
    CLetterbox* letterbox = AsLetterbox(object);
    if (letterbox && args.GetCount() == 1) letterbox->SetSyncTimer(args.GetAt(0).AsFloat());
    return 0;
}

struct SLetterboxMethod {
    const char* name;
    PFNDispatchMethod handler;
};
const SLetterboxMethod kLetterboxMethods[] = {
    {"Activate", &MethodActivate},         {"Deactivate", &MethodDeactivate}, {"OnFull", &MethodOnFull},
    {"OffFull", &MethodOffFull},           {"SetColor", &MethodSetColor},     {"SetSyncTimer", &MethodSetSyncTimer},
};

}  // namespace

CLetterbox::CLetterbox()
{
    SetSize(kDefaultSize);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    mpModelNode = CreateObjectAs<CModelNode>(CModelNode::kClassID);
    mpMeshNode = CreateObjectAs<CMeshNode>(CMeshNode::kClassID);
    if (!mpModelNode || !mpMeshNode) {
        if (mpModelNode) mpModelNode->Release();
        if (mpMeshNode) mpMeshNode->Release();
        mpModelNode = nullptr;
        mpMeshNode = nullptr;
        return;
    }
    mpMeshNode->SetFlags(mpMeshNode->GetFlags() | kMeshNodeFlatPath);
    CAnimatedMesh* mesh = mpMeshNode->GetAnimatedMesh();
    if (mesh->GetNumSubMeshes() == 0) mesh->AddSubMesh();
    mpSubMesh = mesh->GetWritableSubMesh(0);
    mpModelNode->AddLODChild(mpMeshNode, 0.0f, 0.0f);
    SetNode(mpModelNode);
    BuildGeometry();
}

CLetterbox::~CLetterbox() { CLetterboxSource::RemoveAllSinks(); }

void CLetterbox::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {"rate", "size", "depth", "fullscreen"}) names.insert(name);
    CActiveObject::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CLetterbox::GetBuiltinPropertyNames() { return msBuiltinNames; }

float CLetterbox::ViewportHeight() const
{
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    CViewport* viewport = engine ? engine->GetMainViewport() : nullptr;
    return viewport ? static_cast<float>(viewport->height) : 0.0f;
}

void CLetterbox::AttachToOverlay()
{
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (!engine || !mpModelNode) return;
    // A full-screen cover hangs over the full-screen panel, whose overlay is
    // drawn after the main viewport's: the pages shown there stay behind it.
    CSGNode* root = engine->GetPanelOverlayRoot(mbFullscreen ? CAbs3DEngine::kFullScreenPanel : 0);
    if (!root) root = engine->GetMainOverlayRoot();
    if (!root || mpModelNode->GetParent() == root) return;
    root->AddChild(mpModelNode);
}

void CLetterbox::BuildGeometry()
{
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (engine) {
        AttachToOverlay();
        if (CViewport* viewport = engine->GetMainViewport()) {
            mScreenWidth = static_cast<float>(viewport->width);
            mScreenHeight = static_cast<float>(viewport->height);
        }
    }
    CAnimatedMesh* mesh = mpMeshNode->GetAnimatedMesh();
    mesh->SetRadius(mScreenWidth);
    mpMeshNode->UpdateRadiusFromMesh();

    mpSubMesh->SetVertexCapacity(kBarVertices);
    mpSubMesh->SetNumActiveVertices(kBarVertices);
    mpSubMesh->SetIndexCapacity(3 * 4);
    mpSubMesh->SetNumActivePrimitives(0);
    for (const auto& triangle : kBarTriangles) mpSubMesh->AddTriangle(triangle[0], triangle[1], triangle[2]);

    if (CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr")) {
        CResource* made = nullptr;
        if (manager->CreateResource(CMaterial::kResType, made, nullptr) == 0) {
            if (auto* material = dynamic_cast<CMaterial*>(made)) {
                material->SetUnlit(true);
                material->SetFogged(false);
                mpSubMesh->SetMaterial(material);
            } else {
                manager->ReleaseResource(made);
            }
        }
    }
    mpSubMesh->EnableVertexColors(true);
    UpdateGeometry();
    SetDepth(mDepth);
    mpSubMesh->AddFlags(kSubMeshDynamicPositions | kSubMeshDynamicColors);
    mpSubMesh->SetDisplayListEnabled(true);
}

uint8_t CLetterbox::GetAlpha() const
{
    // A target of 0 shows fully; the ratio is kept in range before the
    // conversion (a ratio that is not a number shows fully too).
    float alpha = mTargetSize > 0.0f ? 255.0f * mCurrentSize / mTargetSize : 255.0f;
    if (!(alpha >= 0.0f)) alpha = std::isnan(alpha) ? 255.0f : 0.0f;
    if (alpha > 255.0f) alpha = 255.0f;
    return static_cast<uint8_t>(alpha);
}

uint32_t CLetterbox::GetColorWord() const
{
    return static_cast<uint32_t>(GetAlpha()) << 24 | static_cast<uint32_t>(mBlue) << 16 |
           static_cast<uint32_t>(mGreen) << 8 | mRed;
}

void CLetterbox::UpdateGeometry()
{
    if (!mpSubMesh) return;
    const float w = mScreenWidth;
    const float h = mScreenHeight;
    const float s = mbFullscreen ? h / 2.0f : mCurrentSize;
    const float corners[kBarVertices][2] = {{0, 0}, {0, s}, {w, 0}, {w, s}, {0, h - s}, {0, h}, {w, h - s}, {w, h}};
    const uint32_t colour = GetColorWord();
    for (uint32_t i = 0; i < kBarVertices; ++i) {
        float* position = mpSubMesh->GetVertexPosition(i);
        position[0] = corners[i][0];
        position[1] = corners[i][1];
        position[2] = 0.0f;
        mpSubMesh->SetVertexColor(i, colour);
    }
    mpSubMesh->SetVertexAlpha(GetAlpha() < 255);
}

void CLetterbox::SetDepth(float depth)
{
    mDepth = depth;
    if (!mpModelNode) return;
    const float* local = mpModelNode->GetLocalPosition();
    mpModelNode->SetLocalPosition(local[0], local[1], depth);
}

void CLetterbox::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    mRed = red;
    mGreen = green;
    mBlue = blue;
    UpdateGeometry();
}

void CLetterbox::SetSyncTimer(float seconds)
{
    mSyncDuration = seconds;
    mSyncElapsed = 0.0f;
}

void CLetterbox::SetSize(float size)
{
    mTargetSize = size * ViewportHeight() / kReferenceLines;
    if (mCurrentSize > 0.0f) {
        mTransitionTime = 0.0f;
        mState = kShowing;
        Send(CLetterboxEvent::kShowBegun);
    }
}

void CLetterbox::Send(uint8_t kind)
{
    CLetterboxEvent event;
    event.pLetterbox = this;
    event.ucKind = kind;
    CLetterboxSource::SendEvent(event);
}

uint8_t CLetterbox::InterruptedEnd() const
{
    if (mState == kShowing) return CLetterboxEvent::kFullyShown;
    if (mState == kHiding) return CLetterboxEvent::kFullyHidden;
    return 0;
}

void CLetterbox::BeginShow()
{
    mState = kShowing;
    Send(CLetterboxEvent::kShowBegun);
}

void CLetterbox::BeginHide()
{
    mState = kHiding;
    Send(CLetterboxEvent::kHideBegun);
}

void CLetterbox::ShowFullNow()
{
    const uint8_t end = InterruptedEnd();
    mCurrentSize = mTargetSize;
    // Without a rate the transition time has no meaning: it stays.
    if (mRate != 0.0f) mTransitionTime = mTargetSize / mRate;
    mState = kIdle;
    UpdateGeometry();
    if (end) mPendingEvent = end;
}

void CLetterbox::HideNow()
{
    const uint8_t end = InterruptedEnd();
    mCurrentSize = 0.0f;
    mTransitionTime = 0.0f;
    mState = kIdle;
    UpdateGeometry();
    if (end) mPendingEvent = end;
}

bool CLetterbox::Update(float realMs, float gameMs)
{
    if (mPendingEvent) {
        const uint8_t kind = mPendingEvent;
        mPendingEvent = 0;
        Send(kind);
    }
    const float dt = mbUseCpuTime ? realMs : gameMs;
    if (mSyncDuration != -1.0f) {
        mSyncElapsed += 0.001f * dt;
        if (!(mSyncElapsed < mSyncDuration)) {
            SetColor(0, 0, 0);
            mSyncDuration = -1.0f;
        }
    }
    if (dt == 0.0f || mState == kIdle || IsHidden()) return true;
    // With a rate of 0 the bars stand where they are.
    if (mState == kShowing) {
        mTransitionTime += 0.001f * dt;
        if (mRate != 0.0f) mCurrentSize = mRate * mTransitionTime;
        if (mCurrentSize > mTargetSize) {
            mCurrentSize = mTargetSize;
            mState = kIdle;
            mPendingEvent = CLetterboxEvent::kFullyShown;
        }
    } else {
        mTransitionTime -= 0.001f * dt;
        if (mRate != 0.0f) mCurrentSize = mRate * mTransitionTime;
        if (mCurrentSize < 0.0f) {
            mCurrentSize = 0.0f;
            mState = kIdle;
            mPendingEvent = CLetterboxEvent::kFullyHidden;
        }
        if (mCurrentSize > mTargetSize) mCurrentSize = mTargetSize;
    }
    UpdateGeometry();
    return true;
}

int32_t CLetterbox::RegisterDispatchMethods()
{
    for (const SLetterboxMethod& method : kLetterboxMethods) RegisterMethod(method.name, method.handler);
    return CActiveObject::RegisterDispatchMethods();
}

int32_t CLetterbox::UnregisterDispatchMethods()
{
    for (const SLetterboxMethod& method : kLetterboxMethods) UnregisterMethod(method.name);
    return CActiveObject::UnregisterDispatchMethods();
}

uint8_t CLetterbox::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (name == "rate") {
        value.SetFloat(mRate);
    } else if (name == "size") {
        const float height = ViewportHeight();
        value.SetFloat(height > 0.0f ? mTargetSize * kReferenceLines / height : 0.0f);
    } else if (name == "depth") {
        value.SetFloat(mDepth);
    } else if (name == "fullscreen") {
        value.SetBool(mbFullscreen);
    } else if (name == "usecputime") {
        value.SetBool(mbUseCpuTime);
    } else {
        return CActiveObject::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CLetterbox::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (name == "rate") {
        const float rate = value.AsFloat();
        if (!IsUsableLength(rate)) return kPropertyRefused;
        mRate = rate;
        // The bars keep their present size at the new speed.
        if (mRate != 0.0f) mTransitionTime = mCurrentSize / mRate;
    } else if (name == "size") {
        const float size = value.AsFloat();
        if (!IsUsableLength(size)) return kPropertyRefused;
        SetSize(size);
    } else if (name == "depth") {
        SetDepth(value.AsFloat());
    } else if (name == "fullscreen") {
        const bool fullscreen = value.AsBool();
        if (fullscreen != mbFullscreen) {
            mbFullscreen = fullscreen;
            AttachToOverlay();
            UpdateGeometry();
        }
    } else if (name == "usecputime") {
        mbUseCpuTime = value.AsBool();
    } else {
        return CActiveObject::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CLetterbox::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* name : {"rate", "size", "depth", "fullscreen"}) GetBuiltinProperty(name, properties[name]);
    CActiveObject::GetBuiltinProperties(properties);
}
