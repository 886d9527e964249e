#include "core/Console.h"

namespace {
CConsole* g_pConsole = nullptr;
}  // namespace

CConsole::CConsole()
{
    g_pConsole = this;
    SetLogConsole(&m_logAdapter);
}

CConsole::~CConsole()
{
    // First of all: the derived console is gone, so the log must not reach it.
    if (GetLogConsole() == &m_logAdapter) SetLogConsole(nullptr);
    if (g_pConsole == this) g_pConsole = nullptr;
}

int32_t CConsole::OutputLineDirect(const std::string&, uint8_t) { return 2; }

CConsole* GetConsole() { return g_pConsole; }
