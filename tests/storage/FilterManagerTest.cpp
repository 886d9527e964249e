#include "storage/FilterManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/GameObjectDB.h"
#include "god/SimpleGameObject.h"
#include "storage/MemoryStore.h"
#include "storage/VrmlFilter.h"
#include "storage/VrmlParseTree.h"
#include "storage/VrmlReader.h"

namespace {

// Stands for the objects a filter or a caller hands on.
class CMarker : public CZOVObject {
public:
    uint32_t GetClassID() const override { return 16990; }
    bool IsKindOf(uint32_t id) const override { return id == 16990 || CZOVObject::IsKindOf(id); }
};

CMarker g_caller, g_childContext, g_childParent;
std::vector<std::string> g_handled;
CFilterManager* g_manager = nullptr;
CVrmlParseTree* g_innerTree = nullptr;
int32_t g_innerResult = -1;
CAbsGameObjectDB* g_seenDatabase = nullptr;

std::string Label(const CZOVObject* object)
{
    if (!object) return "null";
    if (object == &g_caller) return "caller";
    if (object == &g_childContext) return "ctx";
    if (object == &g_childParent) return "par";
    return "?";
}

// Records each node as "id ctx=.. parent=.. name=.." and acts on its fields:
// "result" (the answer), "kids" (children handed on), "own" (sets the child
// context and parent), "walk" (walks the inner tree from inside the walk).
class CRecordingFilter : public CVrmlFilter {
public:
    int32_t HandleNode(CVrmlNode& node, CZOVObject* context, const std::string& objectName,
                       CAbsGameObjectDB* database, std::vector<CVrmlNode*>& children, CZOVObject*& childContext,
                       CZOVObject* parent, CZOVObject*& childParent) override
    {
        EXPECT_EQ(childContext, nullptr);
        EXPECT_EQ(childParent, nullptr);
        EXPECT_TRUE(children.empty());
        const CVrmlField* id = node.FindField("id");
        g_handled.push_back((id ? id->GetString() : node.GetTypeName()) + " ctx=" + Label(context) +
                            " parent=" + Label(parent) + " name=" + objectName);
        g_seenDatabase = database;
        if (const CVrmlField* kids = node.FindField("kids"))
            for (const CVrmlValue& kid : kids->GetValues()) children.push_back(kid.pNode);
        if (node.FindField("own")) {
            childContext = &g_childContext;
            childParent = &g_childParent;
        }
        if (node.FindField("walk") && g_innerTree)
            g_innerResult = g_manager->ProcessParseTree(*g_innerTree, nullptr, false);
        const CVrmlField* result = node.FindField("result");
        return result ? static_cast<int32_t>(result->GetFloat()) : 0;
    }
};

class CChainFilter : public CRecordingFilter {
public:
    static constexpr uint32_t kClassID = 16991;
    uint32_t GetClassID() const override { return kClassID; }
    void GetKeyword(std::string& keyword) const override { keyword = "chain"; }
};

class CActionFilter : public CRecordingFilter {
public:
    static constexpr uint32_t kClassID = 16992;
    uint32_t GetClassID() const override { return kClassID; }
    void GetKeyword(std::string& keyword) const override { keyword = "action"; }
};

// A second filter for "chain", alive while the counter says so.
int g_secondChainAlive = 0;
class CSecondChainFilter : public CChainFilter {
public:
    static constexpr uint32_t kClassID = 16993;
    CSecondChainFilter() { ++g_secondChainAlive; }
    ~CSecondChainFilter() override { --g_secondChainAlive; }
    uint32_t GetClassID() const override { return kClassID; }
};

struct EventLog : CParseTreeNodeSink {
    std::vector<std::pair<uint32_t, uint32_t>> events;
    bool HandleEvent(CParseTreeNodeEvent& event, CParseTreeNodeSource*) override
    {
        events.emplace_back(event.ulProcessed, event.ulTotal);
        return true;
    }
};

struct Registration {
    Registration()
    {
        // The filters create game objects of the god's classes.
        EnlistEngine3DClasses();
        EnlistGodClasses();
        EnlistStorageClasses();
        RegisterStaticClasses();
    }
};

struct FilterManagerTest : testing::Test, Registration {
    CStdObjectFactory<CChainFilter, CChainFilter::kClassID> chainFactory{"CChainFilter", "CVrmlFilter"};
    CStdObjectFactory<CActionFilter, CActionFilter::kClassID> actionFactory{"CActionFilter", "CVrmlFilter"};
    CStdObjectFactory<CSecondChainFilter, CSecondChainFilter::kClassID> secondFactory{"CSecondChainFilter",
                                                                                      "CVrmlFilter"};
    CFilterManager manager;
    EventLog log;

    void SetUp() override
    {
        g_handled.clear();
        g_manager = &manager;
        ASSERT_EQ(manager.AddFilter(CChainFilter::kClassID), 0);
        ASSERT_EQ(manager.AddFilter(CActionFilter::kClassID), 0);
        manager.AddSink(&log);
    }
    void TearDown() override
    {
        manager.RemoveSink(&log);
        g_manager = nullptr;
        g_innerTree = nullptr;
    }

    static void Parse(const std::string& text, CVrmlParseTree& tree)
    {
        CMemoryStore store;
        ASSERT_EQ(store.Open(), 0);
        const std::string withZero = text + std::string(1, '\0');
        store.Write(withZero.data(), static_cast<uint32_t>(withZero.size()));
        store.SeekToStart();
        CVrmlReader reader(&store, &tree);
        ASSERT_EQ(reader.ReadNodeStatements(), 0) << text;
    }
};

}  // namespace

TEST_F(FilterManagerTest, RegistersOneFilterPerKeyword)
{
    EXPECT_EQ(manager.GetFilterCount(), 2u);
    CVrmlFilter* first = manager.FindFilter("chain");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetClassID(), CChainFilter::kClassID);
    EXPECT_TRUE(first->IsKindOf(CVrmlFilter::kClassID));

    // The second class of the keyword is refused and destroyed.
    EXPECT_EQ(manager.AddFilter(CSecondChainFilter::kClassID), 1);
    EXPECT_EQ(g_secondChainAlive, 0);
    EXPECT_EQ(manager.FindFilter("chain"), first);
    // A class that is no filter, and one that does not exist.
    EXPECT_EQ(manager.AddFilter(CSimpleGameObject::kClassID), 1);
    EXPECT_EQ(manager.AddFilter(0x7FFFFFF0u), 1);
    EXPECT_EQ(manager.GetFilterCount(), 2u);

    // A filter the caller keeps is never destroyed by the manager.
    CSecondChainFilter kept;
    EXPECT_EQ(manager.RegisterFilter("chain", &kept, false), 1);
    EXPECT_EQ(manager.RegisterFilter("kept", &kept, false), 0);
    manager.Cleanup();
    EXPECT_EQ(manager.GetFilterCount(), 0u);
    EXPECT_EQ(g_secondChainAlive, 1);
    EXPECT_EQ(manager.FindFilter("kept"), nullptr);
}

TEST_F(FilterManagerTest, WalksNodesDepthFirstAndReportsProgress)
{
    CVrmlParseTree tree;
    Parse("Chain { id \"a\" kids [ Action { id \"a1\" } Chain { id \"a2\" kids [ Action { id \"a2x\" } ] } ] }\n"
          "Unknown { id \"u\" kids [ Action { id \"hidden\" } ] }\n"
          "Chain { id \"b\" kids [ Action { id \"skipped\" result 2 kids [ Action { id \"never\" } ] } ] }\n"
          "Action { id \"c\" }\n",
          tree);
    ASSERT_EQ(tree.GetNodeCount(), 10u);
    EXPECT_EQ(manager.ProcessParseTree(tree, &g_caller, false), 0);
    EXPECT_EQ(g_handled, (std::vector<std::string>{
                             "a ctx=caller parent=null name=",
                             "a1 ctx=null parent=null name=",
                             "a2 ctx=null parent=null name=",
                             "a2x ctx=null parent=null name=",
                             "b ctx=caller parent=null name=",
                             "skipped ctx=null parent=null name=",
                             "c ctx=caller parent=null name=",
                         }));
    EXPECT_EQ(log.events,
              (std::vector<std::pair<uint32_t, uint32_t>>{{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}}));
    EXPECT_EQ(manager.GetProcessed(), 6u);
    EXPECT_EQ(manager.GetTotal(), 10u);
    EXPECT_EQ(manager.GetDepth(), 0u);
}

TEST_F(FilterManagerTest, AFilterErrorEndsTheWalkAtOnce)
{
    CVrmlParseTree tree;
    Parse("Action { id \"one\" } Chain { id \"two\" result 5 kids [ Action { id \"kid\" } ] } Action { id \"three\" }",
          tree);
    EXPECT_EQ(manager.ProcessParseTree(tree, nullptr, false), 5);
    EXPECT_EQ(g_handled,
              (std::vector<std::string>{"one ctx=null parent=null name=", "two ctx=null parent=null name="}));
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(manager.GetDepth(), 0u);

    // An error in a child ends the walk too.
    g_handled.clear();
    CVrmlParseTree nested;
    Parse("Chain { id \"p\" kids [ Action { id \"bad\" result 7 } Action { id \"after\" } ] } Action { id \"next\" }",
          nested);
    EXPECT_EQ(manager.ProcessParseTree(nested, nullptr, false), 7);
    EXPECT_EQ(g_handled.size(), 2u);
}

TEST_F(FilterManagerTest, ChildrenGetTheContextAndParentTheirFilterSet)
{
    CVrmlParseTree tree;
    Parse("Chain { id \"top\" own TRUE kids [ Chain { id \"mid\" kids [ Action { id \"low\" } ] } "
          "Chain { id \"mid2\" own TRUE kids [ Action { id \"low2\" } ] } ] }\n"
          "Action { id \"second\" }\n",
          tree);
    EXPECT_EQ(manager.ProcessParseTreeWithContext(tree, "brain_1", &g_caller, false), 0);
    EXPECT_EQ(g_handled, (std::vector<std::string>{
                             "top ctx=caller parent=null name=brain_1",
                             "mid ctx=ctx parent=par name=",
                             // mid set nothing: no context, and its own parent
                             "low ctx=null parent=par name=",
                             "mid2 ctx=ctx parent=par name=",
                             "low2 ctx=ctx parent=par name=",
                             "second ctx=caller parent=null name=brain_1",
                         }));
}

TEST_F(FilterManagerTest, AWalkInsideAWalkSendsNothingAndKeepsTheOuterCounters)
{
    CVrmlParseTree inner;
    Parse("Action { id \"in1\" } Action { id \"in2\" }", inner);
    CVrmlParseTree outer;
    Parse("Action { id \"out1\" } Chain { id \"loader\" walk TRUE } Action { id \"out3\" }", outer);
    g_innerTree = &inner;
    EXPECT_EQ(manager.ProcessParseTree(outer, nullptr, false), 0);
    EXPECT_EQ(g_innerResult, 0);
    EXPECT_EQ(g_handled.size(), 5u);
    EXPECT_EQ(log.events, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(manager.GetProcessed(), 3u);
    EXPECT_EQ(manager.GetTotal(), 3u);
}

TEST_F(FilterManagerTest, AWalkWithoutFiltersForItsNodesIsNoError)
{
    CVrmlParseTree tree;
    Parse("Nobody { kids [ Action { } ] }", tree);
    EXPECT_EQ(manager.ProcessParseTree(tree, nullptr, true), 0);
    EXPECT_TRUE(g_handled.empty());
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(manager.GetProcessed(), 0u);
}

TEST_F(FilterManagerTest, HandsTheDatabaseOnOnlyWhenAsked)
{
    CVrmlParseTree tree;
    Parse("Action { }", tree);
    EXPECT_EQ(manager.ProcessParseTree(tree, nullptr, true), 0);
    EXPECT_EQ(g_seenDatabase, nullptr);  // none registered yet

    CGameObjectDB database;
    EXPECT_EQ(manager.GetGameObjectDB(), &database);
    EXPECT_EQ(manager.ProcessParseTree(tree, nullptr, true), 0);
    EXPECT_EQ(g_seenDatabase, &database);
    EXPECT_EQ(manager.ProcessParseTree(tree, nullptr, false), 0);
    EXPECT_EQ(g_seenDatabase, nullptr);
}

TEST_F(FilterManagerTest, FiltersCreateGameObjectsNamedFromTheNode)
{
    CVrmlParseTree tree;
    Parse("Craft { name \"  Red_Leader \" } Craft { name 5 } Craft { }", tree);
    CVrmlFilter* filter = manager.FindFilter("chain");
    ASSERT_NE(filter, nullptr);

    CGameObject* named = filter->CreateGameObject(CSimpleGameObject::kClassID, *tree.GetNodes()[0]);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetClassID(), CSimpleGameObject::kClassID);
    EXPECT_EQ(named->GetName(), "red_leader");
    for (size_t i : {1u, 2u}) {
        CGameObject* unnamed = filter->CreateGameObject(CSimpleGameObject::kClassID, *tree.GetNodes()[i]);
        ASSERT_NE(unnamed, nullptr);
        EXPECT_EQ(unnamed->GetName(), "");
        GetClassManager()->DestroyObject(unnamed);
    }
    GetClassManager()->DestroyObject(named);

    // A class that is no game object gives nothing (and is destroyed).
    EXPECT_EQ(filter->CreateGameObject(CActionFilter::kClassID, *tree.GetNodes()[0]), nullptr);
    EXPECT_EQ(filter->CreateGameObject(0x7FFFFFF0u, *tree.GetNodes()[0]), nullptr);
}
