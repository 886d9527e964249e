#pragma once
// The program's side of the USB input module: binding its server, polling
// it for the 128-byte snapshot of the mice and keyboards, and the one report
// the keyboard and mouse devices read.
#include <cstdint>
#include <string>

// The module's last answer as the program keeps it.
struct SUsbReport {
    int32_t mice = 0;       // mice attached
    int32_t reports = 0;    // mouse reports since the previous poll
    int32_t buttons = 0;    // bit i: mouse button i
    int32_t x = 0;          // summed movement
    int32_t y = 0;
    int32_t wheel = 0;
    uint8_t keyboard[8] = {};  // modifier byte, reserved byte, six key usages
};

// With a non-empty prefix the USB driver and the module are loaded from it
// first. Binds the module's server, waiting a vertical sync between tries
// while its server is not yet there: 0, or -1 (a load or a binding failed,
// or after five seconds of tries the module is still not resident). Once
// bound, later calls answer 0 at once.
int32_t InitUsbInput(const std::string& prefix);
// One snapshot into the record: 0, or -1 when not bound or the call failed.
int32_t PollUsbInput(SUsbReport& report);
// The devices' polls reach the module through this. A benchmark puts a
// stand-in here to time the program's own share of an input frame apart
// from the remote calls; nothing else changes it.
extern decltype(&PollUsbInput) gPollUsbInput;
bool IsUsbInputBound();
// The devices that read the reports, each with its own.
enum class EUsbReader : uint8_t { kKeyboard, kMouse };
// Polls when the back end has started and answers the reader's report: the
// buttons and keys of the last successful poll (zeros before any), and the
// mouse reports and movement of the polls since this reader's last call, so
// one device's poll takes nothing from another's.
const SUsbReport* GetUsbReport(EUsbReader reader);
uint32_t GetUsbPollCount();
// Forgets the binding and the report (the I/O processor's reboot ends the
// server; tests start over).
void ResetUsbInput();
