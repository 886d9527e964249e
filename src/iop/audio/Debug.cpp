#include "iop/audio/Debug.h"

#include <cstdarg>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"

namespace zovaudio {

uint32_t gDebugLevel = 0;

void PrintError(const char* format, ...)
{
    iop::Kprintf("ERROR IOP: ");
    va_list args;
    va_start(args, format);
    iop::Kvprintf(format, args);
    va_end(args);
}

void Trace(uint32_t bits, const char* format, ...)
{
    if (!(gDebugLevel & bits)) return;
    va_list args;
    va_start(args, format);
    iop::Kvprintf(format, args);
    va_end(args);
}

int32_t UtilDumpIopMem(uint32_t address)
{
    iop::Kprintf("---- Dump IOP Memory 0x%08x ----\n", address);
    for (uint32_t line = 0; line < 256; ++line) {
        const uint32_t at = address + line * 16;
        uint8_t b[16] = {};
        for (uint32_t i = 0; i < 16; ++i) iop::IopMemoryRead(at + i, &b[i], 1);
        iop::Kprintf("0x%08x  ", at);
        iop::Kprintf("%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x\n", b[0],
                     b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    }
    return 0;
}

}  // namespace zovaudio
