// The AI filters' quick look-ups answer what the general ones do: the
// parent cast what dynamic_cast answers, the field look-up what the node's
// own FindField answers, a key read from a file what NormalizeKey makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/Agent.h"
#include "ai/Brain.h"
#include "ai/DoNothingThinker.h"
#include "ai/SubBrain.h"
#include "ai/filters/FilterFields.h"
#include "ai/filters/ParentCast.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"

namespace {

// Classes derived from ones the quick cast knows by their exact class.
class CDerivedThinker : public CDoNothingThinker {};
class CDerivedBrain : public CBrain {};

template <class T>
void ExpectParentAsIsDynamicCast(CZOVObject* object, const char* what)
{
    EXPECT_EQ(aifilter::ParentAs<T>(object), dynamic_cast<T*>(object)) << what;
}

TEST(AIFilterParentCast, AnswersWhatDynamicCastAnswersForEveryKindOfParent)
{
    CAgent agent;
    CBrain brain;
    CSubBrain subBrain;
    CDoNothingThinker doNothing;
    CDerivedThinker derivedThinker;
    CDerivedBrain derived;
    CCraft craft;
    CAITask task;
    const std::vector<std::pair<CZOVObject*, const char*>> parents = {
        {&agent, "agent"},   {&brain, "brain"}, {&subBrain, "sub-brain"}, {&doNothing, "do-nothing thinker"},
        {&derivedThinker, "derived thinker"}, {&derived, "derived brain"}, {&craft, "craft"}, {&task, "AI task"},
        {nullptr, "none"}};
    for (const auto& [object, what] : parents) {
        ExpectParentAsIsDynamicCast<CGameObject>(object, what);
        ExpectParentAsIsDynamicCast<CThinker>(object, what);
        ExpectParentAsIsDynamicCast<CAgent>(object, what);
        ExpectParentAsIsDynamicCast<CBrain>(object, what);
        ExpectParentAsIsDynamicCast<CSubBrain>(object, what);
    }
}

// A node with the given number of numeric fields "f0", "f1", ...: past a
// handful the node indexes its names, which the quick look-up does not use.
std::unique_ptr<CVrmlNode> NodeWithFields(int count)
{
    auto node = std::make_unique<CVrmlNode>();
    for (int i = 0; i < count; ++i) {
        CVrmlField field;
        const float value = static_cast<float>(i);
        field.SetFloats({&value, 1});
        node->AddField("f" + std::to_string(i), std::move(field));
    }
    // A name given twice keeps one field, the later value.
    CVrmlField again;
    const float later = -1.0f;
    again.SetFloats({&later, 1});
    node->AddField("f0", std::move(again));
    return node;
}

TEST(AIFilterFieldLookUp, FindsTheFieldTheNodeFinds)
{
    for (const int count : {1, 3, 40}) {
        const std::unique_ptr<CVrmlNode> node = NodeWithFields(count);
        for (const std::string name : {"f0", "f2", "f39", "F0", "f", "f00", "f0 ", ""}) {
            const CVrmlNode& constant = *node;
            EXPECT_EQ(aifilter::FindField(constant, name), constant.FindField(name)) << count << " '" << name << "'";
        }
        float value = 0.0f;
        EXPECT_TRUE(aifilter::ReadFloat(*node, "f0", value));
        EXPECT_EQ(value, -1.0f) << count;
    }
}

TEST(AIFilterKeyText, IsTheTextNormalizeKeyMakes)
{
    const std::vector<std::string> texts = {"idle",   "",    "a b", "t0\\x", " idle",       "idle ", "\tidle\n", "\rx\r",
                                            "Attack", "ANY", "zZ",  "@[`{",  "\xC4" "b", "   ",   std::string("n\0m", 3)};
    for (const std::string& text : texts) {
        const aifilter::CKeyText key(text);
        EXPECT_EQ(key.View(), NormalizedKey(text, 0)) << "'" << text << "'";
    }
}

}  // namespace
