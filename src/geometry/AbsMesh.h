#pragma once
// A mesh: an ordered list of sub-meshes, the radius (largest vertex distance
// from the mesh origin), a bounding box computed on demand, flags and the
// per-instance opacity. Sub-meshes may be shared with other meshes; the mesh
// holds one share of each, and GetWritableSubMesh copies a shared one before
// a caller writes to it, so instances never write into each other.
#include <cstdint>
#include <vector>

#include "geometry/math/AbsBox.h"
#include "geometry/math/BBox.h"
#include "geometry/SubMesh.h"
#include "geometry/math/Triangle.h"

struct CBallisticArc;
class CAbsMesh;

enum : uint8_t { kMeshPlanar = 0x02 };

// Where a vertical probe found the surface, kept by a caller that probes the
// same mesh again close by (a terrain hint). Seen from above, the inner part
// of the triangle (farther than margin from its sides) is covered by no
// other triangle of the mesh, so there the triangle alone is the probe's
// answer. The cell holds for the mesh's collision data of that revision.
struct SHeightProbeCell {
    const CAbsMesh* pMesh = nullptr;  // none: empty
    uint32_t revision = 0;
    uint32_t subMesh = 0;
    CTriangle triangle;
    float sides[3][3] = {};  // per side seen from above: inward unit normal (x, y), offset
    float margin = 0.0f;
    uint8_t alone = 0;       // the inner part may answer

    void Clear() { pMesh = nullptr; }
};

class CAbsMesh {
public:
    CAbsMesh() = default;
    CAbsMesh(const CAbsMesh&) = delete;
    CAbsMesh& operator=(const CAbsMesh&) = delete;
    virtual ~CAbsMesh();

    uint32_t GetNumSubMeshes() const { return static_cast<uint32_t>(mSubMeshes.size()); }
    // The sub-mesh for reading (possibly shared); none when out of range.
    CAbsSubMesh* GetSubMesh(uint32_t i) const;
    // The sub-mesh for writing: a shared one is replaced by a private copy
    // first. None when out of range.
    CAbsSubMesh* GetWritableSubMesh(uint32_t i);
    // Appends a new empty sub-mesh with the material (one reference taken).
    CAbsSubMesh* AddSubMesh(CMaterial* material = nullptr);
    // Appends source itself as a shared sub-mesh (instancing).
    CAbsSubMesh* AddSubMeshFrom(CAbsSubMesh* source);
    // Drops every sub-mesh share.
    void RemoveAllSubMeshes();

    // Reset on every sub-mesh (made private first), radius 0, box invalid.
    void ResetSubMeshes();

    float GetRadius() const { return mRadius; }
    void SetRadius(float r) { mRadius = r; }
    // Raises the radius to r when larger (AddVertex uses it).
    void RaiseRadius(float r) {
        if (r > mRadius) mRadius = r;
        mBoxValid = 0;
    }

    // The box over the active vertices, computed when not valid.
    const CAbsBox& GetBoundingBox();
    void SetBoundingBox(const CVector3& lo, const CVector3& hi);
    void SetBoxValid(bool on) { mBoxValid = on ? 1 : 0; }
    bool IsBoxValid() const { return mBoxValid != 0; }

    // Sum of the sub-meshes' active primitive counts.
    uint32_t GetFaceCount() const;

    // The instance's opacity 0..255, applied at draw time; flag 1 also writes
    // it into the alpha byte of every vertex colour.
    void SetAlpha(uint8_t alpha, uint8_t flag = 0) {
        mAlpha = alpha;
        if (flag == 1) WriteVertexAlpha(alpha);
    }
    uint8_t GetAlpha() const { return mAlpha; }
    // Replaces every shared sub-mesh with vertex colours by a private copy
    // now, as the first fade (SetAlpha with flag 1) would: for an instance
    // made ahead, whose fades in play then write without copying. The
    // copies hold the same data, so nothing drawn changes. The number made.
    uint32_t OwnFadingSubMeshes();

    // One colour on every vertex of every sub-mesh (colours enabled); with
    // keepAlpha every vertex keeps its alpha. Marks the sub-meshes translucent
    // when the resulting alpha is below 255.
    void SetVertexColor(uint32_t colour, bool keepAlpha = false);

    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }

    // --- Collision (local frame) ---
    // Builds every sub-mesh's collision triangles and box tree, then the
    // mesh's box tree over all of them; triangles with an index beyond the
    // vertices or a coordinate that is not finite are left out. Nothing
    // when already prepared; adding, removing or resetting sub-meshes asks
    // for a new preparation.
    // The queries below prepare first.
    void Prepare();
    bool IsPrepared() const { return mPrepared != 0; }
    // None before Prepare or without collision triangles.
    const CBBox* GetBoxTree() const { return mBoxTree.GetRoot(); }
    uint32_t GetBoxTreeNodeCount() const { return mBoxTree.GetNumNodes(); }
    void SetBoxTreeLevel(uint16_t level) { mBoxTreeLevel = level; }
    uint16_t GetBoxTreeLevel() const { return mBoxTreeLevel; }
    // The highest surface on the vertical line at (x, y): its height, the
    // triangle's normal and the sub-mesh it belongs to. With a cell, a hit
    // also leaves its triangle there for GetHeightInCell.
    bool GetHeightAt(float x, float y, float& height, CVector3& normal, uint32_t& subMeshIndex,
                     SHeightProbeCell* cell = nullptr);
    // GetHeightAt's answer taken from the cell alone, without a search: the
    // cell is this mesh's, its data unchanged since, and (x, y) lies in the
    // cell's inner part. False when any of that fails (then probe).
    bool GetHeightInCell(const SHeightProbeCell& cell, float x, float y, float& height, CVector3& normal,
                         uint32_t& subMeshIndex);
    // A hit of the segment nearer than distance lowers distance to |hit -
    // from| and gives the triangle's unit normal. With nearest every
    // sub-mesh is searched for the nearest hit; otherwise the first hit that
    // lowers the distance ends the search.
    bool IntersectSegment(const CVector3& from, const CVector3& to, float& distance, CVector3& normal,
                          bool nearest);
    // The arc meets the mesh before time (which it lowers to the time of
    // the hit); normal is the triangle's.
    bool IntersectSphere(const CBallisticArc& arc, float& time, CVector3& normal);

protected:
    // Copies radius, box, flags and shares every sub-mesh of source.
    void ShareFrom(const CAbsMesh& source);

private:
    CAbsSubMesh* Adopt(CAbsSubMesh* subMesh);
    static void ReleaseShare(CAbsSubMesh* subMesh);
    // Fills the cell with the probe's triangle (index in its sub-mesh).
    void FillCell(SHeightProbeCell& cell, uint32_t subMesh, uint32_t index, const CTriangle& tri);
    // The vertex-colour part of SetAlpha with flag 1; the other forms only
    // store the opacity, as a fade does every frame.
    void WriteVertexAlpha(uint8_t alpha);

    std::vector<CAbsSubMesh*> mSubMeshes;
    float mRadius = 0.0f;
    CAbsBox mBox;
    uint8_t mBoxValid = 0;
    uint8_t mFlags = 0;
    uint8_t mAlpha = 255;
    uint8_t mPrepared = 0;
    uint16_t mBoxTreeLevel = 0;
    // Taken from a process-wide count at every preparation and change of
    // the sub-mesh list, so no two states of any meshes share a value.
    uint32_t mRevision = 0;
    CBoxTree mBoxTree;
};
