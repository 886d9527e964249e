#pragma once
// Shared set-up of the flight-model tests: the program's classes, a
// game-object database, a resource manager ("ResMgr") with the flight-model
// information generator reading packs under a temporary host root, actors
// with a world node, a joystick event with every axis settable, and a log
// recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "input/InputEvent.h"
#include "motion/FlightModelInfo.h"
#include "storage/ResourceManager.h"
#include "support/LogRecorder.h"
#include "support/PackHostFixture.h"
#include "support/SourceTree.h"

// A joystick event as a pad (X, Y, stick index) or an AI brain's virtual
// joystick (every axis) delivers it.
struct TestStick : CJoystickEvent {
    float x = 0.0f, y = 0.0f, z = 0.0f, zRot = 0.0f;
    uint32_t stick = 0;
    float GetX() const override { return x; }
    float GetY() const override { return y; }
    uint32_t GetStickIndex() const override { return stick; }
    float GetAxis3() const override { return z; }
    float GetAxis6() const override { return zRot; }
};

inline TestStick Stick(float x, float y, float z = 0.0f, float zRot = 0.0f, uint32_t stick = 0)
{
    TestStick event;
    event.x = x;
    event.y = y;
    event.z = z;
    event.zRot = zRot;
    event.stick = stick;
    return event;
}

// A script method's argument list: one text value per text.
inline CValueList Args(const std::vector<const char*>& texts)
{
    CValueList args;
    for (const char* text : texts) args.Add(CValue(text));
    return args;
}

// A line of that level that is exactly the text.
inline bool HasLine(const CLogRecorder& log, uint8_t level, const std::string& text)
{
    for (const auto& [l, line] : log.lines)
        if (l == level && line == text) return true;
    return false;
}

// Runs the script method with the texts as arguments and expects its
// answer and exactly the one log line.
inline void ExpectMethodSays(CImplementsDispatchMethods& object, const char* method,
                             const std::vector<const char*>& texts, int32_t answer, uint8_t level,
                             const std::string& line)
{
    CLogRecorder log;
    CValueList args;
    for (const char* text : texts) args.Add(CValue(text));
    EXPECT_EQ(object.InvokeMethod(method, args), answer) << method;
    ASSERT_EQ(log.lines.size(), 1u) << method;
    EXPECT_EQ(log.lines[0].first, level) << line;
    EXPECT_EQ(log.lines[0].second, line);
}

inline float Deg(float degrees) { return degrees * kDegreesToRadians; }

inline void ExpectVector(const CVector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Every float the flight models write into an actor is a number.
inline void ExpectFiniteActor(CActor& actor)
{
    const CWorldNode* node = static_cast<const CWorldNode*>(actor.GetNode());
    std::vector<float> values;
    for (const CVector3& v : {actor.GetVelocity(), actor.GetAngularVelocity()}) values.insert(values.end(), {v.x, v.y, v.z});
    for (int i = 0; i < 3; ++i) values.push_back(node->GetLocalPosition()[i]);
    for (const auto& row : node->GetLocalRotation().m) values.insert(values.end(), row, row + 3);
    for (float f : values) EXPECT_TRUE(std::isfinite(f)) << actor.GetFullName();
}

class MotionFixture : public testing::Test, public PackHostFixture {
protected:
    void SetUp() override
    {
        // Lines are read from a LogRecorder where a test checks them.
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        db = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(db);
        SetStorageMedium(kMediumHost);
        manager = std::make_unique<CResourceManager>(0);
        manager->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        GetClassManager()->RegisterObject("ResMgr", manager.get());
        ASSERT_EQ(manager->LoadGenerator(CFlightInfoGenerator::kClassID, nullptr), 0);
    }
    void TearDown() override
    {
        for (CActor* actor : actors) ExpectFiniteActor(*actor);
        CAbsGameObjectDB::DeleteGOD();
        // Resources give their boost and brake models back through "ResMgr"
        // while the manager goes.
        manager.reset();
        GetClassManager()->UnregisterObject("ResMgr");
        SetLogEcho(1);
    }

    // A pack holding the items, loaded.
    void LoadPack(const std::vector<std::pair<std::string, std::string>>& items, const std::string& file = "m.pak")
    {
        WritePack(file, items);
        std::string name;
        ASSERT_EQ(manager->LoadPackage(file, name, 0), 0);
    }

    // The named resource with one reference, or null.
    CFlightModelInfo* Info(const std::string& name)
    {
        CResource* found = nullptr;
        if (manager->GetResource(name, found, nullptr, nullptr) != 0) return nullptr;
        held.push_back(found);
        return dynamic_cast<CFlightModelInfo*>(found);
    }

    template <class T>
    T* Create(const std::string& className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        T* typed = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(typed, nullptr) << className;
        return typed;
    }

    // A registered actor with a world node at the origin, level, nose on +y.
    CActor* MakeActor(const std::string& name)
    {
        CActor* actor = Create<CActor>("CActor", name);
        actor->SetNode(new CWorldNode);
        actors.push_back(actor);
        return actor;
    }

    CGameObjectDB* db = nullptr;
    std::unique_ptr<CResourceManager> manager;
    std::vector<CResource*> held;
    std::vector<CActor*> actors;
};

// The text of a file of the sample pack.
inline std::string SamplePackFile(const std::string& name)
{
    std::ifstream in(SourceDir() / "data/packs/base" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
