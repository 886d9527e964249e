#pragma once
// Event sources and sinks. A source keeps its sinks in a set ordered by the
// sinks' addresses (each at most once) plus an optional filter that is asked
// first; a send calls the sinks in address order until one answers false.
// Sinks added or removed while a send runs take effect when the outermost
// send of that source ends, additions before removals. The source never
// owns a sink: whoever owns a sink removes it from every source before the
// sink goes.
#include <cstdint>
#include <memory>
#include <new>
#include <set>

#include "core/EventSinkNodes.h"

template <class S, class E>
class CEventSource;

// The listener interface for one event type. The event belongs to the
// sender; a sink may look at (and fill in) it only during its call.
template <class E>
class CEventSink {
public:
    using EventType = E;
    using SourceType = CEventSource<CEventSink<E>, E>;

    // True lets the send go on to the next sink; false stops it.
    virtual bool HandleEvent(E& event, SourceType* source) = 0;

protected:
    CEventSink() = default;
    CEventSink(const CEventSink&) = default;
    CEventSink& operator=(const CEventSink&) = default;
    ~CEventSink() = default;
};

template <class S, class E>
class CEventSource {
public:
    using SinkType = S;
    using EventType = E;

    enum : uint8_t {
        kKeepSinkSet = 0x01,  // the sink set is made at construction and kept
        kDispatching = 0x02,  // set while SendEvent walks the sinks
    };

    // keepSinkSet: create the (empty) sink set now and never free it while
    // the source lives; otherwise the set exists only while it holds sinks.
    explicit CEventSource(bool keepSinkSet = false)
    {
        if (keepSinkSet) {
            m_flags = kKeepSinkSet;
            m_pSinks = MakeSinkSet();
        }
    }
    CEventSource(const CEventSource&) = delete;
    CEventSource& operator=(const CEventSource&) = delete;

    // Frees the sink set and forgets the filter; the sinks are not told.
    // Sends still running (the source destroyed from inside one) end safely.
    virtual ~CEventSource()
    {
        m_pFilter = nullptr;
        for (SSendFrame* frame = m_pSendFrames; frame; frame = frame->outer) frame->destroyed = true;
    }

    // 0; a null sink is ignored. During a send the addition waits until it ends.
    virtual int32_t AddSink(S* sink)
    {
        if (!sink) return 0;
        if (m_dispatchDepth > 0) {
            Pending().added.insert(sink);
            return 0;
        }
        if (!m_pSinks) m_pSinks = MakeSinkSet();
        m_pSinks->insert(sink);
        return 0;
    }

    // 0, or 1 for a null sink or a source without a sink set. During a send
    // the removal waits until it ends (a sink not yet called is skipped).
    virtual int32_t RemoveSink(S* sink)
    {
        if (!sink || !m_pSinks) return 1;
        if (m_dispatchDepth > 0) {
            Pending().removed.insert(sink);
            return 0;
        }
        m_pSinks->erase(sink);
        FreeEmptySet();
        return 0;
    }

    // 0. During a send every registered sink, and every sink waiting to be
    // added, is recorded as removed instead, so the set being walked stays
    // intact and no further sink hears that event.
    virtual int32_t RemoveAllSinks()
    {
        if (m_dispatchDepth > 0) {
            if (!m_pSinks) return 0;
            SPending& pending = Pending();
            pending.removed.insert(m_pSinks->begin(), m_pSinks->end());
            pending.removed.insert(pending.added.begin(), pending.added.end());
            return 0;
        }
        if (m_pSinks) m_pSinks->clear();
        FreeEmptySet();
        return 0;
    }

    // A non-null sink becomes the filter; null is ignored.
    virtual void SetFilter(S* sink)
    {
        if (sink) m_pFilter = sink;
    }
    virtual void ClearFilter() { m_pFilter = nullptr; }

    // Reserved query; every source answers 0.
    virtual uint32_t QuerySource() { return 0; }

    // Asks the filter, then the sinks in address order until one answers
    // false; then applies the changes made during the send. Always 0. A send
    // from inside a send of the same source is allowed: it walks the same
    // set, and the changes wait for the outermost send.
    virtual int32_t SendEvent(E& event)
    {
        // The filter or a sink may destroy the source during its call: such
        // a send ends at once, calls no further sink and never touches the
        // source again.
        SSendFrame frame(this);
        if (m_pFilter) {
            const bool goOn = m_pFilter->HandleEvent(event, this);
            if (frame.destroyed || !goOn) return 0;
        }
        if (!m_pSinks) return 0;
        // The guard ends the send even when a sink throws, so the source is
        // never left marked as dispatching.
        struct SDispatch {
            CEventSource* source;
            const SSendFrame& frame;
            SDispatch(CEventSource* s, const SSendFrame& f) : source(s), frame(f)
            {
                ++source->m_dispatchDepth;
                source->m_flags |= kDispatching;
            }
            ~SDispatch()
            {
                if (frame.destroyed) return;
                if (--source->m_dispatchDepth > 0) return;
                source->m_flags &= static_cast<uint8_t>(~kDispatching);
                source->ApplyPending();
            }
        } dispatch(this, frame);
        // A sole sink (a device feeding the input manager) is called without
        // walking the set, skipped as the walk would skip it.
        if (m_pSinks->size() == 1) {
            S* sink = *m_pSinks->begin();
            if (!(m_pPending && m_pPending->removed.count(sink))) sink->HandleEvent(event, this);
            return 0;
        }
        // Nothing changes the set while the send runs, so walking it is safe.
        for (auto it = m_pSinks->begin(); it != m_pSinks->end(); ++it) {
            S* sink = *it;
            if (m_pPending && m_pPending->removed.count(sink)) continue;
            const bool goOn = sink->HandleEvent(event, this);
            if (frame.destroyed) return 0;
            if (!goOn) break;
        }
        return 0;
    }

    // True when a send would call this sink alone: no filter, no send under
    // way, and it the only sink. Its sender may then hand it the event
    // without the send.
    bool IsSoleSink(const S* sink) const
    {
        return !m_pFilter && m_dispatchDepth == 0 && m_pSinks && m_pSinks->size() == 1 &&
               *m_pSinks->begin() == sink;
    }

    // Inspection.
    bool HasSinks() const { return m_pSinks && !m_pSinks->empty(); }
    bool HasSinkSet() const { return m_pSinks != nullptr; }
    bool HasFilter() const { return m_pFilter != nullptr; }
    bool HasSink(const S* sink) const { return m_pSinks && m_pSinks->count(const_cast<S*>(sink)); }
    size_t GetSinkCount() const { return m_pSinks ? m_pSinks->size() : 0; }
    S* GetFilter() const { return m_pFilter; }
    bool IsDispatching() const { return (m_flags & kDispatching) != 0; }
    uint8_t GetSourceFlags() const { return m_flags; }

private:
    // Ordered by address; the nodes come from the thread's recycled ones,
    // so sinks that come and go take nothing from the heap once warm.
    using SinkSet = std::set<S*, std::less<S*>, TEventSinkNodeAllocator<S*>>;

    // One running send, innermost first: the destructor marks them all. A
    // frame lives on the stack of its send and takes itself off the source
    // when it ends, unless the source has gone: the address the source keeps
    // never outlives the frame (the optimiser cannot see that).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    struct SSendFrame {
        CEventSource* source;
        SSendFrame* outer;
        bool destroyed = false;
        explicit SSendFrame(CEventSource* s) : source(s), outer(s->m_pSendFrames) { s->m_pSendFrames = this; }
        ~SSendFrame()
        {
            if (!destroyed) source->m_pSendFrames = outer;
        }
        SSendFrame(const SSendFrame&) = delete;
        SSendFrame& operator=(const SSendFrame&) = delete;
    };
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // The set itself takes a recycled node too, where it fits one.
    struct SSinkSetDeleter {
        void operator()(SinkSet* set) const noexcept
        {
            set->~SinkSet();
            if constexpr (sizeof(SinkSet) <= EventSinkNodes::kNodeSize)
                EventSinkNodes::Give(set);
            else
                ::operator delete(set);
        }
    };
    using SinkSetPtr = std::unique_ptr<SinkSet, SSinkSetDeleter>;
    static SinkSetPtr MakeSinkSet()
    {
        void* memory = nullptr;
        if constexpr (sizeof(SinkSet) <= EventSinkNodes::kNodeSize)
            memory = EventSinkNodes::Take();
        else
            memory = ::operator new(sizeof(SinkSet));
        return SinkSetPtr(new (memory) SinkSet());
    }

    struct SPending {
        SinkSet removed;
        SinkSet added;
    };

    SPending& Pending()
    {
        if (!m_pPending) m_pPending = std::make_unique<SPending>();
        return *m_pPending;
    }

    void FreeEmptySet()
    {
        if (m_pSinks && m_pSinks->empty() && !(m_flags & kKeepSinkSet)) m_pSinks.reset();
    }

    void ApplyPending()
    {
        if (!m_pPending) return;
        std::unique_ptr<SPending> pending = std::move(m_pPending);
        if (!pending->added.empty()) {
            if (!m_pSinks) m_pSinks = MakeSinkSet();
            m_pSinks->insert(pending->added.begin(), pending->added.end());
        }
        if (m_pSinks) {
            for (S* sink : pending->removed) m_pSinks->erase(sink);
        }
        FreeEmptySet();
    }

    SinkSetPtr m_pSinks;
    S* m_pFilter = nullptr;
    uint8_t m_flags = 0;
    uint32_t m_dispatchDepth = 0;
    std::unique_ptr<SPending> m_pPending;
    SSendFrame* m_pSendFrames = nullptr;
};
