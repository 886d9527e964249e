#include "core/BookmarkHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A host whose position is set by the test and which records rollbacks.
class CTestBookmarkHost : public CBookmarkHost {
public:
    uint32_t position = 0;
    std::vector<uint32_t> rollbacks;
    void GoToBookmark(uint32_t mark) override { rollbacks.push_back(mark); }
    uint32_t GetBookmarkPosition() override { return position; }
};
}  // namespace

TEST(BookmarkHost, SettingTwiceKeepsOneBookmarkWithTheSecondMark)
{
    CTestBookmarkHost host;
    uint32_t mark = 0;
    host.position = 4;
    EXPECT_EQ(host.SetBookmark("_Baseline", mark), 0);
    EXPECT_EQ(mark, 4u);
    host.position = 11;
    EXPECT_EQ(host.SetBookmark("_Baseline", mark), 0);
    EXPECT_EQ(mark, 11u);
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(host.GetBookmarkNames(names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"_baseline"});
    host.position = 20;
    EXPECT_EQ(host.RevertToBookmark("_Baseline"), 0);
    EXPECT_EQ(host.rollbacks, std::vector<uint32_t>{11});
}

TEST(BookmarkHost, RevertDropsOnlyLaterMarks)
{
    CTestBookmarkHost host;
    uint32_t mark = 0;
    host.position = 5;
    host.SetBookmark("a", mark);
    host.position = 9;
    host.SetBookmark("b", mark);
    host.position = 5;
    host.SetBookmark("c", mark);
    host.position = 3;
    host.SetBookmark("d", mark);

    EXPECT_EQ(host.RevertToBookmark("a"), 0);
    EXPECT_EQ(host.rollbacks, std::vector<uint32_t>{5});
    std::vector<std::string> names;
    host.GetBookmarkNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d"}));
}

TEST(BookmarkHost, RevertToUnknownNameFailsWithoutRollback)
{
    CTestBookmarkHost host;
    uint32_t mark = 0;
    host.SetBookmark("known", mark);
    EXPECT_EQ(host.RevertToBookmark("unknown"), 1);
    EXPECT_TRUE(host.rollbacks.empty());
    EXPECT_EQ(host.HasBookmark("known"), 1);
}

TEST(BookmarkHost, NamesAreNormalised)
{
    CTestBookmarkHost host;
    uint32_t mark = 0;
    host.SetBookmark("_Baseline", mark);
    EXPECT_EQ(host.HasBookmark(" \t_BASELINE \r\n"), 1);
    EXPECT_EQ(host.HasBookmark("_baseline2"), 0);
    EXPECT_EQ(host.RemoveBookmark("  _BASELINE"), 0);
    EXPECT_EQ(host.HasBookmark("_Baseline"), 0);
    EXPECT_EQ(host.RemoveBookmark("_Baseline"), 0);  // gone already: still 0
}

TEST(BookmarkHost, ClearRemovesEveryBookmark)
{
    CTestBookmarkHost host;
    uint32_t mark = 0;
    host.SetBookmark("x", mark);
    host.SetBookmark("y", mark);
    EXPECT_EQ(host.ClearBookmarks(), 0);
    std::vector<std::string> names;
    host.GetBookmarkNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(host.RevertToBookmark("x"), 1);
}
