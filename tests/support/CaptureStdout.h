#pragma once
// Captures what the code under test writes to the standard output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

class CaptureStdout {
public:
    CaptureStdout() { testing::internal::CaptureStdout(); }
    ~CaptureStdout()
    {
        if (!m_done) testing::internal::GetCapturedStdout();
    }
    std::string Take()
    {
        std::fflush(stdout);
        m_done = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_done = false;
};
