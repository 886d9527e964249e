#pragma once
// What the engine hands the renderer for one panel: the panel's rectangle,
// its views and the items to draw, already in drawing order. Each item is
// one sub-mesh of one mesh node with the node's world transform and the
// pass that says which view and state it is drawn with:
//   1. infinite graphs before the first normal graph (the environment),
//      with the eye at (0, 0, envoffset), no depth test or writes;
//   2. the opaque items of the normal graphs in walk order;
//   3. their blended items (a material that blends, translucent vertices,
//      opacity below 255) from far to near;
//   4. the infinite graphs after the first normal graph ("_FinalSG" last);
//   5. "_BannerSG" and the panel's scene graph with the fixed panel camera
//      (depth cleared first), opaque then blended far to near;
//   6. the panel's overlay in viewport pixels, largest world z first (a z
//      that is not a finite number counts as 0), ties in walk order.
// The full-screen panel has only steps 5 (its own scene graph, no banner)
// and 6.
// The list only points at nodes and sub-meshes; it is valid for the call to
// CRenderer::DrawPanel that receives it.
#include <cstdint>
#include <vector>

#include "engine3d/CameraView.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

class CAbsSubMesh;
class CMaterial;
class CMeshNode;
struct SRenderPass;

// Draw passes: which view and projection an item is drawn with.
enum : uint8_t {
    kDrawPassInfinite = 0,    // the panel's rotation, eye (0, 0, envoffset), no depth
    kDrawPassScene = 1,       // the panel's camera view
    kDrawPassPanelCamera = 2, // the fixed panel camera
    kDrawPassOverlay = 3,     // orthographic viewport pixels, y down, no depth test
};

// Item flags.
enum : uint8_t {
    kDrawItemBlended = 0x01, // drawn with blending, sorted far to near
    kDrawItemFlat = 0x02,    // the mesh node's flat path: no lighting, fog or depth test
};

struct SDrawItem {
    CMeshNode* node = nullptr;
    CAbsSubMesh* subMesh = nullptr;
    uint32_t subMeshIndex = 0;
    // The node's world transform: a vertex v is drawn at
    // position + (v * scale) * rotation.
    CVector3 position;
    CMatrix3 rotation;
    CVector3 scale = CVector3(1, 1, 1);
    float distance = 0.0f; // from the pass's eye to the node's bound centre
    uint8_t pass = kDrawPassScene;
    uint8_t flags = 0;
    uint8_t opacity = 255; // the mesh's per-instance opacity
    // The sub-mesh's material and the one of its render passes this item
    // draws (an item is one pass of one sub-mesh); none without a material.
    const CMaterial* material = nullptr;
    const SRenderPass* renderPass = nullptr;
    // Its place in the list the walk filled, which breaks ties when the
    // list is sorted by depth (walk order among equals).
    uint32_t order = 0;
};

class CPanelDrawList {
public:
    // The fixed panel camera: eye at the origin, identity rotation, 90
    // degrees horizontally, near 0.1, far 100000.
    static constexpr float kPanelCameraFOV = 1.5707964f;
    static constexpr float kPanelCameraNear = 0.1f;
    static constexpr float kPanelCameraFar = 100000.0f;

    uint32_t panel = 0;
    int32_t x = 0, y = 0, width = 0, height = 0; // the viewport on the display
    CCameraView view;            // kDrawPassScene
    CCameraView infiniteView;    // kDrawPassInfinite
    CCameraView panelCameraView; // kDrawPassPanelCamera
    float envOffset = 0.0f;

    // Every item in drawing order.
    std::vector<SDrawItem> items;

    void Clear() { items.clear(); }
    // The number of items of a pass.
    uint32_t CountPass(uint8_t pass) const;
};
