#pragma once
// The program's side of the stream-end notice until the audio client
// exists: a handler for inter-processor command 0 that keeps every notice
// word (the header's option word) in arrival order.
#include <cstdint>
#include <vector>

class StreamNotices {
public:
    // Installs the command table and the handler for command 0.
    StreamNotices();
    // Removes the handler.
    ~StreamNotices();
    StreamNotices(const StreamNotices&) = delete;
    StreamNotices& operator=(const StreamNotices&) = delete;

    // Waits until the commands already sent have been handled, then answers
    // and forgets the words received.
    std::vector<uint32_t> Take();
};
