#pragma once
// Captures what the code under test writes to the standard output, and the
// log's warnings and errors with it in the order written (the log echoes
// those on the error stream otherwise).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Log.h"

class CaptureStdout {
public:
    CaptureStdout()
    {
        testing::internal::CaptureStdout();
        SetLogWarningStream(stdout);
    }
    ~CaptureStdout()
    {
        if (!m_done) Take();
    }
    std::string Take()
    {
        std::fflush(stdout);
        SetLogWarningStream(nullptr);
        m_done = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_done = false;
};
