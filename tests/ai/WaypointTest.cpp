// Waypoints, waypoint planes and avoid boxes: containment, directed and
// undirected crossings, the box's flags and its place in the AI task's list.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ai/AIFixture.h"
#include "ai/AvoidBox.h"
#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "engine3d/WorldNode.h"

namespace {

class WaypointTest : public AIFixture {};

TEST_F(WaypointTest, ClassesAreRegisteredUnderTheirShapesWithBareNodes)
{
    const struct {
        const char* name;
        uint32_t classID;
        uint32_t baseID;
    } cases[] = {
        {"CWaypoint", 19015, 16027},
        {"CWaypointPlane", 19601, 16083},
        {"CAvoidBox", 16183, 16054},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactory(c.classID);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_EQ(db->GetBaseClassID(c.classID), c.baseID);
        CGOBCreateArgs args(std::string(c.name) + "1");
        auto* object = dynamic_cast<CAbsMeshObject*>(GetClassManager()->CreateObjectByName(c.name, &args));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsInDatabase());
        EXPECT_TRUE(object->IsKindOf(c.baseID));
        ASSERT_NE(object->GetNode(), nullptr);
        EXPECT_EQ(object->GetNode()->GetClassID(), CWorldNode::kClassID);
        EXPECT_EQ(object->GetMesh(), nullptr);
    }
}

TEST_F(WaypointTest, WaypointContainsItsSurfaceAndIgnoresCollisionKeys)
{
    CGOBCreateArgs args("wp");
    auto* waypoint = dynamic_cast<CWaypoint*>(GetClassManager()->CreateObjectByName("CWaypoint", &args));
    ASSERT_NE(waypoint, nullptr);
    waypoint->SetPosition(CVector3(10.0f, 0.0f, 0.0f));
    ASSERT_EQ(waypoint->SetProperty("radius", CValue(5.0f)), 0);
    EXPECT_TRUE(waypoint->ContainsPoint(CVector3(10.0f, 5.0f, 0.0f)));
    EXPECT_TRUE(waypoint->ContainsPoint(CVector3(13.0f, 4.0f, 0.0f)));
    EXPECT_FALSE(waypoint->ContainsPoint(CVector3(10.0f, 5.01f, 0.0f)));
    EXPECT_FALSE(waypoint->IsTerrainCollide());
    const uint8_t collision = waypoint->GetCollisionFlags();
    EXPECT_EQ(waypoint->SetBuiltinProperty("collision", CValue(std::string("active"))), kPropertyHandled);
    EXPECT_EQ(waypoint->SetBuiltinProperty("terraincollide", CValue(true)), kPropertyHandled);
    EXPECT_EQ(waypoint->GetCollisionFlags(), collision);
    EXPECT_FALSE(waypoint->IsTerrainCollide());
}

// A plane 100 by 100 at the origin facing +z (infinite on request).
struct CrossingCase {
    const char* name;
    CVector3 from;
    CVector3 to;
    bool infinite;
    bool positive;
    bool negative;
    bool segment;
};

void PrintTo(const CrossingCase& c, std::ostream* out) { *out << c.name; }

class WaypointPlaneCrossingTest : public WaypointTest, public testing::WithParamInterface<CrossingCase> {};

TEST_P(WaypointPlaneCrossingTest, AnswersEachCrossingTest)
{
    const CrossingCase& c = GetParam();
    CGOBCreateArgs args("plane");
    auto* plane = dynamic_cast<CWaypointPlane*>(GetClassManager()->CreateObjectByName("CWaypointPlane", &args));
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->SetProperty("infinite", CValue(c.infinite)), 0);
    EXPECT_EQ(plane->CrossedToPositiveSide(c.from, c.to), c.positive);
    EXPECT_EQ(plane->CrossedToNegativeSide(c.from, c.to), c.negative);
    EXPECT_EQ(plane->IsCrossedBySegment(c.from, c.to), c.segment);
}

const CrossingCase kCrossings[] = {
    {"FromPlaneToPositive", {0, 0, 0}, {0, 0, 1}, false, true, false, true},
    {"FromPlaneToNegative", {0, 0, 0}, {0, 0, -1}, false, false, true, true},
    {"StayingInPlane", {0, 0, 0}, {1, 0, 0}, false, false, false, false},
    {"ThroughTheMiddleUp", {0, 0, -5}, {0, 0, 5}, false, true, false, true},
    {"ThroughTheMiddleDown", {10, 10, 5}, {10, 10, -5}, false, false, true, true},
    {"OnTheEdgeIsOutside", {50, 0, -1}, {50, 0, 1}, false, false, false, false},
    {"JustInsideTheEdge", {49.9f, 0, -1}, {49.9f, 0, 1}, false, true, false, true},
    {"StartingInPlaneInside", {10, 0, 0}, {30, 0, 5}, false, true, false, true},
    {"StartingInPlaneOutside", {70, 0, 0}, {30, 0, 5}, false, false, false, false},
    {"OnlyReachingThePlane", {0, 0, -5}, {0, 0, 0}, false, false, false, false},
    {"FarOutsideFinite", {5000, -9000, -1}, {5000, -9000, 1}, false, false, false, false},
    {"FarOutsideInfinite", {5000, -9000, -1}, {5000, -9000, 1}, true, true, false, true},
    {"StartingInInfinitePlane", {700, 0, 0}, {700, 0, -5}, true, false, true, true},
};

INSTANTIATE_TEST_SUITE_P(Crossings, WaypointPlaneCrossingTest, testing::ValuesIn(kCrossings),
                         [](const testing::TestParamInfo<CrossingCase>& info) { return std::string(info.param.name); });

TEST_F(WaypointTest, TurnedPlaneMeasuresInItsOwnFrame)
{
    CGOBCreateArgs args("plane");
    auto* plane = dynamic_cast<CWaypointPlane*>(GetClassManager()->CreateObjectByName("CWaypointPlane", &args));
    ASSERT_NE(plane, nullptr);
    // Local +z along world +x, local x along world y; 20 wide, 200 high.
    CMatrix3 rotation;
    rotation.SetRow(0, CVector3(0, 1, 0));
    rotation.SetRow(1, CVector3(0, 0, 1));
    rotation.SetRow(2, CVector3(1, 0, 0));
    plane->SetRotation(rotation);
    plane->SetPosition(CVector3(100, 0, 0));
    ASSERT_EQ(plane->SetProperty("width", CValue(20.0f)), 0);
    ASSERT_EQ(plane->SetProperty("height", CValue(200.0f)), 0);
    EXPECT_TRUE(plane->CrossedToPositiveSide(CVector3(90, 5, 80), CVector3(110, 5, 80)));
    EXPECT_FALSE(plane->CrossedToPositiveSide(CVector3(90, 15, 0), CVector3(110, 15, 0)));
    EXPECT_TRUE(plane->CrossedToNegativeSide(CVector3(110, 0, 0), CVector3(90, 0, 0)));
    // Zero width: no crossing through the rectangle at all.
    ASSERT_EQ(plane->SetProperty("width", CValue(0.0f)), 0);
    EXPECT_FALSE(plane->IsCrossedBySegment(CVector3(90, 0, 0), CVector3(110, 0, 0)));
}

TEST_F(WaypointTest, AvoidBoxFlagsDefaultAndFaceKeysSetTheirBitOnly)
{
    CGOBCreateArgs args("box");
    auto* box = dynamic_cast<CAvoidBox*>(GetClassManager()->CreateObjectByName("CAvoidBox", &args));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetFaceFlags(), 0);
    EXPECT_TRUE(box->IsWaterAvoid());
    EXPECT_TRUE(box->IsAirAvoid());
    ASSERT_EQ(box->SetProperty("avoidleft", CValue(true)), 0);
    EXPECT_EQ(box->GetFaceFlags(), 0x08);
    EXPECT_TRUE(box->AvoidsLeft());
    EXPECT_TRUE(box->GetProperty("avoidleft").AsBool());
    EXPECT_FALSE(box->GetProperty("avoidright").AsBool());
    const struct {
        const char* key;
        uint8_t bit;
    } faces[] = {{"avoidtop", 0x01},  {"avoidbottom", 0x02}, {"avoidright", 0x04},
                 {"avoidfront", 0x10}, {"avoidback", 0x20}};
    for (const auto& face : faces) {
        SCOPED_TRACE(face.key);
        ASSERT_EQ(box->SetProperty(face.key, CValue(true)), 0);
        EXPECT_EQ(box->GetFaceFlags(), 0x08 | face.bit);
        ASSERT_EQ(box->SetProperty(face.key, CValue(false)), 0);
    }
    ASSERT_EQ(box->SetProperty("wateravoid", CValue(false)), 0);
    EXPECT_FALSE(box->IsWaterAvoid());
    EXPECT_TRUE(box->IsAirAvoid());
    ASSERT_EQ(box->SetProperty("maxz", CValue(40.0f)), 0);
    EXPECT_FLOAT_EQ(box->GetMax().z, 40.0f);
    CPropertyNameSet& names = box->GetBuiltinPropertyNames();
    for (const char* key : {"wateravoid", "airavoid", "avoidtop", "avoidback", "minx", "maxz"})
        EXPECT_EQ(names.count(key), 1u) << key;
}

TEST_F(WaypointTest, AvoidBoxIsListedWhileInTheDatabase)
{
    CGOBCreateArgs firstArgs("box1");
    auto* first = dynamic_cast<CAvoidBox*>(GetClassManager()->CreateObjectByName("CAvoidBox", &firstArgs));
    CGOBCreateArgs secondArgs("box2");
    auto* second = dynamic_cast<CAvoidBox*>(GetClassManager()->CreateObjectByName("CAvoidBox", &secondArgs));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(task->GetAvoidBoxes().size(), 2u);
    EXPECT_EQ(task->GetAvoidBoxes()[0], first);
    EXPECT_EQ(task->GetAvoidBoxes()[1], second);
    ASSERT_EQ(db->DestroyObjectByName("box1"), 0);
    ASSERT_EQ(task->GetAvoidBoxes().size(), 1u);
    EXPECT_EQ(task->GetAvoidBoxes()[0], second);
    // Without an AI task a box neither joins nor leaves any list.
    GetClassManager()->UnregisterObject("AITask");
    CGOBCreateArgs thirdArgs("box3");
    ASSERT_NE(GetClassManager()->CreateObjectByName("CAvoidBox", &thirdArgs), nullptr);
    EXPECT_EQ(task->GetAvoidBoxes().size(), 1u);
    GetClassManager()->RegisterObject("AITask", task.get());
    ASSERT_EQ(db->DestroyObjectByName("box2"), 0);
    EXPECT_TRUE(task->GetAvoidBoxes().empty());
}

}  // namespace
