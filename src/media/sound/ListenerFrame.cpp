#include "media/sound/ListenerFrame.h"

#include "engine3d/SGNode.h"
#include "god/Camera.h"

bool GetListenerFrame(CCamera* camera, SListenerFrame& frame)
{
    CSGNode* node = camera ? camera->GetNode() : nullptr;
    if (!node) return false;
    const float* position = GetNodeWorldPosition(node);
    const CMatrix3& orientation = *GetNodeWorldOrientation(node);
    for (int i = 0; i < 3; ++i) frame.position[i] = position[i];
    // The scene graph keeps right, forward and up (the world's up is +Z).
    const int rows[3] = {0, 2, 1};
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < 4; ++i) frame.axes[axis][i] = orientation.m[rows[axis]][i];
    return true;
}
