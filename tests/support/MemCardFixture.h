#pragma once
// The card server (MCSERV) loaded on the I/O-processor stand-in over cards
// kept in a temporary directory, and the card library bound to it.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "platform/memcard/LibMc.h"
#include "platform/sif/IopBoot.h"
#include "support/TempDir.h"

class MemCardFixture {
public:
    TempDir cardDir{"zov-memcard"};

    void StartCards()
    {
        EnlistPlatformMemCardClasses();
        mc::SetMcCardRootForTests(cardDir.Path());
        mc::SetMcHostSync(false);
        ASSERT_GT(sceSifLoadModule("host:SYS\\MCSERV.IRX", 0, nullptr), 0);
        ASSERT_EQ(sceMcInit(), 0);
    }
    void StopCards()
    {
        ResetMcLibrary();
        ResetIopForTests();
        mc::SetMcCardRootForTests({});
        mc::SetMcHostSync(true);
    }

    // Waits for the request just issued: its result, or the refusal.
    static int32_t Done(int32_t accepted)
    {
        if (accepted != 0) return accepted;
        int32_t command = 0, result = 0;
        sceMcSync(kMcWait, &command, &result);
        return result;
    }
};
