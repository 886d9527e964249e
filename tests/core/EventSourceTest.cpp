#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/EventSource.h"

namespace {
struct TestEvent {
    int value = 0;
};

using Sink = CEventSink<TestEvent>;
using Source = CEventSource<CEventSink<TestEvent>, TestEvent>;

// Records (sink id, event value) for every call, then runs an optional hook
// and answers what the hook (or the fixed answer) says.
struct RecordingSink : Sink {
    int id = 0;
    bool answer = true;
    std::vector<std::pair<int, int>>* log = nullptr;
    std::function<bool(TestEvent&, Source*)> hook;

    bool HandleEvent(TestEvent& event, Source* source) override
    {
        if (log) log->emplace_back(id, event.value);
        if (hook) return hook(event, source);
        return answer;
    }
};

// Sinks in one array lie at ascending addresses: sinks[0] < sinks[1] < ...
struct EventSourceFixture : testing::Test {
    Source source;
    RecordingSink sinks[4];
    RecordingSink filter;
    std::vector<std::pair<int, int>> log;

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            sinks[i].id = i;
            sinks[i].log = &log;
        }
        filter.id = 100;
        filter.log = &log;
    }

    void Send(int value)
    {
        TestEvent event;
        event.value = value;
        EXPECT_EQ(source.SendEvent(event), 0);
    }
};

using Calls = std::vector<std::pair<int, int>>;
}  // namespace

TEST_F(EventSourceFixture, CallsSinksInAddressOrderNotRegistrationOrder)
{
    source.AddSink(&sinks[2]);
    source.AddSink(&sinks[0]);
    source.AddSink(&sinks[1]);
    Send(7);
    EXPECT_EQ(log, (Calls{{0, 7}, {1, 7}, {2, 7}}));
}

TEST_F(EventSourceFixture, SinkAnsweringFalseStopsTheWalk)
{
    for (auto& sink : sinks) source.AddSink(&sink);
    sinks[1].answer = false;
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}, {1, 1}}));
}

TEST_F(EventSourceFixture, SinksSeeAndMayFillTheSameEvent)
{
    source.AddSink(&sinks[0]);
    source.AddSink(&sinks[1]);
    sinks[0].hook = [](TestEvent& event, Source*) { event.value = 42; return true; };
    Source* seen = nullptr;
    sinks[1].hook = [&seen](TestEvent&, Source* from) { seen = from; return true; };
    TestEvent event;
    source.SendEvent(event);
    EXPECT_EQ(event.value, 42);
    EXPECT_EQ(log, (Calls{{0, 0}, {1, 42}}));
    EXPECT_EQ(seen, &source);
}

TEST_F(EventSourceFixture, FilterIsAskedFirstAndCanDropTheEvent)
{
    source.AddSink(&sinks[0]);
    source.SetFilter(&filter);
    Send(1);
    filter.answer = false;
    Send(2);
    EXPECT_EQ(log, (Calls{{100, 1}, {0, 1}, {100, 2}}));
}

TEST_F(EventSourceFixture, FilterIsAskedEvenWithoutSinks)
{
    source.SetFilter(&filter);
    Send(3);
    EXPECT_EQ(log, (Calls{{100, 3}}));
}

TEST_F(EventSourceFixture, NullFilterIsIgnoredAndClearFilterRemovesIt)
{
    source.SetFilter(&filter);
    source.SetFilter(nullptr);
    EXPECT_EQ(source.GetFilter(), &filter);
    source.ClearFilter();
    EXPECT_EQ(source.GetFilter(), nullptr);
    source.AddSink(&sinks[0]);
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}}));
}

TEST_F(EventSourceFixture, AddingTwiceRegistersOnceAndOneRemoveRemoves)
{
    EXPECT_EQ(source.AddSink(&sinks[0]), 0);
    EXPECT_EQ(source.AddSink(&sinks[0]), 0);
    EXPECT_EQ(source.GetSinkCount(), 1u);
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}}));
    EXPECT_EQ(source.RemoveSink(&sinks[0]), 0);
    EXPECT_FALSE(source.HasSink(&sinks[0]));
}

TEST_F(EventSourceFixture, RemoveSinkAnswersOneForNullOrWithoutSinkSet)
{
    EXPECT_EQ(source.AddSink(nullptr), 0);
    EXPECT_FALSE(source.HasSinkSet());
    EXPECT_EQ(source.RemoveSink(&sinks[0]), 1);
    source.AddSink(&sinks[0]);
    EXPECT_EQ(source.RemoveSink(nullptr), 1);
    EXPECT_EQ(source.RemoveSink(&sinks[1]), 0);  // not registered: nothing changes
    EXPECT_TRUE(source.HasSink(&sinks[0]));
}

TEST_F(EventSourceFixture, LastRemovalFreesTheSinkSetSoOnlyTheFilterIsAsked)
{
    source.AddSink(&sinks[0]);
    source.AddSink(&sinks[1]);
    EXPECT_TRUE(source.HasSinkSet());
    source.RemoveSink(&sinks[0]);
    EXPECT_TRUE(source.HasSinkSet());
    source.RemoveSink(&sinks[1]);
    EXPECT_FALSE(source.HasSinkSet());
    source.SetFilter(&filter);
    Send(5);
    EXPECT_EQ(log, (Calls{{100, 5}}));

    source.AddSink(&sinks[2]);
    EXPECT_EQ(source.RemoveAllSinks(), 0);
    EXPECT_FALSE(source.HasSinkSet());
}

TEST(EventSource, KeepOptionHoldsTheSetFromConstructionOn)
{
    Source kept(true);
    RecordingSink sink;
    EXPECT_TRUE(kept.HasSinkSet());
    EXPECT_EQ(kept.GetSourceFlags(), Source::kKeepSinkSet);
    kept.AddSink(&sink);
    kept.RemoveSink(&sink);
    EXPECT_TRUE(kept.HasSinkSet());
    kept.AddSink(&sink);
    kept.RemoveAllSinks();
    EXPECT_TRUE(kept.HasSinkSet());
    EXPECT_EQ(kept.GetSinkCount(), 0u);
    EXPECT_EQ(kept.QuerySource(), 0u);
}

TEST_F(EventSourceFixture, RemovalDuringSendSkipsUncalledSinkAndTakesEffectAfter)
{
    for (int i = 0; i < 3; ++i) source.AddSink(&sinks[i]);
    sinks[0].hook = [this](TestEvent&, Source* from) {
        EXPECT_TRUE(from->IsDispatching());
        EXPECT_EQ(from->RemoveSink(&sinks[1]), 0);
        EXPECT_TRUE(from->HasSink(&sinks[1]));  // still in the set being walked
        return true;
    };
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}, {2, 1}}));
    EXPECT_FALSE(source.HasSink(&sinks[1]));
    EXPECT_FALSE(source.IsDispatching());
}

TEST_F(EventSourceFixture, RemovalOfAnAlreadyCalledSinkKeepsItsCall)
{
    source.AddSink(&sinks[0]);
    source.AddSink(&sinks[1]);
    sinks[1].hook = [this](TestEvent&, Source* from) { from->RemoveSink(&sinks[0]); return true; };
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}, {1, 1}}));
    EXPECT_EQ(source.GetSinkCount(), 1u);
    EXPECT_TRUE(source.HasSink(&sinks[1]));
}

TEST_F(EventSourceFixture, SinkAddedDuringSendHearsOnlyTheNextEvent)
{
    source.AddSink(&sinks[0]);
    sinks[0].hook = [this](TestEvent&, Source* from) { from->AddSink(&sinks[3]); return true; };
    Send(1);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(source.HasSink(&sinks[3]));
    Send(2);
    EXPECT_EQ(log, (Calls{{0, 1}, {0, 2}, {3, 2}}));
}

TEST_F(EventSourceFixture, AdditionsApplyBeforeRemovalsWhateverTheirOrder)
{
    // Each row: what sinks[0] does to sinks[2] during one send.
    const struct {
        const char* name;
        bool removeFirst;
        bool registeredBefore;
    } cases[] = {
        {"remove then add a registered sink", true, true},
        {"add then remove a registered sink", false, true},
        {"add then remove a new sink", false, false},
    };
    for (const auto& c : cases) {
        Source local;
        local.AddSink(&sinks[0]);
        if (c.registeredBefore) local.AddSink(&sinks[2]);
        sinks[0].hook = [this, &c](TestEvent&, Source* from) {
            if (c.removeFirst) {
                from->RemoveSink(&sinks[2]);
                from->AddSink(&sinks[2]);
            } else {
                from->AddSink(&sinks[2]);
                from->RemoveSink(&sinks[2]);
            }
            return true;
        };
        TestEvent event;
        local.SendEvent(event);
        EXPECT_FALSE(local.HasSink(&sinks[2])) << c.name;
        EXPECT_TRUE(local.HasSink(&sinks[0])) << c.name;
    }
}

TEST_F(EventSourceFixture, SinkRemovingAndReaddingItselfEndsUnregistered)
{
    source.AddSink(&sinks[1]);
    sinks[1].hook = [this](TestEvent&, Source* from) {
        from->RemoveSink(&sinks[1]);
        from->AddSink(&sinks[1]);
        return true;
    };
    Send(1);
    EXPECT_FALSE(source.HasSink(&sinks[1]));
    EXPECT_FALSE(source.HasSinkSet());
}

TEST_F(EventSourceFixture, PendingChangesApplyEvenWhenASinkStopsTheWalk)
{
    source.AddSink(&sinks[0]);
    source.AddSink(&sinks[1]);
    sinks[0].hook = [this](TestEvent&, Source* from) {
        from->AddSink(&sinks[3]);
        from->RemoveSink(&sinks[1]);
        return false;
    };
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}}));
    EXPECT_FALSE(source.HasSink(&sinks[1]));
    EXPECT_TRUE(source.HasSink(&sinks[3]));
}

TEST_F(EventSourceFixture, SendFromInsideASendWalksTheSameSetAndDefersChanges)
{
    for (int i = 0; i < 3; ++i) source.AddSink(&sinks[i]);
    sinks[0].hook = [this](TestEvent& event, Source* from) {
        if (event.value == 1) {
            from->RemoveSink(&sinks[1]);
            from->AddSink(&sinks[3]);
            TestEvent inner;
            inner.value = 2;
            from->SendEvent(inner);
            // The inner send ended, but the outer one still runs.
            EXPECT_TRUE(from->IsDispatching());
            EXPECT_TRUE(from->HasSink(&sinks[1]));
            EXPECT_FALSE(from->HasSink(&sinks[3]));
        }
        return true;
    };
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}, {0, 2}, {2, 2}, {2, 1}}));
    EXPECT_FALSE(source.IsDispatching());
    EXPECT_FALSE(source.HasSink(&sinks[1]));
    EXPECT_TRUE(source.HasSink(&sinks[3]));
    EXPECT_EQ(source.GetSinkCount(), 3u);
}

TEST_F(EventSourceFixture, RemoveAllSinksDuringSendStopsFurtherCallsAndAppliesAfter)
{
    RecordingSink extra[2];
    for (int i = 0; i < 3; ++i) source.AddSink(&sinks[i]);
    sinks[0].hook = [&](TestEvent&, Source* from) {
        from->AddSink(&extra[0]);  // added before: removed with the rest
        EXPECT_EQ(from->RemoveAllSinks(), 0);
        EXPECT_EQ(from->GetSinkCount(), 3u);  // the walked set is untouched
        from->AddSink(&extra[1]);  // added after: stays
        return true;
    };
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}}));
    EXPECT_EQ(source.GetSinkCount(), 1u);
    EXPECT_TRUE(source.HasSink(&extra[1]));

    source.RemoveSink(&extra[1]);
    sinks[0].hook = nullptr;
    source.AddSink(&sinks[0]);
    sinks[0].hook = [](TestEvent&, Source* from) { from->RemoveAllSinks(); return true; };
    Send(2);
    EXPECT_FALSE(source.HasSinkSet());
}

TEST_F(EventSourceFixture, ThrowingSinkLeavesTheSourceUsable)
{
    source.AddSink(&sinks[0]);
    source.AddSink(&sinks[1]);
    sinks[0].hook = [this](TestEvent&, Source* from) -> bool {
        from->RemoveSink(&sinks[1]);
        throw 5;
    };
    TestEvent event;
    EXPECT_THROW(source.SendEvent(event), int);
    EXPECT_FALSE(source.IsDispatching());
    EXPECT_FALSE(source.HasSink(&sinks[1]));
    sinks[0].hook = nullptr;
    Send(3);
    EXPECT_EQ(log.back(), std::make_pair(0, 3));
}

TEST_F(EventSourceFixture, SourceDestroyedDuringItsOwnSendEndsTheSendSafely)
{
    // Destroyed by a sink, by a sink of an inner send, and by the filter:
    // no later sink is called and nothing touches the freed source.
    for (int mode = 0; mode < 3; ++mode) {
        log.clear();
        auto* doomed = new Source;
        for (int i = 0; i < 3; ++i) doomed->AddSink(&sinks[i]);
        sinks[0].hook = [&, mode](TestEvent& event, Source* from) {
            if (mode == 1 && event.value == 1) {
                TestEvent inner;
                inner.value = 2;
                from->SendEvent(inner);
                return true;
            }
            if (mode != 2) delete from;
            return true;
        };
        filter.hook = [mode](TestEvent&, Source* from) {
            if (mode == 2) delete from;
            return true;
        };
        doomed->SetFilter(&filter);
        TestEvent event;
        event.value = 1;
        EXPECT_EQ(doomed->SendEvent(event), 0);
        const Calls expected[] = {{{100, 1}, {0, 1}}, {{100, 1}, {0, 1}, {100, 2}, {0, 2}}, {{100, 1}}};
        EXPECT_EQ(log, expected[mode]) << mode;
    }
}

TEST_F(EventSourceFixture, ASoleSinkRemovedDuringItsCallHearsNoSendFromInsideAndLeavesAfter)
{
    // A source with one sink calls it straight; removals, additions, inner
    // sends, a throw and the source's end behave as with several sinks.
    source.AddSink(&sinks[0]);
    sinks[0].hook = [this](TestEvent& event, Source* from) {
        if (event.value == 1) {
            EXPECT_TRUE(from->IsDispatching());
            from->RemoveSink(&sinks[0]);
            from->AddSink(&sinks[3]);
            TestEvent inner;
            inner.value = 2;
            from->SendEvent(inner);
            EXPECT_TRUE(from->HasSink(&sinks[0]));
        }
        return true;
    };
    Send(1);
    EXPECT_EQ(log, (Calls{{0, 1}}));
    EXPECT_FALSE(source.IsDispatching());
    EXPECT_FALSE(source.HasSink(&sinks[0]));
    EXPECT_TRUE(source.HasSink(&sinks[3]));
    EXPECT_EQ(source.GetSinkCount(), 1u);

    sinks[3].hook = [](TestEvent& event, Source*) -> bool {
        if (event.value == 3) throw 5;
        return true;
    };
    TestEvent thrown;
    thrown.value = 3;
    EXPECT_THROW(source.SendEvent(thrown), int);
    EXPECT_FALSE(source.IsDispatching());
    Send(4);
    EXPECT_EQ(log, (Calls{{0, 1}, {3, 3}, {3, 4}}));

    auto* doomed = new Source;
    doomed->AddSink(&sinks[1]);
    sinks[1].hook = [](TestEvent&, Source* from) {
        delete from;
        return true;
    };
    TestEvent last;
    last.value = 5;
    EXPECT_EQ(doomed->SendEvent(last), 0);
    EXPECT_EQ(log.back(), std::make_pair(1, 5));
}
