#pragma once
// The writers of the text forms that GeometryReader reads: materials,
// meshes and models. Numbers are written with nine significant digits, so
// every float reads back bit for bit. A packed model carries its meshes and
// materials inline; otherwise a mesh or material that has a resource name is
// written as that name.
#include <string>

class CAbsMesh;
class CAnimationRes;
class CMaterial;
class CModel;

namespace MaterialWriter {
std::string Write(const CMaterial& material);
} // namespace MaterialWriter

namespace MeshWriter {
// Sub-mesh materials by name when they have one and inlineMaterials is off.
std::string Write(const CAbsMesh& mesh, bool inlineMaterials);
} // namespace MeshWriter

namespace ModelWriter {
std::string Write(const CModel& model, bool packed);
} // namespace ModelWriter

namespace AnimationWriter {
std::string Write(const CAnimationRes& animation);
} // namespace AnimationWriter
