// The recorder's place between the program and the GL library. The linker
// sends the program's calls of each entry point of GLEntryPoints.inc to its
// __wrap_ function here (--wrap, set in CMakeLists.txt), and the library's
// own function stays reachable as __real_. With no recorder installed a
// call costs one test of a pointer on its way through.
#include "glrecord/GLRecording.h"

namespace {
CGLRecorder* g_recorder = nullptr;
}  // namespace

#define ZGL_ENTRY(ret, mangled, name, params, args)                                 \
    extern "C" ret __real_##mangled params;                                         \
    extern "C" ret __wrap_##mangled params;                                         \
    extern "C" ret __wrap_##mangled params                                          \
    {                                                                               \
        if (CGLRecorder* recorder = g_recorder) [[unlikely]]                        \
            return recorder->name args;                                             \
        return __real_##mangled args;                                               \
    }
#include "glrecord/GLEntryPoints.inc"
#undef ZGL_ENTRY

SGLTable ZglTable()
{
    SGLTable table;
#define ZGL_ENTRY(ret, mangled, name, params, args) table.name = &__real_##mangled;
#include "glrecord/GLEntryPoints.inc"
#undef ZGL_ENTRY
    return table;
}

void CGLRecorder::Install() { g_recorder = this; }

CGLRecorder::~CGLRecorder()
{
    if (g_recorder == this) g_recorder = nullptr;
}
