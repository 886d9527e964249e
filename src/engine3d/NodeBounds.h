#pragma once
// The box an object keeps in its own frame round the meshes of its model,
// and what its position and radius queries read from it. Destructibles,
// crafts and turrets share these.
#include "geometry/math/AbsBox.h"
#include "geometry/math/Vector3.h"

class CSGNode;

// Extends the box (in the node's frame) over every mesh below the node: each
// mesh's own box, moved by the offset of its mesh node from the node turned
// into the node's frame (the mesh box itself is not rotated). The box only
// grows, so it keeps whatever it held (at least the origin).
void ExtendBoundsOverMeshes(CSGNode* node, CAbsBox& box);

// The box's centre carried into the world by the node's transform; the
// node's own world position when the centre lies at the origin.
CVector3 BoundsCentreInWorld(CSGNode* node, const CAbsBox& box);

// The length of the box's half extents; 0 for a box of (almost) no size.
float BoundsRadius(const CAbsBox& box);
