#pragma once
// A console with lnkhost loaded and a host peer serving a temporary root,
// on the virtual clock; helpers to call the module's servers (module code
// runs on an I/O-processor thread through RunOnIop, support/IopJob.h).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "iop/hostlink/LnkHost.h"
#include "platform/ieee1394/IlinkHostPeer.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "support/IopJob.h"
#include "support/TempDir.h"
#include "platform/sif/SifRpc.h"

class HostLinkFixture : public testing::Test {
public:
    TempDir dir{"zov-hostlink"};
    const std::filesystem::path root = dir.Path();
    CIlinkHostPeer* peer = nullptr;

    void SetUp() override
    {
        EnlistIopHostLinkClasses();
        iop::UseVirtualIopClock(true);
        peer = new CIlinkHostPeer(root.string());
        peer->Start();
        ASSERT_GT(sceSifLoadModule("host:SYS\\LNKHOST.IRX", 0, nullptr), 0);
        if (!CallsTrtest()) return;
        // The program's first call: the module tells the host it may write.
        int32_t reply = 0;
        ASSERT_EQ(Call(lnkhost::kServerTrtest, nullptr, 0, &reply, 4), 0);
        ASSERT_EQ(reply, 1);
    }

    // A fixture whose test binds through the program's client says no.
    virtual bool CallsTrtest() const { return true; }

    void TearDown() override
    {
        peer->Stop();
        ResetIopForTests();
        delete peer;
    }

    static int32_t Call(uint32_t sid, const void* send, int32_t ssize, void* recv, int32_t rsize)
    {
        SifRpcClientData cd;
        while (!cd.server) sceSifBindRpc(&cd, sid, 0);
        return sceSifCallRpc(&cd, 0, 0, send, ssize, recv, rsize, nullptr, nullptr);
    }

    void WriteHostFile(const std::string& name, const std::vector<uint8_t>& bytes) { dir.WriteFile(name, bytes); }

    std::vector<uint8_t> ReadHostFile(const std::string& name)
    {
        const std::string bytes = dir.ReadFile(name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    static std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 7)
    {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = uint8_t(seed >> 16);
        }
        return bytes;
    }

    // Opens through the module's open server: the host handle or 0.
    static int32_t Open(const std::string& path, const std::string& mode)
    {
        std::vector<char> send(path.begin(), path.end());
        send.push_back('\0');
        send.insert(send.end(), mode.begin(), mode.end());
        send.push_back('\0');
        int32_t handle = -5;
        EXPECT_EQ(Call(lnkhost::kServerOpen, send.data(), int32_t(send.size()), &handle, 4), 0);
        return handle;
    }
};
