#pragma once
// The console's input platform for tests: the pad modules, usbd and the USB
// input module resident on the I/O processor (on the virtual clock), the
// program's pad and USB state fresh, the vertical-sync wait counted instead
// of slept; and all of it back to power-on afterwards. Settle() waits until
// usbd has handled what the virtual devices did.
#include <cstdint>
#include <string>
#include <vector>

#include "input/ps2/UsbInput.h"

class CVirtualInput {
public:
    // modules: which boot modules to load ("SYS\\PADMAN.IRX" ...); by
    // default the pad modules, usbd and the USB input module.
    explicit CVirtualInput(std::vector<std::string> modules = DefaultModules());
    ~CVirtualInput();
    CVirtualInput(const CVirtualInput&) = delete;
    CVirtualInput& operator=(const CVirtualInput&) = delete;

    static std::vector<std::string> DefaultModules();
    static void Settle();
    // What the I/O processor printed since the last take.
    static std::string TakeConsole();
    // One call of the USB module's server, its 32 reply words raw.
    static std::vector<uint32_t> CallUsbServer();
    uint64_t VSyncWaits() const;

private:
    uint64_t mVSyncBase = 0;
};
