#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/host/ZeroedPages.h"

// Both uses read as zero at first and again after zeroing, whatever was
// written; memory used whole starts on a large-page boundary.
TEST(ZeroedPages, ReadAsZeroUntilWrittenAndAfterZeroing)
{
    constexpr size_t kSize = size_t(2) << 20;
    for (CZeroedPages::EUse use : {CZeroedPages::EUse::Sparse, CZeroedPages::EUse::Whole}) {
        CZeroedPages pages(kSize, use);
        ASSERT_EQ(pages.size(), kSize);
        const auto zero = [&] { return std::all_of(pages.data(), pages.data() + kSize, [](uint8_t b) { return b == 0; }); };
        EXPECT_TRUE(zero());
        std::memset(pages.data(), 0xCC, kSize);
        EXPECT_EQ(pages.data()[kSize - 1], 0xCC);
        pages.Zero();
        EXPECT_TRUE(zero());
        if (use == CZeroedPages::EUse::Whole) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pages.data()) % kSize, 0u);
        }
    }
}

// Pages the system will not map end the process with one line and the
// software-failure code, not an abort.
TEST(ZeroedPagesDeathTest, PagesTheSystemWillNotMapEndTheProcessWithOneLine)
{
    EXPECT_EXIT({ CZeroedPages pages(size_t(1) << 62); },
                testing::ExitedWithCode(kZeroedPagesFailedExitCode),
                "^Out of memory: the system would not map 4611686018427387904 bytes: [^\n]+\\.\n$");
}
