#pragma once
// The readers of the text forms of models, meshes and materials: one VRML
// 2.0 node per file ("Model", "Mesh", "Material"), read with the VRML
// reader. Every file is checked whole before anything is built: list
// lengths and their agreement per vertex, indices below the vertex count,
// at most 65,536 vertices per sub-mesh, known node keywords, required
// fields, and object classes that derive from CSGGameObject. A refused file
// logs "<file>: <reason>" at level 6 and answers 1 with the resource left
// empty. Named dependencies (meshes, materials, textures) come from
// "ResMgr"; one that cannot be had is logged at level 5 and stays a name,
// which LoadDependencies tries again.
#include <cstdint>
#include <string>

class CAnimationRes;
class CMaterial;
class CMesh;
class CModel;
class CPackage;
class CStorage;
class CVrmlNode;

namespace GeometryReader {

int32_t ReadMaterialFile(CStorage& item, CMaterial& material, CPackage* package);
int32_t ReadMeshFile(CStorage& item, CMesh& mesh, CPackage* package);
int32_t ReadModelFile(CStorage& item, CModel& model, CPackage* package);
// Clips and tracks: times ascending and finite, 3 numbers per position key
// and 4 per rotation key, a clip's end not before its start.
int32_t ReadAnimationFile(CStorage& item, CAnimationRes& animation);

// The checks alone, on one parsed node of each kind: empty when sound, else
// the reason.
std::string CheckMaterial(const CVrmlNode& node);
std::string CheckMesh(const CVrmlNode& node);
std::string CheckModel(const CVrmlNode& node);
std::string CheckAnimation(const CVrmlNode& node);

} // namespace GeometryReader
