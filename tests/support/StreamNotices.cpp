#include "support/StreamNotices.h"

#include <mutex>

#include "platform/sif/SifCmd.h"

namespace {

std::mutex g_noticesMutex;
std::vector<uint32_t> g_words;
SifCmdHandlerData g_table[16];

void OnNotice(void* packet, void*)
{
    const auto* header = static_cast<const SifCmdHeader*>(packet);
    std::lock_guard<std::mutex> lock(g_noticesMutex);
    g_words.push_back(header->opt);
}

}  // namespace

StreamNotices::StreamNotices()
{
    {
        std::lock_guard<std::mutex> lock(g_noticesMutex);
        g_words.clear();
    }
    sceSifSetCmdBuffer(g_table, 16);
    sceSifAddCmdHandler(0, OnNotice, nullptr);
}

StreamNotices::~StreamNotices()
{
    sceSifRemoveCmdHandler(0);
}

std::vector<uint32_t> StreamNotices::Take()
{
    WaitEeInterruptsIdle();
    std::lock_guard<std::mutex> lock(g_noticesMutex);
    std::vector<uint32_t> words;
    words.swap(g_words);
    return words;
}
