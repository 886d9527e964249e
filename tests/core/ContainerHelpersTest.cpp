// The tear-down helpers: every held object destroyed once, null entries
// skipped, the container left empty.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "core/ContainerHelpers.h"

namespace {

struct CCountedItem {
    explicit CCountedItem(int& counter) : deletions(counter) {}
    virtual ~CCountedItem() { ++deletions; }
    int& deletions;
};

struct CDerivedItem : CCountedItem {
    CDerivedItem(int& counter, int& derived) : CCountedItem(counter), derivedDeletions(derived) {}
    ~CDerivedItem() override { ++derivedDeletions; }
    int& derivedDeletions;
};

TEST(ContainerHelpersTest, ListElementsAreDestroyedThroughTheirVirtualDestructorAndNullsSkipped)
{
    int deletions = 0;
    int derived = 0;
    std::list<CCountedItem*> items = {new CCountedItem(deletions), nullptr, new CDerivedItem(deletions, derived)};
    DeleteListElements(items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(derived, 1);
}

TEST(ContainerHelpersTest, MapValuesAreDestroyedAndTheMapEmptied)
{
    int deletions = 0;
    std::unordered_map<std::string, CCountedItem*> table = {
        {"a", new CCountedItem(deletions)}, {"b", nullptr}, {"c", new CCountedItem(deletions)}};
    DeleteHashMapValues(table);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(deletions, 2);
    std::map<int, CCountedItem*> ordered = {{1, new CCountedItem(deletions)}};
    DeleteHashMapValues(ordered);
    EXPECT_TRUE(ordered.empty());
    EXPECT_EQ(deletions, 3);
}

}  // namespace
