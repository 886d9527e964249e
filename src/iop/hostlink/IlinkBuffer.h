#pragma once
// The host link's two buffers and its frames. The read buffer is 2048 bytes
// of this module's memory that the host writes into (1394 offset 0); the
// write buffer is a 512-byte window in the host's memory (node 0xFFC1,
// offset high 2) that this module writes to. A frame is the okay-to-write
// word, a big-endian length and the payload; each side waits for the
// other's okay-to-write word before it sends the next frame.
#include <cstdint>

namespace lnkhost {

struct _IlinkBuffer {
    int32_t bLocal;                     // 1: our memory, 0: a window in the host's
    int32_t iNodeId;
    int32_t iRemoteTransactionContext;  // for a remote buffer
    uint8_t* pcLocalBuffer;
    uint8_t* pcPreWriteBuffer;          // outgoing data is assembled here
    uint16_t usOffsetHigh;
    uint32_t ulOffsetLow;
    int32_t LocalBufferSem;
    uint32_t ulSize;
};

constexpr uint32_t kReadBufferSize = 2048;
constexpr uint32_t kWriteBufferSize = 512;
constexpr uint32_t kMaxFramePayload = kWriteBufferSize - 8;   // 504: one request packet
constexpr uint32_t kMaxReplyPayload = kReadBufferSize - 8;    // 2040
constexpr int32_t kHostNode = 0xFFC1;

// Creates a buffer: a local one gets memory, its semaphore and the host's
// data indications; a remote one a transaction context. 0 or an error.
int32_t IlinkBuffer_Create(_IlinkBuffer* buffer, int32_t bLocal, int32_t nodeId, uint32_t size, uint16_t offsetHigh,
                           uint32_t offsetLow);
// Stages count bytes at offset of the pre-write memory; the bytes staged.
uint32_t IlinkBuffer_SetWriteData(_IlinkBuffer* buffer, uint32_t offset, const void* data, uint32_t count);
// Sends count staged bytes from offset (remote: one 1394 write; local: a
// copy under the semaphore); the bytes written.
uint32_t IlinkBuffer_Write(_IlinkBuffer* buffer, uint32_t offset, uint32_t count);
// Copies count bytes from offset of a local buffer; the bytes copied.
uint32_t IlinkBuffer_Read(_IlinkBuffer* buffer, uint32_t offset, void* out, uint32_t count);

// Link set-up: both buffers, the event flags, the transfer sizes. 0 or an
// error; done once.
int32_t IlinkSetup(int32_t remoteNode);
// One frame each way; the count moved goes to the out word. A frame longer
// than the host's window is refused (0 sent); a read never copies more than
// a reply can hold.
int32_t _ilink_Write(const void* data, uint32_t count, uint32_t* sent);
int32_t _ilink_Read(void* data, uint32_t count, uint32_t* read);
// Tells the host that it may write its next frame.
void _ilink_SendOkToWrite();

// Back to load time (tests and the reboot).
void ResetIlinkBuffers();

}  // namespace lnkhost
