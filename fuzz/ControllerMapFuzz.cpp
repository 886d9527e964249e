// Controller-map files and USB devices come from outside. The first byte
// picks what the rest is:
// - even: a controller-map file, read through its generator; what reads is
//   applied to and removed from both controllers of a router, and every
//   binding must be gone again afterwards;
// - odd: a USB device for the USB input module: a length byte and that many
//   descriptor bytes, then reports, each a length byte and its bytes. The
//   device is plugged in, sends its reports, the module is polled and the
//   device unplugged; no mouse may be left attached.
// Nothing may crash, leak, read outside a buffer or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "input/ControllerMap.h"
#include "input/InputEvent.h"
#include "input/InputRouter.h"
#include "iop/usb/ZovglUsb.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"
#include "platform/sif/SifRpc.h"
#include "platform/usbd/Usbd.h"
#include "storage/MemoryStore.h"

namespace controllermapfuzz {

namespace {

// Counts what it is asked to run; registers nothing.
class CCountingSource : public CCommandSource {
public:
    int32_t RegisterCommandWithHelp(const std::string&, const std::string&, const std::string&, void*,
                                    PFNCommandHandler) override { return 0; }
    int32_t RegisterCommand(const std::string&, const std::string&, void*, PFNCommandHandler) override { return 0; }
    int32_t DefineProcedure(const std::string&, const std::string&, const std::string&,
                            const std::list<std::string>&) override { return 0; }
    int32_t CreateAlias(const std::string&, const std::string&) override { return 0; }
    int32_t RemoveCommands(const std::string&) override { return 0; }
    int32_t RemoveOwnedCommands(const std::string&, const void*) override { return 0; }
    int32_t RemoveAlias(const std::string&) override { return 0; }
    int32_t FindCommand(const std::string&, std::string&) override { return 1; }
    int32_t ListCommands(std::list<std::string>&) override { return 0; }
    int32_t ExecuteCommandLine(const std::string&, CValueList&, std::string&, int32_t&, const CValueList*) override
    {
        ++commands;
        return 0;
    }
    int32_t ExecuteLine(const std::string&, std::string&, int32_t&, const CValueList*) override
    {
        ++lines;
        return 0;
    }
    uint32_t commands = 0;
    uint32_t lines = 0;
};

void FuzzMap(const uint8_t* data, size_t size)
{
    CControllerMapGenerator generator;
    CMemoryStore item;
    item.Open();
    item.Write(data, static_cast<uint32_t>(size));
    item.SeekToStart();
    CResource* resource = nullptr;
    if (generator.LoadResource(nullptr, resource, "fuzz.ctrl", item, nullptr, nullptr, 1) != 0) return;
    auto* map = dynamic_cast<CControllerMap*>(resource);
    if (!map) std::abort();
    CCountingSource source;
    CInputRouter router;
    router.SetCommandTarget(&source);
    for (uint32_t controller = 0; controller < 3; ++controller) {
        map->Apply(router, &source, controller);
        map->Unapply(router, &source, controller);
    }
    // Removed again: no button of either pad runs anything.
    for (uint32_t pad = 0; pad < 2; ++pad)
        for (uint32_t button = 0; button < 16; ++button)
            for (uint8_t pressed : {0, 1}) {
                CStdButtonEvent event(1, pad, button, pressed);
                router.HandleButtonEvent(event);
            }
    if (source.commands != 0) std::abort();
    generator.DestroyResource(nullptr, resource);
}

std::vector<uint32_t> Poll()
{
    iop::WaitIopIdle();
    SifRpcClientData client;
    for (int i = 0; i < 100 && !client.server; ++i) {
        sceSifBindRpc(&client, zovgl_usb::kServerId, 0);
        if (!client.server) WaitSifRpcServer(zovgl_usb::kServerId, 10000);
    }
    std::vector<uint32_t> reply(zovgl_usb::kReplyWords);
    uint32_t send[zovgl_usb::kReplyWords] = {};
    if (sceSifCallRpc(&client, 2, 0, send, sizeof send, reply.data(), 128, nullptr, nullptr) != 0) std::abort();
    return reply;
}

void FuzzUsb(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        EnlistIopUsbClasses();
        EnlistPlatformUsbdClasses();
        iop::UseVirtualIopClock(true);
        return sceSifLoadModule("host:SYS\\USBD.IRX", 0, nullptr) > 0 &&
               sceSifLoadModule("host:SYS\\ZOVUSB.IRX", 0, nullptr) > 0;
    }();
    if (!ready) std::abort();
    size_t at = 0;
    auto chunk = [&]() {
        const size_t length = at < size ? data[at++] : 0;
        const size_t take = std::min(length, size - at);
        std::vector<uint8_t> bytes(data + at, data + at + take);
        at += take;
        return bytes;
    };
    const int32_t device = usbd::AttachVirtualDevice(chunk());
    iop::WaitIopIdle();
    for (int reports = 0; at < size && reports < 64; ++reports) usbd::SendReport(device, chunk());
    Poll();
    usbd::DetachVirtualDevice(device);
    const std::vector<uint32_t> after = Poll();
    // Every device is gone: no mouse, no movement.
    for (int word = 0; word < 6; ++word)
        if (after[word] != 0) std::abort();
    iop::TakeIopConsole();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetLogEcho(0);
        RegisterStaticClasses();
        return true;
    }();
    (void)ready;
    if (size == 0 || size > (1u << 16)) return 0;
    if (data[0] % 2 == 0)
        FuzzMap(data + 1, size - 1);
    else
        FuzzUsb(data + 1, size - 1);
    return 0;
}

}  // namespace controllermapfuzz
