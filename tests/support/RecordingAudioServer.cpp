#include "support/RecordingAudioServer.h"

#include <mutex>

#include "iop/audio/AudioProtocol.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifRpc.h"

namespace {

std::mutex g_requestsMutex;
std::vector<AudioRequest> g_requests;
int32_t g_answer = 0;
uint8_t g_buffer[8096];
int32_t g_reply[32];
iop::SifRpcServerData g_server;
iop::SifRpcDataQueue g_queue;

void* Record(int32_t fno, void* data, int32_t size)
{
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    g_requests.push_back({uint32_t(fno), std::vector<uint8_t>(bytes, bytes + size)});
    g_reply[0] = g_answer;
    return g_reply;
}

void ServerThread(void*)
{
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&g_queue, iop::GetThreadId());
    iop::sceSifRegisterRpc(&g_server, zovaudio::kServerId, Record, g_buffer, sizeof g_buffer, sizeof g_reply,
                           &g_queue);
    iop::sceSifRpcLoop(&g_queue);
}

}  // namespace

namespace RecordingAudioServer {

bool Start()
{
    SetAnswer(0);
    iop::iop_thread_t param;
    param.thread = ServerThread;
    param.priority = 26;
    if (iop::StartThread(iop::CreateThread(&param), nullptr) != iop::KE_OK) return false;
    while (!IsSifRpcServerRegistered(zovaudio::kServerId))
        if (!iop::WaitIopIdle()) return false;
    return true;
}

std::vector<AudioRequest> Take()
{
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    std::vector<AudioRequest> requests;
    requests.swap(g_requests);
    return requests;
}

void SetAnswer(int32_t word)
{
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    g_answer = word;
}

}  // namespace RecordingAudioServer
