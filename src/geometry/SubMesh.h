#pragma once
// One drawable batch of a mesh: vertex arrays (positions, optional colours,
// normals and texture-coordinate sets), 16-bit indices and the active counts
// the renderer draws. Capacities only grow; Reset keeps the arrays. A
// sub-mesh may be shared by several meshes (instances of one model); the
// meshes count the shares and copy a shared sub-mesh before writing to it.
#include <cstdint>
#include <vector>

#include "geometry/math/BBox.h"
#include "geometry/math/Vector3.h"

class CAbsMesh;
class CMaterial;
struct CTriangle;

// One collision triangle: three vertex indices of its sub-mesh.
struct SCollisionTriangle {
    uint32_t v[3];
};
static_assert(sizeof(SCollisionTriangle) == 12, "collision triangles are 12-byte records");

// Uniform size and colour of the points of a primitive-kind-2 sub-mesh.
// factor multiplies width and height (world units).
struct CPointSprite {
    float width = 1.0f;
    float height = 1.0f;
    float factor = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

// Primitive kinds.
enum : uint8_t {
    kPrimTriangles = 0,
    kPrimLines = 1,
    kPrimPoints = 2,  // drawn with the sub-mesh's point-sprite record
    kPrimSprites = 3, // one camera-facing quad per vertex, sized by texcoord set 0
};

// Dynamic-stream flags (AddFlags): which arrays are rewritten while drawn.
enum : uint32_t {
    kSubMeshDynamicPositions = 0x01,
    kSubMeshDynamicTexCoords0 = 0x02,
    kSubMeshDynamicTexCoords1 = 0x04,
    kSubMeshDynamicColors = 0x08,
    kSubMeshDynamicSizes = 0x20,
};

class CAbsSubMesh {
public:
    static constexpr uint32_t kMaxVertices = 65536; // indices are 16-bit

    CAbsSubMesh() = default;
    CAbsSubMesh(const CAbsSubMesh&) = delete;
    CAbsSubMesh& operator=(const CAbsSubMesh&) = delete;
    // Gives the material back.
    virtual ~CAbsSubMesh();

    // A private copy of the arrays and settings (not the display list),
    // holding its own reference on the material.
    virtual CAbsSubMesh* Clone() const = 0;

    // Active counts 0 and the display list dropped; arrays are kept.
    void Reset();

    // Vertex capacity: grows every array to n entries when n exceeds it
    // (new contents undefined). False when n is above kMaxVertices.
    bool SetVertexCapacity(uint32_t n);
    uint32_t GetNumVertices() const { return mVertexCapacity; }
    void SetIndexCapacity(uint32_t nIndices);
    uint32_t GetIndexCapacity() const { return static_cast<uint32_t>(mIndices.size()); }

    uint32_t GetNumActiveVertices() const { return mActiveVertices; }
    void SetNumActiveVertices(uint32_t n) { mActiveVertices = n; }
    uint32_t GetNumActivePrimitives() const { return mActivePrimitives; }
    void SetNumActivePrimitives(uint32_t n) { mActivePrimitives = n; }

    // Appends a vertex at the active count (growing the arrays) and raises
    // the owning mesh's radius to |pos|. The new index, or -1 when full.
    int32_t AddVertex(const CVector3& pos);
    int32_t AddVertex(float x, float y, float z) { return AddVertex(CVector3(x, y, z)); }
    // Appends one primitive's indices at the active primitive count.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c);
    void AddLine(uint16_t a, uint16_t b);

    float* GetPositions(uint32_t first = 0);
    float* GetVertexPosition(uint32_t i);
    uint16_t* GetIndices(uint32_t first = 0);

    void EnableVertexColors(bool on);
    bool HasVertexColors() const { return mHasColors != 0; }
    uint32_t* GetColors(uint32_t first = 0);
    uint32_t GetVertexColor(uint32_t i) const;
    void SetVertexColor(uint32_t i, uint32_t colour);

    // Adds a texture-coordinate set sized to the capacity; answers its index.
    uint32_t AddTexCoordSet();
    uint32_t GetNumTexCoordSets() const { return static_cast<uint32_t>(mTexCoords.size()); }
    float* GetTexCoords(uint32_t set);
    void SetTexCoord(uint32_t vertex, uint32_t set, float u, float v);

    bool HasNormals() const { return mHasNormals != 0; }
    void SetHasNormals(bool on);
    float* GetNormal(uint32_t i);
    void SetNormal(uint32_t i, const CVector3& n);

    // Translucent vertices: the renderer blends the sub-mesh.
    void SetVertexAlpha(bool on) { mTranslucent = on ? 1 : 0; }
    bool HasVertexAlpha() const { return mTranslucent != 0; }

    // Adding a bit that was not set drops the captured display list.
    void AddFlags(uint32_t bits);
    uint32_t GetFlags() const { return mFlags; }
    void SetDisplayListEnabled(bool on) { mDisplayListEnabled = on ? 1 : 0; }
    bool IsDisplayListEnabled() const { return mDisplayListEnabled != 0; }
    // The renderer records the list it captured; 0 is none. A renderer
    // that deletes every list at once may no longer reach the sub-meshes
    // (some may be gone), and the GL hands their ids out again: it calls
    // ForgetAllDisplayLists, after which every id recorded before reads 0.
    void SetDisplayList(uint32_t id)
    {
        mDisplayList = id;
        mDisplayListGeneration = sDisplayListGeneration;
    }
    uint32_t GetDisplayList() const
    {
        return mDisplayListGeneration == sDisplayListGeneration ? mDisplayList : 0;
    }
    void DropDisplayList() { mDisplayList = 0; }
    static void ForgetAllDisplayLists() { ++sDisplayListGeneration; }

    void SetPrimitiveType(uint8_t kind) { mPrimitiveType = kind; }
    uint8_t GetPrimitiveType() const { return mPrimitiveType; }
    // One reference on the material is held; the previous one is given back
    // through "ResMgr". None is allowed.
    void SetMaterial(CMaterial* material);
    CMaterial* GetMaterial() const { return mpMaterial; }

    // Not owned: the record must outlive the sub-mesh's use.
    void SetPointSprite(const CPointSprite* sprite) { mpPointSprite = sprite; }
    const CPointSprite* GetPointSprite() const { return mpPointSprite; }

    // CPU arrays are never freed here, so a sub-mesh is never flushed.
    uint8_t IsFlushed() const { return mFlushed; }
    uint32_t GetNumCollisionTriangles() const { return mNumCollisionTriangles; }

    // --- Collision data (a snapshot of the geometry when prepared) ---
    // Copies the active triangles into collision records (triangles with an
    // index beyond the vertices are left out) and, for three or more, builds
    // the box tree, its leaves tagged with subMeshIndex. Nothing when
    // already prepared; Reset drops the data.
    void PrepareCollision(uint32_t subMeshIndex);
    bool IsCollisionPrepared() const { return mCollisionPrepared != 0; }
    const SCollisionTriangle* GetCollisionTriangles() const { return mCollisionTriangles.data(); }
    // None for fewer than three triangles.
    const CBBox* GetCollisionTree() const { return mCollisionTree.GetRoot(); }
    const CBoxTree& GetCollisionTreeStore() const { return mCollisionTree; }
    // Collision triangle i as a triangle record; false when degenerate.
    bool GetCollisionTriangle(uint32_t i, CTriangle& tri) const;

    // The mesh whose radius AddVertex raises (the one that made or copied it).
    CAbsMesh* GetOwnerMesh() const { return mpOwner; }
    // How many meshes hold this sub-mesh.
    uint32_t GetShareCount() const { return mShareCount; }

protected:
    // Copies arrays, counts and settings into dst (for Clone).
    void CopyInto(CAbsSubMesh& dst) const;

    uint32_t mVertexCapacity = 0;
    uint32_t mActiveVertices = 0;
    uint32_t mActivePrimitives = 0;
    uint32_t mFlags = 0;
    uint8_t mPrimitiveType = kPrimTriangles;
    uint8_t mTranslucent = 0;
    uint8_t mDisplayListEnabled = 0;
    uint32_t mDisplayList = 0;
    uint32_t mDisplayListGeneration = 0;
    uint8_t mFlushed = 0;
    const CPointSprite* mpPointSprite = nullptr;
    // Bumped by ForgetAllDisplayLists; the renderer and its lists live on
    // the main thread.
    static inline uint32_t sDisplayListGeneration = 0;
    uint32_t mNumCollisionTriangles = 0;
    uint8_t mHasColors = 0;
    uint8_t mHasNormals = 0;
    std::vector<float> mPositions;               // 3 per vertex
    std::vector<uint32_t> mColors;               // one 0xAABBGGRR word per vertex
    std::vector<float> mNormals;                 // 3 per vertex
    std::vector<std::vector<float>> mTexCoords;  // per set: u, v per vertex
    std::vector<uint16_t> mIndices;
    uint8_t mCollisionPrepared = 0;
    std::vector<SCollisionTriangle> mCollisionTriangles;
    CBoxTree mCollisionTree;

private:
    friend class CAbsMesh;
    void Grow(uint32_t n);
    CAbsMesh* mpOwner = nullptr;
    uint32_t mShareCount = 0;
    CMaterial* mpMaterial = nullptr;
};

class CSubMesh final : public CAbsSubMesh {
public:
    CAbsSubMesh* Clone() const override;
    // The names the HUD code uses for the two capacities.
    bool SetNumVertices(uint32_t n) { return SetVertexCapacity(n); }
    void ReserveTriangles(uint32_t n) { SetIndexCapacity(3 * n); }
};
