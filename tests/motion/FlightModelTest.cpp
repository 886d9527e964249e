#include <gtest/gtest.h>

#include "core/ValueList.h"
#include "motion/FlightModelPYCtrl.h"
#include "support/MotionTestSupport.h"

namespace {

class FlightModelBase : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        model = Create<CFlightModelPYCtrl>("CFlightModelPYCtrl", "fm");
    }
    CFlightModelPYCtrl* model = nullptr;
};

TEST_F(FlightModelBase, RangeLimitAndPullMethodsCheckTheirArgumentsAndSay)
{
    struct Case {
        const char* method;
        std::vector<const char*> args;
        uint8_t level;
        const char* line;
        bool block;  // a block exists afterwards
    };
    const char* const outOfRange =
        "Both arguments should be between -1 and 1, and the second should be larger than the first.";
    const Case cases[] = {
        {"LimitRangeX", {"-1.2", "0"}, kLogWarning, outOfRange, false},
        {"LimitRangeX", {"0.6", "0.2"}, kLogWarning, outOfRange, false},
        {"LimitRangeY", {"0.5"}, kLogWarning, "Wrong number of arguments : use LimitRangeY <low> <high> instead.",
         false},
        {"LimitRangeZRot", {"0", "0.1", "0.2"}, kLogWarning,
         "Wrong number of arguments : use LimitRangeZRot <low> <high> instead.", false},
        {"PullZRot", {}, kLogWarning, "Wrong number of arguments: use PullZRot <amt> instead.", false},
        {"LimitRangeTime", {}, kLogWarning, "Wrong number of arguments : use LimitRangeTime <time> instead.", false},
        {"LimitRangeX", {"0.5", "0.5"}, kLogInfo, "Range limited to 0.500000, 0.500000.", true},
        {"PullY", {"0.3"}, kLogInfo, "Pull set to be 0.300000.", true},
        {"LimitRangeTime", {"2"}, kLogInfo, "Range limit time set to 2.000000.", true},
    };
    for (const Case& c : cases) {
        ExpectMethodSays(*model, c.method, c.args, 0, c.level, c.line);
        EXPECT_EQ(model->GetRangeLimits() != nullptr, c.block) << c.method << " " << c.line;
    }
    const CRangeLimits* limits = model->GetRangeLimits();
    EXPECT_EQ(limits->xLow, 0.5f);
    EXPECT_EQ(limits->xHigh, 0.5f);
    EXPECT_EQ(limits->yLow, -1.0f);
    EXPECT_EQ(limits->pullY, 0.3f);
    EXPECT_EQ(limits->timeLeft, 2.0f);
}

TEST_F(FlightModelBase, PullLastsFifteenSecondsOfGameTimeThenAFreshBlockStartsOver)
{
    model->SetActor(MakeActor("craft"));
    model->InvokeMethod("PullX", Args({"0.3"}));
    const CRangeLimits* limits = model->GetRangeLimits();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->timeLeft, 15.0f);
    EXPECT_EQ(limits->xLow, -1.0f);
    EXPECT_EQ(limits->zRotHigh, 1.0f);
    TestStick centred = Stick(0, 0);
    model->OnJoystickEvent(centred, nullptr);
    EXPECT_FLOAT_EQ(model->GetYawInput(), 0.3f);  // the pull is added to X

    model->InvokeMethod("LimitRangeX", Args({"-0.2", "0.2"}));  // does not restart the time
    model->Update(16.0f, 14000.0f);
    model->Update(16.0f, 0.0f);  // a paused clock counts nothing down
    ASSERT_NE(model->GetRangeLimits(), nullptr);
    EXPECT_NEAR(model->GetRangeLimits()->timeLeft, 1.0f, 1e-5f);
    model->OnJoystickEvent(centred, nullptr);
    EXPECT_FLOAT_EQ(model->GetYawInput(), 0.2f);  // pulled, then clamped
    {
        CLogRecorder log;
        model->Update(16.0f, 1001.0f);
        EXPECT_TRUE(HasLine(log, kLogDebug, "Out of time for Range Limits!"));
    }
    EXPECT_EQ(model->GetRangeLimits(), nullptr);
    model->OnJoystickEvent(centred, nullptr);
    EXPECT_EQ(model->GetYawInput(), 0.0f);

    model->InvokeMethod("PullY", Args({"0.2"}));
    limits = model->GetRangeLimits();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->xLow, -1.0f);
    EXPECT_EQ(limits->xHigh, 1.0f);
    EXPECT_EQ(limits->pullX, 0.0f);
    EXPECT_EQ(limits->pullY, 0.2f);
    EXPECT_EQ(limits->timeLeft, 15.0f);
}

TEST_F(FlightModelBase, SetAttrsFromResTakesExactlyOneName)
{
    LoadPack({{"one.flt", "maxvelocity = 90\r\n"}});
    for (const CValueList& args : {Args({}), Args({"one.flt", "two.flt"})}) {
        CLogRecorder log;
        EXPECT_EQ(model->InvokeMethod("SetAttrsFromRes", args), 1);
        EXPECT_TRUE(HasLine(log, kLogError, "No resource ID specified for FlightModel info."));
    }
    EXPECT_EQ(model->GetFlightInfo(), nullptr);
    EXPECT_EQ(model->InvokeMethod("SetAttrsFromRes", Args({"one.flt"})), 0);
    ASSERT_NE(model->GetFlightInfo(), nullptr);
    EXPECT_EQ(model->GetFlightInfo()->GetRefCount(), 1);  // the lookup's own reference went back
    EXPECT_EQ(model->GetMaxVelocity(), 90.0f);
    // A name the manager cannot have (no default either) keeps what is held.
    CFlightModelInfo* held = model->GetFlightInfo();
    EXPECT_NE(model->InvokeMethod("SetAttrsFromRes", Args({"none.flt"})), 0);
    EXPECT_EQ(model->GetFlightInfo(), held);
    EXPECT_EQ(model->InvokeMethod("DestroyResources", Args({"extra"})), 0);
    EXPECT_EQ(model->GetFlightInfo(), nullptr);
}

TEST_F(FlightModelBase, HoldsOneReferenceHoweverOftenTheSameResourceIsSet)
{
    LoadPack({{"a.flt", "maxvelocity = 10\r\n"}, {"b.flt", "maxvelocity = 20\r\n"}});
    CFlightModelInfo* a = Info("a.flt");
    CFlightModelInfo* b = Info("b.flt");
    model->SetFlightInfo(a);
    model->SetFlightInfo(a);
    EXPECT_EQ(a->GetRefCount(), 2);
    model->SetFlightInfo(b);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    EXPECT_EQ(model->GetMaxVelocity(), 20.0f);
    model->SetFlightInfo(nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(model->GetFlightInfo(), nullptr);

    // Without "ResMgr" nothing can be given back: the handle stays.
    model->SetFlightInfo(a);
    GetClassManager()->UnregisterObject("ResMgr");
    model->ReleaseFlightInfo();
    EXPECT_EQ(model->GetFlightInfo(), a);
    GetClassManager()->RegisterObject("ResMgr", manager.get());
    db->DestroyObjectByName("fm");
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(FlightModelBase, FliesAnyBoundActor)
{
    // A plain actor, no craft: bound all the same and flown.
    CActor* actor = MakeActor("plain");
    EXPECT_EQ(model->SetActor(actor), 0);
    EXPECT_EQ(model->GetActor(), actor);
    TestStick full = Stick(0, 0, 1.0f);
    model->OnJoystickEvent(full, nullptr);
    model->Update(16.0f, 100.0f);
    EXPECT_GT(actor->GetVelocity().y, 0.0f);
    EXPECT_EQ(model->GetUpdatePriority(), 200u);
    EXPECT_EQ(model->GetInputEventMask(), 0x008u);
}

}  // namespace
