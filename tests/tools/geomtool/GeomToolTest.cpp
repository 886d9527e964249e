// geomtool as a user runs it: what it writes its own check takes, wrong
// arguments are named with what they take, and check speaks only of what
// is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/Model.h"
#include "geometry/SubMesh.h"
#include "geomtool/GeomTool.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

struct SGeomRun {
    int code = -1;
    std::string out, err;
};

// err holds what the tool wrote to its error stream and what reached the
// process's own (the engine's log).
SGeomRun Geom(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    SGeomRun run;
    testing::internal::CaptureStderr();
    run.code = RunGeomTool(args, out, err);
    run.out = out.str();
    run.err = err.str() + testing::internal::GetCapturedStderr();
    return run;
}

// A cube whose first material group has no faces: "usemtl" names a group
// and the next "usemtl" starts another before any face.
const char* const kObjWithEmptyGroup =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "usemtl unused\n"
    "usemtl used\n"
    "f 1 2 3 4\n";

struct SArgCase {
    std::vector<std::string> args;
    const char* errHas;
};

std::ostream& operator<<(std::ostream& os, const SArgCase& c)
{
    for (const std::string& arg : c.args) os << arg << ' ';
    return os;
}

}  // namespace

TEST(GeomTool, AnEmptyMaterialGroupGivesNoSubMeshAndTheOutputPassesTheCheck)
{
    TempDir dir{"zov-geomtool"};
    dir.WriteFile("in.obj", std::string(kObjWithEmptyGroup));
    for (const char* command : {"obj2pmdl", "obj2mdl"}) {
        const std::string output = (dir / (std::string("out.") + (command == std::string("obj2pmdl") ? "pmdl" : "mdl"))).string();
        const SGeomRun made = Geom({command, (dir / "in.obj").string(), output});
        EXPECT_EQ(made.code, 0) << command << "\n" << made.err;
        const SGeomRun checked = Geom({"check", output});
        EXPECT_EQ(checked.code, 0) << command << "\n" << checked.err;
        EXPECT_EQ(checked.err, "") << command;
    }
    // One material: the .mdl's material takes the model's name.
    const SGeomRun mesh = Geom({"check", (dir / "out.msh").string()});
    EXPECT_EQ(mesh.code, 0) << mesh.err;
    EXPECT_NE(mesh.out.find("mesh: 1 sub-meshes"), std::string::npos) << mesh.out;
    EXPECT_TRUE(dir.Exists("out.mtl"));
    EXPECT_FALSE(dir.Exists("out_0.mtl"));
}

TEST(GeomTool, AWrittenFileThatItsOwnCheckRefusesIsAFailure)
{
    // The writer's one escape is the quote: a texture name ending in a
    // backslash escapes the closing quote, and the file does not read back.
    TempDir dir{"zov-geomtool"};
    const std::string output = (dir / "box.pmdl").string();
    const SGeomRun run = Geom({"prim", "box", output, "--texture", "odd\\"});
    EXPECT_EQ(run.code, 70) << run.err;
    EXPECT_NE(run.err.find(output + ": written, but refused when read back"), std::string::npos) << run.err;

    const SGeomRun sound = Geom({"prim", "box", output, "--texture", "box.tga"});
    EXPECT_EQ(sound.code, 0) << sound.err;
    EXPECT_EQ(sound.err, "");
}

TEST(GeomTool, AWrongArgumentIsNamedWithWhatItTakesAndNothingIsWritten)
{
    TempDir dir{"zov-geomtool"};
    dir.WriteFile("in.obj", std::string(kObjWithEmptyGroup));
    const std::string obj = (dir / "in.obj").string();
    const std::string out = (dir / "a.pmdl").string();
    const std::vector<std::string> before = ListTree(dir.Path());
    const SArgCase cases[] = {
        {{"prim", "box", out, "--scale", "2"}, "geomtool: --scale does not apply to prim\n"},
        {{"obj2pmdl", obj, out, "--color", "1,2,3,4"}, "geomtool: --color does not apply to obj2pmdl\n"},
        {{"check", out, "--collide"}, "geomtool: --collide does not apply to check\n"},
        {{"tex", obj, out, "--texture", "x.tga"}, "geomtool: --texture does not apply to tex\n"},
        {{"frob"}, "geomtool: unknown command frob (obj2pmdl, obj2mdl, prim, tex or check)\n"},
        {{"--bogus"}, "geomtool: unknown option --bogus\n"},
        {{"prim", "box", out, "1", "2", "3", "4"}, "geomtool: prim box takes at most 3 sizes, not 4\n"},
        {{"prim", "sphere", out, "1", "2"}, "geomtool: prim sphere takes at most 1 size, not 2\n"},
        {{"prim", "box", out, "abc"}, "geomtool: a size takes a number from 0.000001 to 1000000, not \"abc\"\n"},
        {{"prim", "box", out, "1e9"}, "geomtool: a size takes a number from 0.000001 to 1000000, not \"1e9\"\n"},
        {{"prim", "box", out, "-1"}, "geomtool: a size takes a number from 0.000001 to 1000000, not \"-1\"\n"},
        {{"prim", "cone", out}, "geomtool: unknown primitive cone (box, sphere, quad, plane or fighter)\n"},
        {{"prim", "box"}, "geomtool: prim takes a kind (box, sphere, quad, plane or fighter), an output .pmdl file"},
        {{"obj2pmdl", obj, out, "--scale", "0"}, "geomtool: --scale takes a number from 0.000001 to 1000000, not \"0\"\n"},
        {{"obj2pmdl", obj, out, "--scale", "nan"}, "geomtool: --scale takes a number from 0.000001 to 1000000, not \"nan\"\n"},
        {{"prim", "box", out, "--color", "1,2,3"}, "geomtool: --color takes r,g,b,a, four whole numbers from 0 to 255, not \"1,2,3\"\n"},
        {{"prim", "box", out, "--color", "1,2,3,256"}, "geomtool: --color takes r,g,b,a, four whole numbers from 0 to 255, not \"1,2,3,256\"\n"},
        {{"prim", "box", out, "--texture"}, "geomtool: --texture needs a value\n"},
        {{"prim", "box", out, "--accent", "1,2,3,255"}, "geomtool: --accent applies to prim fighter only\n"},
        {{"prim", "fighter", out, "--accent", "1,2,3"}, "geomtool: --accent takes r,g,b,a, four whole numbers"},
        {{"obj2pmdl", obj, out, "--offset", "0,1,0"}, "geomtool: --offset does not apply to obj2pmdl\n"},
        {{"obj2mdl", obj, out, "--offset", "0,1,0"}, "geomtool: --offset does not apply to obj2mdl\n"},
        {{"tex", obj, out, "--offset", "0,1,0"}, "geomtool: --offset does not apply to tex\n"},
        {{"check", out, "--offset", "0,1,0"}, "geomtool: --offset does not apply to check\n"},
        {{"prim", "box", out, "--offset", "0,1"}, "geomtool: --offset takes x,y,z, three numbers from -1000000 to 1000000, not \"0,1\"\n"},
        {{"prim", "box", out, "--offset", "0,1,2,3"}, "geomtool: --offset takes x,y,z, three numbers from -1000000 to 1000000, not \"0,1,2,3\"\n"},
        {{"prim", "box", out, "--offset", "0,nan,0"}, "geomtool: --offset takes x,y,z, three numbers from -1000000 to 1000000, not \"0,nan,0\"\n"},
        {{"prim", "box", out, "--offset", "0,2e6,0"}, "geomtool: --offset takes x,y,z, three numbers from -1000000 to 1000000, not \"0,2e6,0\"\n"},
        {{"prim", "box", out, "--offset"}, "geomtool: --offset needs a value\n"},
        {{"prim", "box", out, "--node", "muzzle,CEmitter"}, "geomtool: --node takes NAME,CLASS,x,y,z"},
        {{"prim", "box", out, "--node", ",CEmitter,0,0,0"}, "geomtool: --node takes NAME,CLASS,x,y,z"},
        {{"prim", "box", out, "--node", "muzzle,\"C E\",0,0,0"}, "geomtool: --node takes NAME,CLASS,x,y,z"},
        {{"prim", "box", out, "--node", "muzzle,CEmitter,0,nan,0"}, "geomtool: --node takes x,y,z"},
        {{"obj2pmdl", obj, out, "--node", "muzzle,CEmitter,0,0,0"}, "geomtool: --node does not apply to obj2pmdl\n"},
        {{"obj2pmdl", obj}, "geomtool: obj2pmdl takes an input OBJ file and an output .pmdl file\n"},
        {{"check"}, "geomtool: check takes one file\n"},
        {{"check", out, out}, "geomtool: check takes one file\n"},
    };
    for (const SArgCase& c : cases) {
        const SGeomRun run = Geom(c.args);
        EXPECT_EQ(run.code, 64) << c;
        EXPECT_EQ(run.err.rfind(c.errHas, 0), 0u) << c << "\n" << run.err;
        EXPECT_NE(run.err.find("usage: geomtool"), std::string::npos) << c;
        EXPECT_EQ(ListTree(dir.Path()), before) << c;
    }
}

TEST(GeomTool, AnOffsetPrimitiveLiesAwayFromTheModelsOrigin)
{
    // A bar 20 long along Y: centred its mesh reaches 10 from the origin,
    // from the origin forward 20.
    TempDir dir{"zov-geomtool"};
    struct Case {
        const char* offset;
        const char* radius;
    };
    const Case cases[] = {{"0,0,0", "radius 10"}, {"0,10,0", "radius 20"}, {"0,-10,0", "radius 20"}};
    for (const Case& c : cases) {
        const std::string out = (dir / "bar.pmdl").string();
        const SGeomRun made = Geom({"prim", "box", out, "0.05", "20", "0.05", "--offset", c.offset});
        ASSERT_EQ(made.code, 0) << c.offset << "\n" << made.err;
        const SGeomRun checked = Geom({"check", out});
        EXPECT_EQ(checked.code, 0) << c.offset;
        EXPECT_NE(checked.out.find(c.radius), std::string::npos) << c.offset << "\n" << checked.out;
    }
}

// The fighter: its drawn faces turn outwards (their winding agrees with
// their normals, so culling keeps them), its nose leads in the accent
// colour, and its box draws nothing but keeps the hit volume, the bounds
// and the bounding sphere a box of the same size has: no part of the drawn
// fighter leaves the box.
TEST(GeomTool, TheFighterShowsItsNoseAndKeepsTheBoxAsItsHitVolume)
{
    const uint32_t body = 0xFF102030u, accent = 0xFF40D0F0u;
    CModel* fighter = MakePrimitiveModel("fighter", "f", {4, 5, 3}, body, "", CVector3(), accent);
    CModel* box = MakePrimitiveModel("box", "b", {4, 5, 3}, 0xFFFFFFFFu, "", CVector3());
    ASSERT_TRUE(fighter && box);
    auto meshOf = [](CModel* model) {
        auto* level = static_cast<CModelNode*>(model->GetRoot()->GetChildren()->front())->GetLODs().front().node;
        return level->GetMesh();
    };
    CAbsMesh* mesh = meshOf(fighter);
    ASSERT_EQ(mesh->GetNumSubMeshes(), 2u);
    EXPECT_FLOAT_EQ(mesh->GetRadius(), meshOf(box)->GetRadius());
    const CAbsBox& boxBounds = meshOf(box)->GetBoundingBox();
    for (const CVector3& corner : {mesh->GetBoundingBox().GetMin(), mesh->GetBoundingBox().GetMax()}) {
        const CVector3 want = corner.x < 0 ? boxBounds.GetMin() : boxBounds.GetMax();
        EXPECT_FLOAT_EQ(corner.x, want.x);
        EXPECT_FLOAT_EQ(corner.y, want.y);
        EXPECT_FLOAT_EQ(corner.z, want.z);
    }

    CAbsSubMesh* drawn = mesh->GetSubMesh(0);
    float noseY = -1e9f, bodyFront = -1e9f;
    for (uint32_t v = 0; v < drawn->GetNumActiveVertices(); ++v) {
        const float* p = drawn->GetPositions(v);
        EXPECT_LE(std::fabs(p[0]), 2.0f);
        EXPECT_LE(std::fabs(p[1]), 2.5f);
        EXPECT_LE(std::fabs(p[2]), 1.5f);
        const float y = p[1];
        const uint32_t colour = drawn->GetVertexColor(v);
        ASSERT_TRUE(colour == body || colour == accent) << std::hex << colour;
        (colour == accent ? noseY : bodyFront) = std::max(colour == accent ? noseY : bodyFront, y);
    }
    EXPECT_GT(noseY, bodyFront + 1.0f);
    const uint16_t* index = drawn->GetIndices();
    for (uint32_t t = 0; t < drawn->GetNumActivePrimitives(); ++t, index += 3) {
        const CVector3 a = CVector3::FromArray(drawn->GetPositions(index[0]));
        const CVector3 b = CVector3::FromArray(drawn->GetPositions(index[1]));
        const CVector3 c = CVector3::FromArray(drawn->GetPositions(index[2]));
        const CVector3 n = CVector3::FromArray(drawn->GetNormal(index[0]));
        EXPECT_GT(CVector3::Dot(CVector3::Cross(b - a, c - a), n), 0.0f) << "triangle " << t;
    }

    CAbsSubMesh* hit = mesh->GetSubMesh(1);
    EXPECT_TRUE(hit->HasVertexAlpha());
    EXPECT_EQ(hit->GetNumActivePrimitives(), meshOf(box)->GetSubMesh(0)->GetNumActivePrimitives());
    for (uint32_t v = 0; v < hit->GetNumActiveVertices(); ++v) EXPECT_EQ(hit->GetVertexColor(v) >> 24, 0u);
    delete fighter;
    delete box;

    // Moved by an offset, every part moves with it.
    CModel* moved = MakePrimitiveModel("fighter", "m", {4, 5, 3}, body, "", CVector3(0, 10, 0), accent);
    ASSERT_TRUE(moved);
    CAbsSubMesh* movedBody = meshOf(moved)->GetSubMesh(0);
    for (uint32_t v = 0; v < movedBody->GetNumActiveVertices(); ++v) {
        EXPECT_GE(movedBody->GetPositions(v)[1], 7.5f) << v;
        EXPECT_LE(movedBody->GetPositions(v)[1], 12.5f) << v;
    }
    delete moved;
}

TEST(GeomTool, ANamedNodeStandsForAnObjectOfItsClassWhereItWasPlaced)
{
    TempDir dir{"zov-geomtool"};
    const std::string out = (dir / "fighter.pmdl").string();
    const SGeomRun made =
        Geom({"prim", "box", out, "1", "--node", "muzzle,CEmitter,0,1.5,0", "--node", "tail,CEmitter,0,-1,0.25"});
    ASSERT_EQ(made.code, 0) << made.err;
    std::ifstream file(out);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"muzzle\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"tail\""), std::string::npos) << text;
    EXPECT_NE(text.find("position 0 1.5 0"), std::string::npos) << text;
    EXPECT_NE(text.find("position 0 -1 0.25"), std::string::npos) << text;
    const SGeomRun checked = Geom({"check", out});
    EXPECT_EQ(checked.code, 0) << checked.err;
    size_t objects = 0;
    for (size_t at = checked.out.find(" object CEmitter"); at != std::string::npos;
         at = checked.out.find(" object CEmitter", at + 1))
        ++objects;
    EXPECT_EQ(objects, 2u) << checked.out;
}

TEST(GeomTool, CheckReadsTheFilesAModelNamesBesideItAndSaysNothingOfOthers)
{
    TempDir dir{"zov-geomtool"};
    dir.WriteFile("in.obj", std::string("mtllib in.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl skin\nf 1 2 3\n"));
    dir.WriteFile("in.mtl", std::string("newmtl skin\nmap_Kd skin.tga\n"));
    const std::string model = (dir / "ship.mdl").string();
    ASSERT_EQ(Geom({"obj2mdl", (dir / "in.obj").string(), model}).code, 0);

    // ship.mdl names ship.msh, which names ship.mtl, which names skin.tga
    // (not beside it: a pack or the defaults give it when the game runs).
    const SGeomRun sound = Geom({"check", model});
    EXPECT_EQ(sound.code, 0) << sound.err;
    EXPECT_EQ(sound.err, "");
    EXPECT_NE(sound.out.find((dir / "ship.msh").string() + ":"), std::string::npos) << sound.out;
    EXPECT_NE(sound.out.find((dir / "ship.mtl").string() + ": material"), std::string::npos) << sound.out;

    // A damaged file beside it, named by the model, fails the model's check.
    dir.WriteFile("ship.mtl", std::string("Mesh { }"));
    const SGeomRun damaged = Geom({"check", model});
    EXPECT_EQ(damaged.code, 65);
    EXPECT_NE(damaged.err.find((dir / "ship.mtl").string() + " is named by " + (dir / "ship.msh").string()),
              std::string::npos)
        << damaged.err;
}
