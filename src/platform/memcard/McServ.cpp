#include "platform/memcard/McServ.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"
#include "platform/memcard/McCardStore.h"
#include "platform/sif/SifRpc.h"

namespace mc {
namespace {

alignas(16) uint8_t gReceive[kMcRpcBufferSize];
alignas(16) uint8_t gReply[kMcRpcBufferSize];
iop::SifRpcServerData gServerData;
iop::SifRpcDataQueue gQueue;
bool gbStartedSinceReset = false;

// The zero-terminated texts of a request, each wholly inside its bytes.
bool ReadTexts(const char* text, int32_t size, std::string* out, int count)
{
    int32_t offset = 0;
    for (int i = 0; i < count; ++i) {
        if (offset >= size) return false;
        const void* nul = std::memchr(text + offset, 0, size_t(size - offset));
        if (!nul) return false;
        const int32_t length = int32_t(static_cast<const char*>(nul) - (text + offset));
        out[i].assign(text + offset, size_t(length));
        offset += length + 1;
    }
    return true;
}

void* Serve(int32_t, void* data, int32_t size)
{
    McReplyHeader reply{};
    reply.result = kMcErrFailed;
    uint8_t* payload = gReply + sizeof reply;
    McRequestHeader request;
    if (size >= int32_t(sizeof request)) {
        std::memcpy(&request, data, sizeof request);
        const char* text = static_cast<const char*>(data) + sizeof request;
        const int32_t rest = size - int32_t(sizeof request);
        std::string names[2];
        const bool textFits = request.textSize >= 0 && request.textSize <= rest;
        const int32_t textSize = textFits ? request.textSize : 0;
        switch (request.command) {
        case kCmdInfo: {
            McInfo info;
            reply.result = McCardInfo(request.port, info);
            reply.info[0] = info.type;
            reply.info[1] = info.freeClusters;
            reply.info[2] = info.formatted;
            break;
        }
        case kCmdOpen:
            if (textFits && ReadTexts(text, textSize, names, 1))
                reply.result = McCardOpen(request.port, names[0], request.arg0);
            break;
        case kCmdClose: reply.result = McCardClose(request.arg0); break;
        case kCmdRead:
            if (request.arg1 >= 0 && request.arg1 <= kMcMaxTransfer) {
                reply.result = McCardRead(request.arg0, payload, request.arg1);
                reply.dataSize = std::max(0, reply.result);
            }
            break;
        case kCmdWrite:
            // Only bytes that came with the request are written.
            if (request.arg1 >= 0 && request.arg1 == rest)
                reply.result = McCardWrite(request.arg0, reinterpret_cast<const uint8_t*>(text), request.arg1);
            break;
        case kCmdSeek: reply.result = McCardSeek(request.arg0, request.arg1, request.arg2); break;
        case kCmdMkdir:
            if (textFits && ReadTexts(text, textSize, names, 1))
                reply.result = McCardMakeDirectory(request.port, names[0]);
            break;
        case kCmdChdir:
            if (textFits && ReadTexts(text, textSize, names, 1)) {
                std::string previous;
                reply.result = McCardChangeDirectory(request.port, names[0], previous);
                if (reply.result == kMcOk) {
                    const size_t length = std::min<size_t>(previous.size(), kMcMaxDirectoryName - 1);
                    std::memcpy(payload, previous.data(), length);
                    payload[length] = 0;
                    reply.dataSize = int32_t(length + 1);
                }
            }
            break;
        case kCmdGetDir:
            if (textFits && ReadTexts(text, textSize, names, 1)) {
                std::vector<McDirEntry> entries;
                const int32_t most = std::clamp(request.arg1, 0, int32_t(kMcMaxTransfer / sizeof(McDirEntry)));
                reply.result = McCardListDirectory(request.port, names[0], uint32_t(request.arg0), most, entries);
                if (!entries.empty()) std::memcpy(payload, entries.data(), entries.size() * sizeof(McDirEntry));
                reply.dataSize = int32_t(entries.size() * sizeof(McDirEntry));
            }
            break;
        case kCmdRename:
            if (textFits && ReadTexts(text, textSize, names, 2))
                reply.result = McCardRename(request.port, names[0], names[1]);
            break;
        case kCmdDelete:
            if (textFits && ReadTexts(text, textSize, names, 1)) reply.result = McCardDelete(request.port, names[0]);
            break;
        case kCmdFormat: reply.result = McCardFormat(request.port); break;
        case kCmdUnformat: reply.result = McCardUnformat(request.port); break;
        default: break;
        }
    }
    std::memcpy(gReply, &reply, sizeof reply);
    return gReply;
}

void ServerThread(void*)
{
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&gQueue, iop::GetThreadId());
    iop::sceSifRegisterRpc(&gServerData, kMcServerId, Serve, gReceive, kMcRpcBufferSize, kMcRpcBufferSize, &gQueue);
    iop::sceSifRpcLoop(&gQueue);
}

}  // namespace

int32_t McServStart(int32_t, char**)
{
    gbStartedSinceReset = true;
    iop::iop_thread_t param;
    param.thread = ServerThread;
    param.priority = 104;
    param.stacksize = 0x1000;
    const int32_t thread = iop::CreateThread(&param);
    if (thread <= 0 || iop::StartThread(thread, nullptr) != iop::KE_OK) return iop::NO_RESIDENT_END;
    return iop::RESIDENT_END;
}

void ResetMcServ()
{
    if (!gbStartedSinceReset) return;
    gbStartedSinceReset = false;
    gServerData = iop::SifRpcServerData{};
    gQueue = iop::SifRpcDataQueue{};
    ResetMcCardStore();
}

}  // namespace mc
