#pragma once
// The IEEE 1394 library of the I/O processor, standing in for a bus with two
// nodes: the console (node 0xFFC0) and a development host (node 0xFFC1)
// whose side is a CIeee1394HostNode attached in the same process. The
// console's calls reach the host's memory at once; the host's writes and
// reads into the console's registered ranges are delivered as data
// indications on the library's own I/O-processor thread (indications may
// take semaphores), and the host waits until each one is done.
#include <cstdint>
#include <vector>

// Results: 0 or a negative error.
enum : int32_t {
    SCE1394ERR_OK = 0,
    SCE1394ERR_ERROR = -1,
    SCE1394ERR_NOT_INITIALIZED = -2,
    SCE1394ERR_INVALID_ARGUMENT = -3,
    SCE1394ERR_NO_NODE = -4,
    SCE1394ERR_GENERATION = -5,
    SCE1394ERR_ADDRESS = -6,
    SCE1394ERR_SIZE = -7,
};

constexpr int32_t kIeee1394ConsoleNode = 0xFFC0;
constexpr int32_t kIeee1394HostNode = 0xFFC1;

// Transaction-context attributes and configuration keys.
enum : int32_t { SCE1394TR_SPEED = 1, SCE1394TR_BLOCKSIZE = 2 };
enum : int32_t { SCE1394CF_TRSIZE_SLAVE = 1, SCE1394CF_TRSIZE_MASTER = 2 };

// Data indications for host accesses to a registered local range; offset is
// relative to the range. A write indication answers 0 to accept the write,
// a negative error to refuse it; a read indication fills out.
using Sce1394WriteInd = int32_t (*)(void* arg, uint32_t offset, const uint8_t* data, uint32_t size);
using Sce1394ReadInd = int32_t (*)(void* arg, uint32_t offset, uint8_t* out, uint32_t size);

int32_t sce1394Initialize(void* reserved);
int32_t sce1394SbEui64(uint32_t* eui64);  // two words: high, low
int32_t sce1394SbNodeId();
int32_t sce1394SbEnable();
// Adds a unit directory of count quadlets; answers the unit's number.
int32_t sce1394UnitAdd(const uint32_t* quadlets, int32_t count);
int32_t sce1394SbReset();
int32_t sce1394SbGenNumber();
// A transaction context for a node: its number (0 or above) or an error.
int32_t sce1394TrAlloc(int32_t nodeId, int32_t speed);
int32_t sce1394TrSet(int32_t context, int32_t attribute, int32_t value);
inline int32_t sce1394TrSetBlockSize(int32_t context, int32_t size)
{
    return sce1394TrSet(context, SCE1394TR_BLOCKSIZE, size);
}
// Writes and reads in the context's node's address space. nbytes moves in
// pieces of the block size (and at most the master transfer size); a
// generation other than the bus's is refused.
int32_t sce1394TrWrite(int32_t context, uint16_t offsetHigh, uint32_t offsetLow, int32_t nbytes, const void* buffer,
                       int32_t generation);
int32_t sce1394TrRead(int32_t context, uint16_t offsetHigh, uint32_t offsetLow, int32_t nbytes, void* buffer,
                      int32_t generation);
int32_t sce1394TrDataInd(uint16_t offsetHigh, uint32_t offsetLow, uint32_t size, Sce1394WriteInd writeInd,
                         Sce1394ReadInd readInd, void* arg);
int32_t sce1394ConfSet(int32_t key, int32_t value);

// ------------------------------------------------------------ host side

class CIeee1394HostNode {
public:
    virtual ~CIeee1394HostNode() = default;
    // The console's transactions into the host's memory: 0 or an error.
    virtual int32_t OnConsoleWrite(uint16_t offsetHigh, uint32_t offsetLow, const uint8_t* data, uint32_t size) = 0;
    virtual int32_t OnConsoleRead(uint16_t offsetHigh, uint32_t offsetLow, uint8_t* out, uint32_t size) = 0;
    // Bus reset, unit directories or registered ranges changed.
    virtual void OnConsoleChanged() = 0;
};

// One host at a time; detaching waits for a console transaction in progress.
void AttachIeee1394Host(CIeee1394HostNode* host);
void DetachIeee1394Host(CIeee1394HostNode* host);
// The host's transactions to the console: they block until the console's
// indication has run; 0 or an error (no such range, too large, console not
// on the bus, refused by the indication).
int32_t Ieee1394HostWrite(uint16_t offsetHigh, uint32_t offsetLow, const void* data, uint32_t size);
int32_t Ieee1394HostRead(uint16_t offsetHigh, uint32_t offsetLow, void* out, uint32_t size);
// The console's unit directories as a host sees them (none while the
// console is not enabled on the bus).
std::vector<std::vector<uint32_t>> Ieee1394ConsoleUnits();

// Test seams: the configured sizes, transactions counted, a forced failure
// of the console's next n writes, and the reboot's reset.
struct Ieee1394Stats {
    int32_t consoleWrites = 0;
    int32_t consoleReads = 0;
    int32_t hostWrites = 0;
    int32_t hostReads = 0;
    int32_t slaveSize = 0;
    int32_t masterSize = 0;
    int32_t generation = 0;
};
Ieee1394Stats GetIeee1394Stats();
void FailNextIeee1394ConsoleWrites(int32_t n);
void ResetIeee1394();
