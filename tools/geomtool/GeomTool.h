#pragma once
// geomtool: makes and checks the game's geometry files with the engine's own
// readers and writers.
//   geomtool obj2pmdl <in.obj> <out.pmdl> [--scale S] [--collide] [--flat]
//   geomtool obj2mdl  <in.obj> <out.mdl>  [--scale S] [--collide] [--flat]
//   geomtool prim box|sphere|quad|plane <out.pmdl> [size...] [--color r,g,b,a] [--texture NAME]
//                     [--animation NAME.ani] [--offset x,y,z]
//   geomtool tex <in.tga> <out.tex>
//   geomtool check <file>
// Answers 0, 64 for bad arguments (named, with the usage), or for a failure
// named on the error stream the sysexits.h code of what failed: 65 for an
// input that is not what it should be, 66 for one that is missing or cannot
// be read, 73 for an output that cannot be written, 70 for a file the tool
// wrote and its own check refuses. Every file written is read back with
// check's own checks before the command answers 0.
#include <iosfwd>
#include <string>
#include <vector>

class CModel;
struct CVector3;

int RunGeomTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The usage text, as RunGeomTool prints it.
const char* GeomToolUsage();

// A primitive model ("box", "sphere", "quad", "plane", "fighter"); none for
// another kind. sizes: box and fighter x y z (one value: a cube), sphere
// radius, quad and plane width and height. colour 0xAABBGGRR on every
// vertex (a fighter's body; accent its nose); a texture name adds a layer.
// The shape is centred on the offset from the model's origin.
CModel* MakePrimitiveModel(const std::string& kind, const std::string& name, const std::vector<float>& sizes,
                           uint32_t colour, const std::string& texture, const CVector3& offset,
                           uint32_t accent = 0xFFFFFFFFu);
