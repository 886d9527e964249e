#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/SkipPolicy.h"

// Death tests fork a process that may hold threads of the I/O-processor
// stand-in: the thread-safe style re-executes the binary instead.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    skippolicy::ListSkipsOnRequest(argv[0]);
    // Memory cards go to a directory of this run (inherited by the programs
    // a test starts), never to the tree's memcard/, unless the caller chose.
    std::string cards;
    const char* chosen = std::getenv("ZOV_CARD_ROOT");
    if (!chosen || !*chosen) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zov-cards.XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) {
            cards = pattern;
            ::setenv("ZOV_CARD_ROOT", cards.c_str(), 1);
        }
    }
    const int result = RUN_ALL_TESTS();
    if (!cards.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(cards, ec);
    }
    return result;
}
