#pragma once
// A sink for every kind of input event that writes one line per event and
// hands each queued event straight back to the device that sent it:
//   "stick <pad> <stick> <x> <y>", "status <status> <pad>",
//   "button <kind> <index> <button> <pressed>", "key <code> <flags>",
//   "mouse <index> <x> <y> <wheel>" (numbers with three decimals).
#include <cstdio>
#include <string>
#include <vector>

#include "input/InputDevice.h"
#include "input/InputEvent.h"

class CInputEventLog : public CJoystickEventSink,
                       public CJoystickStatusEventSink,
                       public CButtonEventSink,
                       public CKeyboardEventSink,
                       public CMouseEventSink {
public:
    bool HandleEvent(CJoystickEvent& event, CJoystickEventSource*) override
    {
        Add("stick %u %u %.3f %.3f", event.GetJoystickIndex(), event.GetStickIndex(), double(event.GetX()),
            double(event.GetY()));
        Release(event);
        return true;
    }
    bool HandleEvent(CJoystickStatusEvent& event, CJoystickStatusEventSource*) override
    {
        Add("status %u %u", event.mStatus, event.mJoystickIndex);
        return true;
    }
    bool HandleEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        Add("button %u %u %u %u", event.GetDeviceKind(), event.GetDeviceIndex(), event.GetButton(),
            unsigned(event.IsPressed()));
        Release(event);
        return true;
    }
    bool HandleEvent(CKeyboardEvent& event, CKeyboardEventSource*) override
    {
        Add("key 0x%02x %u", unsigned(event.mKeyCode), event.mFlags);
        Release(event);
        return true;
    }
    bool HandleEvent(CMouseEvent& event, CMouseEventSource*) override
    {
        Add("mouse %u %.3f %.3f %.3f", event.GetMouseIndex(), double(event.GetX()), double(event.GetY()),
            double(event.GetWheel()));
        Release(event);
        return true;
    }

    // The lines so far, emptied.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;

private:
    template <class... Args>
    void Add(const char* format, Args... args)
    {
        char line[128];
        std::snprintf(line, sizeof line, format, args...);
        lines.emplace_back(line);
    }
    static void Release(CInputEvent& event)
    {
        if (event.mpOwner) event.mpOwner->ReleaseEvent(&event);
    }
};
