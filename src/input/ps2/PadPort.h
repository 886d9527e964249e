#pragma once
// One record per pad port, made on the port's first use and kept: the
// port's last data, whether the pad library has the port open, and the
// library's work area. Opening the first port starts the pad back end (the
// USB link, then the pad library); a start that fails is tried again at the
// next opening.
#include <cstdint>

#include "input/ps2/PadData.h"

class CPadPort {
public:
    static constexpr uint32_t kPortCount = 2;
    static constexpr uint32_t kDmaSize = 256;

    explicit CPadPort(uint32_t port) : mPort(port) {}

    uint32_t mPort;
    CPadData mData;
    uint8_t mOpen = 0;
    alignas(64) uint8_t mDma[kDmaSize] = {};
};

// The port's data after one read; the record is made and opened on first
// use. Null for a port without a record slot.
CPadData* GetPadData(uint32_t port);
// One read of an open port (a closed one keeps its data): state 6 or 2 takes
// a good block and counts it, state 0 marks the data invalid and counts.
CPadData* ReadPadPort(CPadPort& port);
// Starts the back end when needed, then opens the port and reads it once:
// 0, or 1 with the failure logged.
int32_t OpenPadPort(CPadPort& port);
void ClosePadPort(CPadPort& port);
bool IsPadBackEndStarted();
// The port's record, null before its first use.
CPadPort* FindPadPort(uint32_t port);
// Forgets the port records and the back end's start (tests start over).
void ResetPadPorts();
