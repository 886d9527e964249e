// The tests' own X server: every client that connects is served, also the
// one that comes right after the last one left. A server that resets then
// refuses a client connecting during the reset, which is what the live
// tests do all along: xdotool looks for the window as the game connects,
// and SDL probes the display with a connection of its own just before the
// one it keeps.
#include <gtest/gtest.h>

#include <string>

#include "e2e/LiveDisplay.h"
#include "support/SkipPolicy.h"
#include "support/XvfbServer.h"

namespace xvfb_server_test {

TEST(XvfbServer, AClientRightAfterTheLastOneLeftIsServed)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << "Xvfb is not installed (make test installs it)";
    CXvfb server;
    ASSERT_TRUE(server.Start(xvfb)) << "Xvfb did not start";
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        CLiveDisplay display;
        refused += display.Open(server.Display()) ? 0 : 1;
    }
    EXPECT_EQ(refused, 0) << "of 200 clients, each connecting as the one before left";
}

}  // namespace xvfb_server_test
