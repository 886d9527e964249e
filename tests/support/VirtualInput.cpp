#include "support/VirtualInput.h"

#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "input/ps2/PadPort.h"
#include "iop/usb/ZovglUsb.h"
#include "platform/graphics/VSync.h"
#include "platform/iop/IopKernel.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifRpc.h"

CVirtualInput::CVirtualInput(std::vector<std::string> modules)
{
    EnlistIopUsbClasses();
    EnlistPlatformUsbdClasses();
    ResetPadPorts();
    ResetUsbInput();
    pad::ResetPads();
    iop::UseVirtualIopClock(true);
    SetVSyncWait([] {});
    mVSyncBase = GetVSyncWaitCount();
    for (const std::string& module : modules) EXPECT_GT(sceSifLoadModule(("host:" + module).c_str(), 0, nullptr), 0) << module;
    Settle();
    TakeConsole();
}

CVirtualInput::~CVirtualInput()
{
    ResetIopForTests();
    ResetPadPorts();
    ResetUsbInput();
    pad::ResetPads();
    SetVSyncWait({});
}

std::vector<std::string> CVirtualInput::DefaultModules()
{
    return {"SYS\\SIO2MAN.IRX", "SYS\\PADMAN.IRX", "SYS\\USBD.IRX", "SYS\\ZOVUSB.IRX"};
}

void CVirtualInput::Settle() { EXPECT_TRUE(iop::WaitIopIdle()); }

std::string CVirtualInput::TakeConsole() { return iop::TakeIopConsole(); }

std::vector<uint32_t> CVirtualInput::CallUsbServer()
{
    Settle();
    SifRpcClientData client;
    for (int attempt = 0; attempt < 100 && !client.server; ++attempt) {
        sceSifBindRpc(&client, zovgl_usb::kServerId, 0);
        if (!client.server) WaitSifRpcServer(zovgl_usb::kServerId, 10000);
    }
    std::vector<uint32_t> reply(zovgl_usb::kReplyWords);
    uint32_t send[zovgl_usb::kReplyWords] = {};
    EXPECT_EQ(sceSifCallRpc(&client, 2, 0, send, sizeof send, reply.data(), static_cast<int32_t>(reply.size() * 4),
                            nullptr, nullptr),
              0);
    return reply;
}

uint64_t CVirtualInput::VSyncWaits() const { return GetVSyncWaitCount() - mVSyncBase; }
