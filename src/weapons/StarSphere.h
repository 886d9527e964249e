#pragma once
// The background star field: point sprites scattered uniformly over a
// spherical shell round the object, hung in the environment scene graph so
// that it stays at infinity. Every change of a property rebuilds the field;
// a whole property-set copy rebuilds it once, at its end.
#include <cstdint>
#include <string>

#include "geometry/SubMesh.h"
#include "god/Actor.h"

class CAnimatedMesh;
class CMeshNode;

class CStarSphere : public CActor {
public:
    static constexpr uint32_t kClassID = 16089;
    // One property value must not ask for an allocation that ends the
    // program: more stars are held at this many, with a warning.
    static constexpr uint32_t kMaxStars = 65535;

    CStarSphere();
    ~CStarSphere() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // A model node holding one mesh node, under the environment graph's
    // root; then the stars. 0; 1 when the node classes cannot be made.
    int32_t LoadDefaultModel() override;
    // Forgets the mesh and mesh node, then releases the node.
    void Cleanup() override;

    // Scatters the stars afresh from "Random" (none without it); while
    // rebuilds are suspended only notes that one is due.
    void RebuildStars();
    virtual void SuspendRebuild();
    // Rebuilds once when a rebuild came due meanwhile.
    virtual void ResumeRebuild();
    void OnCopyProperties(const CPropertySet& source, uint8_t copyAll) override;
    void OnPropertiesCopied() override;

    // "numstars", "radius", "thickness", "width", "height", "color"; each
    // write rebuilds the stars. Other names go to the actor.
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    CAnimatedMesh* GetMesh() const { return mpMesh; }
    const CPointSprite& GetSprite() const { return mSprite; }
    uint32_t GetNumStars() const { return mulNumStars; }

private:
    uint32_t mulNumStars = 1;
    float mfRadius = 100.0f;
    float mfThickness = 0.0f;
    // Width, height, the fixed factor and the colour, as the renderer reads
    // them for the star sub-mesh.
    CPointSprite mSprite;
    bool mbRebuildSuspended = false;
    bool mbRebuildPending = false;
    CAnimatedMesh* mpMesh = nullptr;
    CMeshNode* mpMeshNode = nullptr;

    static CStaticNameSet msBuiltinNames;
};
