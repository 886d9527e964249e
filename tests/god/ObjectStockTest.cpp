// Objects made ahead of play: handed out last made first, each with the
// network IDs it and its parts would have had if made when taken, and
// never one whose making numbered an object it does not hold.
#include "god/ObjectStock.h"

#include <gtest/gtest.h>

#include <vector>

#include "god/GodTestSupport.h"

using ObjectStock = GodFixture;

TEST_F(ObjectStock, ObjectsTakenCarryTheIdsTheyWouldHaveHadIfMadeThen)
{
    // The IDs an object made in between, the one taken and one made after
    // get; at the wrap too, where the serial after the last is 1.
    const struct {
        uint32_t counter, between, taken, after;
    } cases[] = {{100, 101, 102, 103}, {0xFFFFFE, 0xFFFFFF, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        CGameObject::SetNetIDCounter(c.counter);
        CObjectStock stock;
        std::vector<CGameObject*> made;
        stock.Fill(2, [&]() -> CGameObject* { return made.emplace_back(New("spare")); });
        ASSERT_EQ(stock.GetCount(), 2u);
        CTestObject* between = New("between");
        CGameObject* taken = stock.Take();
        CTestObject* after = New("after");
        EXPECT_EQ(taken, made[1]);
        EXPECT_EQ(between->GetNetID(), c.between);
        EXPECT_EQ(taken->GetNetID(), c.taken);
        EXPECT_EQ(after->GetNetID(), c.after);
        EXPECT_EQ(stock.GetCount(), 1u);
        delete after;
        delete taken;
        delete between;
    }
    CObjectStock empty;
    EXPECT_EQ(empty.Take(), nullptr);
}

TEST_F(ObjectStock, AnObjectWhoseMakingNumberedAnotherIsNotKeptAndNoIdIsGivenTwice)
{
    CGameObject::SetNetIDCounter(200);
    CObjectStock stock;
    CTestObject* extra = nullptr;
    stock.Fill(3, [&]() -> CGameObject* {
        extra = New("extra");
        return New("spare");
    });
    EXPECT_EQ(stock.GetCount(), 0u);
    // The extra object keeps 201 and the spare's 202 stays taken.
    EXPECT_EQ(extra->GetNetID(), 201u);
    EXPECT_EQ(CGameObject::PeekNextNetID(), 203u);
    delete extra;
    // Nothing made: nothing kept, and the filling stops.
    int calls = 0;
    stock.Fill(3, [&]() -> CGameObject* {
        ++calls;
        return nullptr;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stock.GetCount(), 0u);
}

TEST_F(ObjectStock, AnObjectMadeWithItsPartsIsNumberedWholeWhenTaken)
{
    CGameObject::SetNetIDCounter(0xFFFFFD);
    std::vector<std::pair<CGameObject*, CGameObject*>> made;
    // The part is reached only through the visitor, as a widget's gauges are.
    auto withPart = [&made](CGameObject* object, auto&& visit) {
        visit(object);
        for (const auto& [whole, part] : made)
            if (whole == object) visit(part);
    };
    CObjectStock stock;
    stock.Fill(
        1,
        [&]() -> CGameObject* {
            CTestObject* whole = New("whole");
            made.emplace_back(whole, New("part"));
            return whole;
        },
        withPart);
    ASSERT_EQ(stock.GetCount(), 1u);
    EXPECT_EQ(CGameObject::PeekNextNetID(), 0xFFFFFEu);
    CTestObject* between = New("between");
    CGameObject* taken = stock.Take(withPart);
    CTestObject* after = New("after");
    // Across the wrap: between 0xFFFFFE, the whole 0xFFFFFF, its part 1.
    EXPECT_EQ(between->GetNetID(), 0xFFFFFEu);
    EXPECT_EQ(taken->GetNetID(), 0xFFFFFFu);
    EXPECT_EQ(made[0].second->GetNetID(), 1u);
    EXPECT_EQ(after->GetNetID(), 2u);
    delete after;
    delete made[0].second;
    delete taken;
    delete between;
}
