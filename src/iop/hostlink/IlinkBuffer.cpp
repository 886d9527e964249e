#include "iop/hostlink/IlinkBuffer.h"

#include <cstring>

#include "platform/ieee1394/Ieee1394.h"
#include "platform/iop/IopKernel.h"

namespace lnkhost {
namespace {

constexpr uint32_t kFlagBits = 0x666;

uint8_t gReadMemory[kReadBufferSize];
uint8_t gReadStage[kReadBufferSize];
uint8_t gWriteStage[kWriteBufferSize];

_IlinkBuffer gReadBuffer;
_IlinkBuffer gWriteBuffer;
int32_t gEvfOkToWrite = -1;
int32_t gEvfOkToRead = -1;
int64_t giPendingLength = -1;
uint32_t gulOkToWriteCounter = 1;
bool gbLinkUp = false;

uint32_t GetBigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBigEndian(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

// The host writes into the read buffer.
int32_t WriteIndication(void* arg, uint32_t offset, const uint8_t* data, uint32_t size)
{
    _IlinkBuffer* buffer = static_cast<_IlinkBuffer*>(arg);
    // Nothing the host sends may land outside the buffer.
    if (offset > buffer->ulSize || size > buffer->ulSize - offset) return SCE1394ERR_ADDRESS;
    uint8_t incoming[kReadBufferSize];
    std::memcpy(incoming, data, size);
    iop::WaitSema(buffer->LocalBufferSem);
    if (offset == 0) iop::SetEventFlag(gEvfOkToWrite, kFlagBits);
    if (offset == 4 && size >= 4) {
        const uint32_t announced = GetBigEndian(incoming);
        if (announced > buffer->ulSize - 4) {
            // A frame that could never complete inside the buffer.
            iop::SignalSema(buffer->LocalBufferSem);
            return SCE1394ERR_SIZE;
        }
        giPendingLength = announced;
        std::memset(incoming, 0, 4);
    }
    bool complete = false;
    if (giPendingLength >= 0 && uint64_t(offset) + size == uint64_t(giPendingLength) + 4) {
        complete = true;
    }
    std::memcpy(buffer->pcLocalBuffer + offset, incoming, size);
    if (complete) {
        PutBigEndian(buffer->pcLocalBuffer + 4, uint32_t(giPendingLength));
        giPendingLength = -1;
        iop::SetEventFlag(gEvfOkToRead, kFlagBits);
    }
    iop::SignalSema(buffer->LocalBufferSem);
    return SCE1394ERR_OK;
}

int32_t ReadIndication(void* arg, uint32_t offset, uint8_t* out, uint32_t size)
{
    _IlinkBuffer* buffer = static_cast<_IlinkBuffer*>(arg);
    if (offset > buffer->ulSize || size > buffer->ulSize - offset) return SCE1394ERR_ADDRESS;
    iop::WaitSema(buffer->LocalBufferSem);
    std::memcpy(out, buffer->pcLocalBuffer + offset, size);
    iop::SignalSema(buffer->LocalBufferSem);
    return SCE1394ERR_OK;
}

int32_t CreateFlag()
{
    iop::iop_event_t param;
    param.attr = 2;   // several waiters allowed
    param.bits = 0;
    return iop::CreateEventFlag(&param);
}

}  // namespace

int32_t IlinkBuffer_Create(_IlinkBuffer* buffer, int32_t bLocal, int32_t nodeId, uint32_t size, uint16_t offsetHigh,
                           uint32_t offsetLow)
{
    std::memset(buffer, 0, sizeof *buffer);
    buffer->bLocal = bLocal;
    buffer->iNodeId = nodeId;
    buffer->usOffsetHigh = offsetHigh;
    buffer->ulOffsetLow = offsetLow;
    buffer->ulSize = size;
    buffer->LocalBufferSem = -1;
    buffer->iRemoteTransactionContext = -1;
    if (bLocal) {
        if (size > kReadBufferSize) return -1;
        buffer->pcLocalBuffer = gReadMemory;
        buffer->pcPreWriteBuffer = gReadStage;
        iop::iop_sema_t sema;
        sema.initial = 1;
        sema.max = 1;
        buffer->LocalBufferSem = iop::CreateSema(&sema);
        if (buffer->LocalBufferSem < 0) return buffer->LocalBufferSem;
        gEvfOkToWrite = CreateFlag();
        gEvfOkToRead = CreateFlag();
        return sce1394TrDataInd(offsetHigh, offsetLow, size, WriteIndication, ReadIndication, buffer);
    }
    if (size > kWriteBufferSize) return -1;
    buffer->pcPreWriteBuffer = gWriteStage;
    buffer->iRemoteTransactionContext = sce1394TrAlloc(nodeId, 2);
    return buffer->iRemoteTransactionContext < 0 ? buffer->iRemoteTransactionContext : 0;
}

uint32_t IlinkBuffer_SetWriteData(_IlinkBuffer* buffer, uint32_t offset, const void* data, uint32_t count)
{
    if (offset > buffer->ulSize || count > buffer->ulSize - offset) return 0;
    if (count) std::memcpy(buffer->pcPreWriteBuffer + offset, data, count);
    return count;
}

uint32_t IlinkBuffer_Write(_IlinkBuffer* buffer, uint32_t offset, uint32_t count)
{
    if (offset > buffer->ulSize || count > buffer->ulSize - offset || count == 0) return 0;
    if (buffer->bLocal) {
        iop::WaitSema(buffer->LocalBufferSem);
        std::memcpy(buffer->pcLocalBuffer + offset, buffer->pcPreWriteBuffer + offset, count);
        iop::SignalSema(buffer->LocalBufferSem);
        return count;
    }
    const int32_t generation = sce1394SbGenNumber();
    const int32_t result = sce1394TrWrite(buffer->iRemoteTransactionContext, buffer->usOffsetHigh,
                                          buffer->ulOffsetLow + offset, int32_t(count),
                                          buffer->pcPreWriteBuffer + offset, generation);
    if (result < 0)
        iop::Kprintf("sce1394TrWrite(0x%x,0x%x,0x%x, %d, 0x%x) returned %d\n",
                     unsigned(buffer->iRemoteTransactionContext), unsigned(buffer->usOffsetHigh),
                     unsigned(buffer->ulOffsetLow + offset), int(count), unsigned(generation), int(result));
    return count;
}

uint32_t IlinkBuffer_Read(_IlinkBuffer* buffer, uint32_t offset, void* out, uint32_t count)
{
    if (!buffer->bLocal) {
        if (offset > buffer->ulSize || count > buffer->ulSize - offset || count == 0) return 0;
        const int32_t generation = sce1394SbGenNumber();
        const int32_t result =
            sce1394TrRead(buffer->iRemoteTransactionContext, buffer->usOffsetHigh, buffer->ulOffsetLow + offset,
                          int32_t(count), out, generation);
        if (result < 0)
            iop::Kprintf("sce1394TrRead(0x%x,0x%x,0x%x, %d, 0x%x) returned %d\n",
                         unsigned(buffer->iRemoteTransactionContext), unsigned(buffer->usOffsetHigh),
                         unsigned(buffer->ulOffsetLow + offset), int(count), unsigned(generation), int(result));
        return count;
    }
    if (offset > buffer->ulSize) return 0;
    if (count > buffer->ulSize - offset) count = buffer->ulSize - offset;
    if (count == 0) return 0;
    iop::WaitSema(buffer->LocalBufferSem);
    std::memcpy(out, buffer->pcLocalBuffer + offset, count);
    iop::SignalSema(buffer->LocalBufferSem);
    return count;
}

int32_t IlinkSetup(int32_t remoteNode)
{
    if (gbLinkUp) return 0;
    int32_t result = IlinkBuffer_Create(&gReadBuffer, 1, sce1394SbNodeId(), kReadBufferSize, 0, 0);
    if (result < 0) return result;
    result = IlinkBuffer_Create(&gWriteBuffer, 0, remoteNode, kWriteBufferSize, 2, 0);
    if (result < 0) return result;
    if (sce1394TrSetBlockSize(gWriteBuffer.iRemoteTransactionContext, 512) < 0)
        iop::Kprintf("sce1394TrSetBlockSize(0x%x,%d) failed\n", unsigned(gWriteBuffer.iRemoteTransactionContext), 512);
    if (sce1394ConfSet(SCE1394CF_TRSIZE_SLAVE, 2048) < 0)
        iop::Kprintf("sce1394ConfSet(SCE1394CF_TRSIZE_SLAVE,2048) failed!\n");
    if (sce1394ConfSet(SCE1394CF_TRSIZE_MASTER, 512) < 0)
        iop::Kprintf("sce1394ConfSet(SCE1394CF_TRSIZE_MASTER,512) failed!\n");
    iop::DelayThread(1000);
    iop::WaitSema(gReadBuffer.LocalBufferSem);
    std::memset(gReadMemory, 0, 8);
    iop::SignalSema(gReadBuffer.LocalBufferSem);
    gbLinkUp = true;
    return 0;
}

int32_t _ilink_Write(const void* data, uint32_t count, uint32_t* sent)
{
    *sent = 0;
    if (count > kMaxFramePayload) return -1;
    iop::WaitEventFlag(gEvfOkToWrite, kFlagBits, iop::WEF_OR | iop::WEF_CLEAR, nullptr);
    const uint32_t zero = 0;
    iop::WaitSema(gReadBuffer.LocalBufferSem);
    std::memcpy(gReadMemory, &zero, 4);
    iop::SignalSema(gReadBuffer.LocalBufferSem);
    uint8_t length[4];
    PutBigEndian(length, count);
    IlinkBuffer_SetWriteData(&gWriteBuffer, 4, length, 4);
    IlinkBuffer_SetWriteData(&gWriteBuffer, 8, data, count);
    const uint32_t written = IlinkBuffer_Write(&gWriteBuffer, 4, count + 4);
    *sent = written >= 4 ? written - 4 : 0;
    return 0;
}

void _ilink_SendOkToWrite()
{
    IlinkBuffer_SetWriteData(&gWriteBuffer, 0, &gulOkToWriteCounter, 4);
    IlinkBuffer_Write(&gWriteBuffer, 0, 4);
    ++gulOkToWriteCounter;
}

int32_t _ilink_Read(void* data, uint32_t count, uint32_t* read)
{
    *read = 0;
    iop::WaitEventFlag(gEvfOkToRead, kFlagBits, iop::WEF_OR | iop::WEF_CLEAR, nullptr);
    if (count > kMaxReplyPayload) count = kMaxReplyPayload;
    iop::WaitSema(gReadBuffer.LocalBufferSem);
    std::memset(gReadMemory + 4, 0, 4);
    iop::SignalSema(gReadBuffer.LocalBufferSem);
    const uint32_t got = IlinkBuffer_Read(&gReadBuffer, 8, data, count);
    if (got == 0) iop::Kprintf("*** ilink_read error. IlinkBuffer_Read returned 0\n");
    *read = got;
    _ilink_SendOkToWrite();
    return 0;
}

void ResetIlinkBuffers()
{
    std::memset(gReadMemory, 0, sizeof gReadMemory);
    std::memset(gReadStage, 0, sizeof gReadStage);
    std::memset(gWriteStage, 0, sizeof gWriteStage);
    std::memset(&gReadBuffer, 0, sizeof gReadBuffer);
    std::memset(&gWriteBuffer, 0, sizeof gWriteBuffer);
    gEvfOkToWrite = -1;
    gEvfOkToRead = -1;
    giPendingLength = -1;
    gulOkToWriteCounter = 1;
    gbLinkUp = false;
}

}  // namespace lnkhost
