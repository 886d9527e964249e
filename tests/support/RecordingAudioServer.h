#pragma once
// A stand-in for ZOVAUDIO's remote-call server on the I/O processor: it
// keeps every request (function number and argument bytes) in arrival order
// and answers each with a chosen word 0.
#include <cstdint>
#include <vector>

struct AudioRequest {
    uint32_t fno;
    std::vector<uint8_t> bytes;
};

namespace RecordingAudioServer {

// Starts the server's thread on the I/O processor and waits until its server
// is registered; false when the thread could not start or the I/O processor
// stopped before.
bool Start();
// The requests received since the last call.
std::vector<AudioRequest> Take();
// Word 0 of every later answer (0 at first).
void SetAnswer(int32_t word);

}  // namespace RecordingAudioServer
