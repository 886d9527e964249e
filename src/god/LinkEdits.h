#pragma once
// One count of the edits of the links that a frame may keep copies of
// between frames: a game object's enabled flag, its affiliation and its
// scene node, a targeter's current target entry and its include and
// exclude filters, and a target entry or an object going away. A keeper
// notes the count with its copies and makes them again once the count has
// moved; every writer of those links bumps it. It lives down here so that
// every writer can reach it.
#include <atomic>
#include <cstdint>

class CLinkEdits {
public:
    static uint64_t Get() { return sCount.load(std::memory_order_relaxed); }
    static void Note() { sCount.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> sCount{0};
};
