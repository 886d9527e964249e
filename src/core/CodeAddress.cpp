#include "core/CodeAddress.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>

void DescribeCodeAddress(const void* address, char* text, size_t size)
{
    if (!size) return;
    const uintptr_t place = reinterpret_cast<uintptr_t>(address);
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fbase) {
        std::snprintf(text, size, "0x%" PRIxPTR, place);
        return;
    }
    if (info.dli_sname && info.dli_saddr) {
        int status = -1;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        const char* name = status == 0 && demangled ? demangled : info.dli_sname;
        std::snprintf(text, size, "%s+0x%" PRIxPTR, name, place - reinterpret_cast<uintptr_t>(info.dli_saddr));
        std::free(demangled);
        return;
    }
    const char* module = info.dli_fname && *info.dli_fname ? info.dli_fname : "?";
    if (const char* slash = std::strrchr(module, '/')) module = slash + 1;
    std::snprintf(text, size, "%s+0x%" PRIxPTR, module, place - reinterpret_cast<uintptr_t>(info.dli_fbase));
}
