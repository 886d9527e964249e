#pragma once
// Records every line the log writes, with its level, while it lives: it
// stands in as the log's console.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"

class CLogRecorder : public CLogConsoleOutput {
public:
    CLogRecorder() { SetLogConsole(this); }
    ~CLogRecorder() override { SetLogConsole(nullptr); }
    void OutputLine(const std::string& line, uint8_t level) override { lines.emplace_back(level, line); }
    void OutputLineDirect(const std::string& line, uint8_t level) override { OutputLine(line, level); }
    // A line of that level holding the text.
    bool Has(uint8_t level, const std::string& text) const
    {
        for (const auto& [l, line] : lines)
            if (l == level && line.find(text) != std::string::npos) return true;
        return false;
    }
    // A line of that level that is exactly the text.
    bool HasLine(uint8_t level, const std::string& text) const
    {
        for (const auto& [l, line] : lines)
            if (l == level && line == text) return true;
        return false;
    }
    std::vector<std::pair<uint8_t, std::string>> lines;
};
