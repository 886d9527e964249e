#include "collision/ProceduralMesh.h"

#include "core/ClassManager.h"
#include "geometry/AnimatedMesh.h"
#include "geometry/Material.h"
#include "storage/ResourceManager.h"

namespace {
const char kColor[] = "color";
const char kTransparency[] = "transparency";
constexpr uint32_t kColourBits = 0x00FFFFFFu;
constexpr uint32_t kTransparencyBits = 0xFF000000u;

// A byte, read as the actor reads its own "transparency": numbers above
// 255 count as 255 rather than wrapping round to near clear.
uint32_t TransparencyByte(const CValue& value)
{
    const uint32_t number = value.AsULong();
    return number > 255 ? 255 : number;
}
}  // namespace

CAbsSubMesh* BeginProceduralMesh(CAnimatedMesh& mesh, bool twoSided, bool unlit)
{
    return BeginProceduralMesh(mesh, (twoSided ? kMaterialTwoSided : 0u) | (unlit ? kMaterialUnlit : 0u));
}

CAbsSubMesh* BeginProceduralMesh(CAnimatedMesh& mesh, uint32_t materialFlags)
{
    mesh.ResetSubMeshes();
    CAbsSubMesh* sub = mesh.GetWritableSubMesh(0);
    if (!sub) sub = mesh.AddSubMesh();
    if (sub->GetMaterial()) return sub;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    CResource* made = nullptr;
    if (!manager || manager->CreateResource(CMaterial::kResType, made, nullptr) != 0) return sub;
    auto* material = dynamic_cast<CMaterial*>(made);
    if (!material) return sub;
    sub->SetMaterial(material);
    constexpr uint32_t kDrawingBits =
        kMaterialUnlit | kMaterialTwoSided | kMaterialAdditive | kMaterialAlphaBlended | kMaterialFogged;
    material->SetFlags((material->GetFlags() & ~kDrawingBits) | (materialFlags & kDrawingBits));
    material->UpdateRenderSetup();
    return sub;
}

void CProceduralColour::Apply(CAnimatedMesh& mesh) const { mesh.SetVertexColor(mWord); }

void CProceduralColour::SetWord(uint32_t word, CAnimatedMesh* mesh)
{
    mWord = word;
    if (mesh) Apply(*mesh);
}

bool CProceduralColour::GetProperty(const std::string& name, CValue& value) const
{
    if (name == kColor) value.SetULong((mWord & kColourBits) | kTransparencyBits);
    else if (name == kTransparency) value.SetULong(mWord >> 24);
    else return false;
    return true;
}

bool CProceduralColour::SetProperty(const std::string& name, const CValue& value, CAnimatedMesh* mesh)
{
    uint32_t word = mWord;
    if (name == kColor) word = (word & kTransparencyBits) | (value.AsULong() & kColourBits);
    else if (name == kTransparency) word = (word & kColourBits) | (TransparencyByte(value) << 24);
    else return false;
    if (mesh) {
        mWord = word;
        Apply(*mesh);
    }
    return true;
}

void CProceduralColour::GetProperties(CPropertyMap& properties) const
{
    properties[kColor] = CValue((mWord & kColourBits) | kTransparencyBits);
    properties[kTransparency] = CValue(mWord >> 24);
}

void CProceduralColour::AddPropertyNames(CPropertyNameSet& names)
{
    names.insert(kColor);
    names.insert(kTransparency);
}
