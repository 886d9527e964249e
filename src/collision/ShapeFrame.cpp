#include "collision/ShapeFrame.h"

#include "engine3d/SGNode.h"

CShapeFrame::CShapeFrame(CSGNode* node)
{
    if (!node) return;
    mPosition = CVector3::FromArray(GetNodeWorldPosition(node));
    mRotation = *GetNodeWorldOrientation(node);
}
