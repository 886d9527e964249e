#pragma once
// Keeps the lines the log writes, with their levels, for as long as it
// lives (it stands in for the console).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"

class CLogRecorder : public CLogConsoleOutput {
public:
    CLogRecorder() { SetLogConsole(this); }
    ~CLogRecorder() override { SetLogConsole(nullptr); }
    CLogRecorder(const CLogRecorder&) = delete;
    CLogRecorder& operator=(const CLogRecorder&) = delete;
    void OutputLine(const std::string& line, uint8_t level) override { lines.emplace_back(level, line); }
    void OutputLineDirect(const std::string& line, uint8_t level) override { OutputLine(line, level); }
    // The number of lines of the level that hold the text.
    size_t Count(uint8_t level, const std::string& text) const {
        size_t n = 0;
        for (const auto& [l, line] : lines)
            if (l == level && line.find(text) != std::string::npos) ++n;
        return n;
    }
    bool Has(uint8_t level, const std::string& text) const { return Count(level, text) != 0; }

    std::vector<std::pair<uint8_t, std::string>> lines;
};
