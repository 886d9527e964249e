#pragma once
// A report of text lines, written either to a file on the development host
// or to the log. Opened on a name, every line goes to "host0:" + name with
// "\r\n" after it, the file being emptied first so a shorter report never
// keeps the tail of an older, longer one; never opened, every line goes to
// the log at the information level. Each line is formatted within the
// report's line buffer (its "\r\n" and terminator included) and is never
// written past it: a name too long for its line is cut, the fields after it
// are kept.
#include <cstddef>
#include <string>

class CHostReport {
public:
    explicit CHostReport(size_t bufferSize) : mBufferSize(bufferSize) {}
    CHostReport(const CHostReport&) = delete;
    CHostReport& operator=(const CHostReport&) = delete;
    ~CHostReport();

    // Opens "host0:" + name for reading and writing, created when missing
    // and emptied; false when it cannot be opened (no host, or a name that
    // would leave the host's root).
    bool Open(const std::string& name);
    bool IsOpen() const { return mFile >= 0; }

    // One line, cut to the buffer.
    void Line(const std::string& text);
    // A line "before + name + after": the name is cut so the line fits.
    void NamedLine(const std::string& before, const std::string& name, const std::string& after);
    // Closes the file; false when a write failed (or nothing was open).
    bool Close();

    // The longest text a line may hold.
    size_t GetLineLimit() const { return mBufferSize > 3 ? mBufferSize - 3 : 0; }

private:
    size_t mBufferSize;
    int mFile = -1;
    bool mbWriteFailed = false;
};

// printf into a text (the short field parts of report lines).
std::string ReportFields(const char* format, ...) __attribute__((format(printf, 1, 2)));
