#include "weapons/LittleLerper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actorctrl/LittleLerperCtrl.h"
#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "support/GameEngineFixture.h"
#include "support/LogRecorder.h"

namespace {

// A lerper driven by the lerper controller, animating the "time" of a
// second lerper (a plain built-in float to read back).
class LittleLerper : public GameEngineFixture {
protected:
    void SetUp() override
    {
        GameEngineFixture::SetUp();
        db = CAbsGameObjectDB::GetGOD();
        ctrl = Create<CLittleLerperCtrl>("CLittleLerperCtrl", "_LittleLerperCtrl");
        ASSERT_EQ(db->AddLifecycleSink(CLittleLerper::kClassID, ctrl), 0);
        target = Create<CLittleLerper>("CLittleLerper", "target");
        lerper = Create<CLittleLerper>("CLittleLerper", "lerper");
        ASSERT_EQ(lerper->SetProperty("target", CValue("target")), 0);
        ASSERT_EQ(lerper->SetProperty("property", CValue("Time")), 0);
    }
    void TearDown() override
    {
        if (ctrl) db->RemoveLifecycleSink(ctrl);
        GameEngineFixture::TearDown();
    }
    template <class T>
    T* Create(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(object, nullptr);
        return object;
    }
    void AddKeys(std::initializer_list<CLittleLerper::SKey> keys)
    {
        for (const CLittleLerper::SKey& key : keys) {
            lerper->SetProperty("time", CValue(key.time));
            lerper->SetProperty("value", CValue(key.value));
        }
    }
    int32_t Call(const char* method) { return lerper->InvokeMethod(method, CValueList()); }
    // One frame of the controller; the value the target then holds.
    float Frame(float gameMs)
    {
        ctrl->Update(16, gameMs);
        return target->GetProperty("time").AsFloat();
    }

    CAbsGameObjectDB* db = nullptr;
    CLittleLerperCtrl* ctrl = nullptr;
    CLittleLerper* target = nullptr;
    CLittleLerper* lerper = nullptr;
};

TEST_F(LittleLerper, InterpolatesBetweenKeysAndHoldsOrWrapsAfterTheLast)
{
    const struct {
        bool loop;
        std::vector<float> values;
    } cases[] = {
        {false, {2.5f, 5, 7.5f, 10, 10, 10}},
        {true, {2.5f, 5, 7.5f, 10, 10, 5}},  // 2.5 s wraps to 0.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop ? "loop" : "once");
        Call("Clear");
        AddKeys({{0, 0}, {2, 10}});
        lerper->SetProperty("loop", CValue(c.loop));
        Call("Play");
        for (float expected : c.values) EXPECT_FLOAT_EQ(Frame(500), expected);
    }
    EXPECT_FLOAT_EQ(lerper->GetTime(), 1.0f);
    EXPECT_EQ(lerper->GetKeyIndex(), 0u);
}

TEST_F(LittleLerper, FindsTheSegmentAroundTheTime)
{
    AddKeys({{0, 0}, {1, 10}, {3, 0}});
    Call("Play");
    EXPECT_FLOAT_EQ(Frame(2000), 5.0f);
    EXPECT_EQ(lerper->GetKeyIndex(), 1u);
    EXPECT_FLOAT_EQ(Frame(5000), 0.0f);
    EXPECT_EQ(lerper->GetKeyIndex(), 1u);
}

TEST_F(LittleLerper, KeysAtOneTimeCountAsPastTheSegment)
{
    AddKeys({{1, 3}, {1, 7}});
    Call("Play");
    EXPECT_FLOAT_EQ(Frame(100), 7.0f);
}

TEST_F(LittleLerper, TimeThenValueAppendKeysAndValueAloneRepeatsTheTime)
{
    lerper->SetProperty("value", CValue(4.0f));  // key time still 0
    lerper->SetProperty("time", CValue(1.0f));
    lerper->SetProperty("value", CValue(5.0f));
    lerper->SetProperty("value", CValue(6.0f));
    const auto& keys = lerper->GetKeys();
    ASSERT_EQ(keys.size(), 3u);
    const float expected[3][2] = {{0, 4}, {1, 5}, {1, 6}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(keys[i].time, expected[i][0]);
        EXPECT_FLOAT_EQ(keys[i].value, expected[i][1]);
    }
    EXPECT_FLOAT_EQ(lerper->GetProperty("time").AsFloat(), 1.0f);
    EXPECT_FLOAT_EQ(lerper->GetProperty("value").AsFloat(), 6.0f);
}

TEST_F(LittleLerper, KeysLogsEachKeyAndClearEmptiesAndStops)
{
    CLogRecorder log;
    Call("Keys");
    EXPECT_TRUE(log.lines.empty());
    AddKeys({{0, 1}, {2.5f, 10}});
    Call("Play");
    Frame(500);
    Call("Keys");
    EXPECT_TRUE(log.Has(kLogInfo, "Time: 0.00  Value: 1.00"));
    EXPECT_TRUE(log.Has(kLogInfo, "Time: 2.50  Value: 10.00"));
    Call("Clear");
    EXPECT_TRUE(lerper->GetKeys().empty());
    EXPECT_FALSE(lerper->IsPlaying());
    EXPECT_FLOAT_EQ(lerper->GetTime(), 0.0f);
}

TEST_F(LittleLerper, StopAndPlayResumeWhereItStopped)
{
    AddKeys({{0, 0}, {2, 10}});
    Call("Play");
    Frame(500);
    Call("Stop");
    EXPECT_FLOAT_EQ(Frame(500), 2.5f);
    Call("Play");
    EXPECT_FLOAT_EQ(Frame(500), 5.0f);
    Call("Reset");
    EXPECT_FALSE(lerper->IsPlaying());
    EXPECT_FLOAT_EQ(lerper->GetTime(), 0.0f);
}

TEST_F(LittleLerper, DestroyingTheTargetSilencesIt)
{
    AddKeys({{0, 0}, {2, 10}});
    Call("Play");
    Frame(500);
    ASSERT_EQ(db->DestroyObjectByName("target"), 0);
    EXPECT_EQ(lerper->GetTarget(), nullptr);
    EXPECT_EQ(lerper->GetProperty("target").ToString(), "NULL");
    ctrl->Update(16, 500);
    EXPECT_FLOAT_EQ(lerper->GetTime(), 0.5f);
}

TEST_F(LittleLerper, ATargetNameThatFindsNothingLeavesNone)
{
    EXPECT_EQ(lerper->SetBuiltinProperty("target", CValue("nobody")), kPropertyHandled);
    EXPECT_EQ(lerper->GetTarget(), nullptr);
    EXPECT_EQ(lerper->SetBuiltinProperty("target", CValue("target")), kPropertyHandled);
    EXPECT_EQ(lerper->GetProperty("target").ToString(), "target");
}

TEST_F(LittleLerper, ControllerDropsDestroyedLerpers)
{
    EXPECT_EQ(ctrl->GetLerpers().size(), 2u);
    ASSERT_EQ(db->DestroyObjectByName("lerper"), 0);
    EXPECT_EQ(ctrl->GetLerpers().size(), 1u);
}

TEST_F(LittleLerper, OutlivingItsDatabaseLeavesNoRegistrationBehind)
{
    // A lerper of nobody's (not in the database) watching a target.
    std::unique_ptr<CLittleLerper> loose(
        dynamic_cast<CLittleLerper*>(GetClassManager()->CreateObject(CLittleLerper::kClassID, nullptr)));
    ASSERT_NE(loose, nullptr);
    loose->SetProperty("target", CValue("target"));
    ASSERT_NE(loose->GetTarget(), nullptr);
    db->RemoveLifecycleSink(ctrl);
    CAbsGameObjectDB::DeleteGOD();
    db = new CGameObjectDB;
    CAbsGameObjectDB::SetGOD(db);
    ctrl = nullptr;  // went with the old database
    loose.reset();  // must not reach back into the deleted database
    SUCCEED();
}

}  // namespace
