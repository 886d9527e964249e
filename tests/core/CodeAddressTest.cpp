#include "core/CodeAddress.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {
[[gnu::noinline]] int LocalFunction(int value) { return value * 3 + 1; }

std::string Describe(const void* address, size_t size = 200)
{
    char text[200];
    std::memset(text, '#', sizeof text);
    DescribeCodeAddress(address, text, size);
    return text;
}
}  // namespace

// std::terminate: exported by the C++ library under a mangled name of its own.
TEST(CodeAddress, NamesAnExportedFunctionDemangledAndTheDistanceIntoIt)
{
    const char* terminateAddress = reinterpret_cast<const char*>(&std::terminate);
    EXPECT_EQ(Describe(terminateAddress), "std::terminate()+0x0");
    EXPECT_EQ(Describe(terminateAddress + 0x4), "std::terminate()+0x4");
}

TEST(CodeAddress, NamesTheModuleAndOffsetOfAFunctionItDoesNotExport)
{
    const std::string text = Describe(reinterpret_cast<const void*>(&LocalFunction));
    EXPECT_TRUE(text.starts_with("test_core+0x")) << text;
    EXPECT_GT(text.size(), std::strlen("test_core+0x")) << text;
}

TEST(CodeAddress, AnAddressOutsideEveryModuleIsGivenBareAndTheTextIsCutToFit)
{
    int onTheStack = 0;
    char bare[32];
    std::snprintf(bare, sizeof bare, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(&onTheStack));
    EXPECT_EQ(Describe(&onTheStack), bare);
    EXPECT_EQ(Describe(nullptr), "0x0");
    EXPECT_EQ(Describe(reinterpret_cast<const void*>(&std::terminate), 10), "std::term");
}
