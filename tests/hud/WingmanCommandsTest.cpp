// The wingman command pad: presses and their events, the highlight's turn,
// the cancel direction's time-out on game time, the direction words, and
// the presses it ignores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ValueList.h"
#include "engine3d/WorldNode.h"
#include "hud/TrackerFixture.h"
#include "hud/WingmanCommands.h"

namespace wingmantest {

struct SCommandLog : CWingmanCommandSink {
    bool HandleEvent(CWingmanCommandEvent& event, SourceType*) override
    {
        directions.push_back(event.mbDirection);
        return true;
    }
    std::vector<uint8_t> directions;
};

class WingmanCommandsTest : public TrackerFixture {
protected:
    void SetUp() override
    {
        TrackerFixture::SetUp();
        AddModel("pad.pmdl", 10.0f);
        AddModel("glow.pmdl", 10.0f);
        pad = Place<CWingmanCommands>("wingmen", {{"buttonmodel", "pad.pmdl"}, {"highlightmodel", "glow.pmdl"}});
        pad->GetCommandSource().AddSink(&log);
        Call("AcceptingInput");
    }
    void TearDown() override
    {
        pad->GetCommandSource().RemoveSink(&log);
        ClearDispatchMethods();
        TrackerFixture::TearDown();
    }
    void Call(const std::string& method) { EXPECT_EQ(pad->InvokeMethod(method, CValueList()), 0) << method; }
    bool HighlightShown() const { return !pad->GetHighlightNode()->IsHidden(); }

    CWingmanCommands* pad = nullptr;
    SCommandLog log;
};

TEST_F(WingmanCommandsTest, JoinsItsPageWithBothModelsAndTheHighlightHidden)
{
    ASSERT_NE(pad->GetButtonNode(), nullptr);
    ASSERT_NE(pad->GetHighlightNode(), nullptr);
    EXPECT_EQ(pad->GetHighlightNode()->GetParent(), pad->GetNode());
    EXPECT_FLOAT_EQ(pad->GetHighlightNode()->GetLocalPosition()[2], -0.1f);
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kNone);
    EXPECT_FALSE(HighlightShown());
    EXPECT_EQ(pad->GetProperty("fadedirection").ToString(), "None");
}

TEST_F(WingmanCommandsTest, PressesTurnTheHighlightAndSendEveryPress)
{
    Call("UpButtonPressed");
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kUp);
    EXPECT_TRUE(HighlightShown());
    const CMatrix3& up = pad->GetHighlightNode()->GetLocalRotation();  // -90 degrees about z
    EXPECT_NEAR(up.m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(up.m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(up.m[1][0], 1.0f, 1e-6f);
    Call("LeftButtonPressed");
    Call("LeftButtonPressed");
    Call("DownButtonPressed");
    EXPECT_EQ(log.directions, (std::vector<uint8_t>{1, 2, 2, 3}));
    pad->ClearDirection();
    EXPECT_FALSE(HighlightShown());
    EXPECT_EQ(log.directions.size(), 4u) << "the page's own changes send nothing";
}

TEST_F(WingmanCommandsTest, CancelDirectionReturnsToThePreviousOneAfterTheTimeOut)
{
    Call("UpButtonPressed");
    Call("RightButtonPressed");
    pad->Update(16.0f, 1000.0f);
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kRight) << "the timer must exceed the time-out";
    pad->Update(16.0f, 0.0f);  // a paused clock
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kRight);
    pad->Update(16.0f, 1.0f);
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kUp);
    EXPECT_EQ(log.directions, (std::vector<uint8_t>{1, 0}));
}

TEST_F(WingmanCommandsTest, RightTwiceKeepsThePreviousDirectionAndRestartsTheTimer)
{
    Call("DownButtonPressed");
    Call("RightButtonPressed");
    pad->Update(16.0f, 900.0f);
    Call("RightButtonPressed");
    EXPECT_EQ(pad->GetPreviousDirection(), CWingmanCommands::kDown);
    pad->Update(16.0f, 900.0f);
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kRight);
    pad->Update(16.0f, 200.0f);
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kDown);
}

TEST_F(WingmanCommandsTest, DirectionWordsAreTrimmedAndAnythingElseIsNone)
{
    struct Case {
        const char* text;
        const char* reads;
    };
    for (const Case& c : {Case{" LEFT ", "Left"}, Case{"up", "Up"}, Case{"None", "None"}, Case{"sideways", "None"},
                          Case{"", "None"}}) {
        pad->SetProperty("canceldirection", CValue(c.text));
        EXPECT_EQ(pad->GetProperty("canceldirection").ToString(), c.reads) << c.text;
    }
    // Cancelling off: resting on Right never returns.
    Call("UpButtonPressed");
    Call("RightButtonPressed");
    pad->Update(16.0f, 5000.0f);
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kRight);
}

TEST_F(WingmanCommandsTest, TimeOutThatIsNoNumberIsRefused)
{
    pad->SetProperty("canceltimeout", CValue(0.5f));
    pad->SetProperty("canceltimeout", CValue("nan"));
    EXPECT_FLOAT_EQ(pad->GetProperty("canceltimeout").AsFloat(), 0.5f);
}

TEST_F(WingmanCommandsTest, PressesWhileHiddenOrNotAcceptingInputSendNothing)
{
    pad->SetHidden(true);
    Call("UpButtonPressed");
    pad->SetHidden(false);
    CValueList off;
    off.Add(CValue(false));
    EXPECT_EQ(pad->InvokeMethod("AcceptingInput", off), 0);
    Call("UpButtonPressed");
    EXPECT_TRUE(log.directions.empty());
    EXPECT_EQ(pad->GetDirection(), CWingmanCommands::kNone);
    Call("AcceptingInput");
    Call("UpButtonPressed");
    EXPECT_EQ(log.directions.size(), 1u);
}

} // namespace wingmantest
