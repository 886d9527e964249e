#include "engine3d/Viewport.h"

#include "engine3d/CameraNode.h"

CViewport::~CViewport() { SetCamera(nullptr); }

void CViewport::SetCamera(CCameraNode* camera) {
    if (camera == mpCamera) return;
    if (camera) camera->AddRef();
    CCameraNode* old = mpCamera;
    mpCamera = camera;
    if (old) old->Release();
}

void CViewport::UpdateView() {
    if (!mpCamera) {
        view.Set(CVector3(), CMatrix3(), CCameraNode::kDefaultFOV, CCameraNode::kDefaultNearZ,
                 CCameraNode::kDefaultFarZ, width, height);
        return;
    }
    view.Set(CVector3::FromArray(GetNodeWorldPosition(mpCamera)), *GetNodeWorldOrientation(mpCamera),
             mpCamera->GetFOV(), mpCamera->GetNearZ(), mpCamera->GetFarZ(), width, height);
}
