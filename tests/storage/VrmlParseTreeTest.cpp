#include <gtest/gtest.h>

#include <string>

#include "storage/VrmlField.h"
#include "storage/VrmlNode.h"
#include "storage/VrmlParseTree.h"

namespace {
CVrmlNode* MakeNode(const std::string& keyword)
{
    auto* node = new CVrmlNode;
    node->SetTypeName(keyword);
    return node;
}

const uint32_t kShortString = static_cast<uint32_t>(std::string().capacity());
}  // namespace

TEST(VrmlParseTree, FieldAccessorsNeverReadPastAShortList)
{
    CVrmlField empty;
    CVector3 v(7, 8, 9);
    EXPECT_FALSE(empty.GetBool());
    EXPECT_EQ(empty.GetFloat(), 0.0f);
    EXPECT_EQ(empty.GetString(), "");
    EXPECT_EQ(empty.GetNode(), nullptr);
    EXPECT_EQ(empty.GetVec3f(v), 1);

    CVrmlField two;
    two.AddFloat(1.5f);
    two.AddFloat(2.5f);
    EXPECT_EQ(two.GetVec3f(v), 1);
    EXPECT_EQ(v, CVector3(7, 8, 9));  // untouched
    EXPECT_EQ(two.GetFloat(), 1.5f);
    EXPECT_TRUE(two.GetBool());
    two.AddFloat(3.5f);
    two.AddFloat(4.5f);
    two.AddFloat(5.5f);  // beyond the entries kept in the field itself
    EXPECT_EQ(two.GetVec3f(v), 0);
    EXPECT_EQ(v, CVector3(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(two.GetValueCount(), 5u);
    EXPECT_EQ(two.GetValues()[4].fValue, 5.5f);
    for (int i = 6; i <= 20; ++i) two.AddFloat(i + 0.5f);  // past the numbers kept in the field itself, twice
    ASSERT_EQ(two.GetFloats().size(), 20u);
    size_t at = 0;
    for (const CVrmlValue& value : two.GetValues()) {
        EXPECT_EQ(value.fValue, static_cast<float>(at) + 1.5f) << at;
        EXPECT_EQ(two.GetFloats()[at], value.fValue) << at;
        ++at;
    }
    EXPECT_EQ(at, 20u);
    CVrmlField moved(std::move(two));
    EXPECT_EQ(moved.GetFloats()[19], 20.5f);
    EXPECT_TRUE(two.GetFloats().empty());

    CVrmlField strings;
    strings.AddString("first");
    strings.AddString("second");
    strings.AddString("third");
    EXPECT_EQ(strings.GetKind(), kVrmlFieldString);
    EXPECT_EQ(strings.GetString(), "first");
    ASSERT_EQ(strings.GetStrings().size(), 3u);
    EXPECT_EQ(strings.GetStrings()[2], "third");
    EXPECT_EQ(strings.GetVec3f(v), 1);
    EXPECT_EQ(strings.GetFloat(), 0.0f);
    EXPECT_FALSE(strings.GetBool());

    CVrmlField flag;
    flag.SetBool(true);
    EXPECT_EQ(flag.GetFloat(), 1.0f);
    EXPECT_EQ(flag.GetString(), "");
}

TEST(VrmlParseTree, ChangingAFieldsKindStartsItAfresh)
{
    CVrmlField field;
    field.AddString("old");
    field.AddFloat(2);
    EXPECT_EQ(field.GetKind(), kVrmlFieldNumber);
    EXPECT_TRUE(field.GetStrings().empty());
    field.AddString("new");
    EXPECT_EQ(field.GetStrings().size(), 1u);
    EXPECT_EQ(field.GetString(), "new");
    EXPECT_EQ(field.GetValueCount(), 0u);
    field.SetBracketed(true);
    field.AddNode(MakeNode("a"));
    field.AddNode(MakeNode("b"));
    EXPECT_EQ(field.GetKind(), kVrmlFieldNode);
    EXPECT_EQ(field.GetNode(1)->GetTypeName(), "b");
    field.SetBool(false);  // destroys both nodes (the leak checker sees any left)
    EXPECT_EQ(field.GetValueCount(), 1u);
    EXPECT_TRUE(field.IsBracketed());
    field.Clear();
    EXPECT_EQ(field.GetKind(), kVrmlFieldNone);
    EXPECT_TRUE(field.IsBracketed());
}

TEST(VrmlParseTree, NodeFindsFieldsByExactNameAndKeepsTheLaterOfTwo)
{
    CVrmlNode node;
    node.SetTypeName("  Mission\t");
    EXPECT_EQ(node.GetTypeName(), "mission");
    auto* first = new CVrmlField;
    first->AddFloat(1);
    node.AddField("speed", first);
    auto* child = new CVrmlField;
    child->SetNode(MakeNode("Inner"));
    node.AddField("speed", child);
    EXPECT_EQ(node.GetFields().size(), 1u);
    ASSERT_NE(node.FindField("speed"), nullptr);
    EXPECT_EQ(node.FindField("speed")->GetKind(), kVrmlFieldNode);
    EXPECT_EQ(node.FindField("Speed"), nullptr);

    // Many fields: the same answers through the name index.
    for (int i = 0; i < 100; ++i) {
        CVrmlField f;
        f.AddFloat(static_cast<float>(i));
        node.AddField("f" + std::to_string(i), std::move(f));
    }
    CVrmlField again;
    again.AddFloat(-1);
    node.AddField("f50", std::move(again));
    EXPECT_EQ(node.GetFields().size(), 101u);
    EXPECT_EQ(node.FindField("f99")->GetFloat(), 99.0f);
    EXPECT_EQ(node.FindField("f50")->GetFloat(), -1.0f);
    EXPECT_EQ(node.FindField("speed")->GetKind(), kVrmlFieldNode);
    EXPECT_EQ(node.FindField("f100"), nullptr);
}

TEST(VrmlParseTree, SizesCountNodesFieldsAndStrings)
{
    CVrmlParseTree tree;
    tree.SetSize(100);
    CVrmlNode* node = MakeNode("a");
    CVrmlField position;
    position.AddFloat(1);
    position.AddFloat(2);
    position.AddFloat(3);
    node->AddField("p", std::move(position));
    CVrmlField names;
    names.AddString("x");
    names.AddString("y");
    node->AddField("n", std::move(names));
    CVrmlField inner;
    inner.SetNode(MakeNode("b"));
    node->AddField("c", std::move(inner));
    tree.AddNode(node);

    const uint32_t numberField = 26 + 3 * 8;
    const uint32_t stringField = 26 + 2 * (4 + kShortString);
    const uint32_t innerNode = 24 + kShortString;
    const uint32_t nodeField = 26 + 8 + innerNode;
    const uint32_t outerNode = 24 + kShortString + 3 * (4 + kShortString) + numberField + stringField + nodeField;
    EXPECT_EQ(node->ComputeSize(), outerNode);
    EXPECT_EQ(tree.ComputeSize(), 100 + 12 + outerNode);
}

TEST(VrmlParseTree, KeepsTopLevelNodesInOrderUntilUnloaded)
{
    CVrmlParseTree tree;
    EXPECT_EQ(tree.GetResTypeID(), kVrmlScriptResType);
    EXPECT_FALSE(tree.IsPurgeable());
    tree.AddNode(MakeNode("second"));
    tree.AddNode(MakeNode("third"));
    tree.AddNodeAtFront(MakeNode("first"));
    tree.SetNodeCount(3);
    ASSERT_EQ(tree.GetNodes().size(), 3u);
    EXPECT_EQ(tree.GetNodes()[0]->GetTypeName(), "first");
    EXPECT_EQ(tree.GetNodes()[2]->GetTypeName(), "third");
    tree.Unload();
    EXPECT_TRUE(tree.GetNodes().empty());
    EXPECT_EQ(tree.GetNodeCount(), 0u);
}
