#pragma once
// CCommandLine is the base of the readers that hand command lines to a
// target command source, and the home of the one splitter every runner of
// lines uses: the command word, then the rest of the line. A reader can be
// switched off while the console takes the input.
#include <cstdint>
#include <string>

class CCommandSource;

class CCommandLine {
public:
    CCommandLine() = default;
    virtual ~CCommandLine() = default;
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() const = 0;
    // Reader features this platform does not have.
    virtual void ClearHistory() {}
    virtual uint32_t GetUserButtonCount() { return 0; }
    virtual int32_t SetUserButton(uint32_t index, const std::string& label, const std::string& command);

    void SetTarget(CCommandSource* target) { m_pTarget = target; }
    CCommandSource* GetTarget() const { return m_pTarget; }

    // Empties the word; null for an empty line or a "//" comment. Otherwise
    // the word is the text up to the first white space (trimmed), and the
    // answer points at that white space, or at the terminating NUL.
    static const char* ParseCommandName(const char* line, std::string& word);

private:
    CCommandSource* m_pTarget = nullptr;
};
