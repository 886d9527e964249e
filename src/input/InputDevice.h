#pragma once
// The root of the input devices. A device allocates the events it sends and
// takes each back through ReleaseEvent once its consumer is done with it;
// the bases simply delete, platform devices may recycle instead.
class CInputEvent;
class CInputManager;

class CInputDevice {
public:
    CInputDevice() = default;
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;
    virtual ~CInputDevice() = default;

    // Takes back an event this device allocated; null is ignored.
    virtual void ReleaseEvent(CInputEvent* event) = 0;

    // The input manager that joined this device's sources (set by the
    // manager, null before): while it is a source's only sink, a device may
    // queue an event with it without the send (CInputManager::HandOver).
    CInputManager* GetDirectSink() const { return mpDirectSink; }
    void SetDirectSink(CInputManager* manager) { mpDirectSink = manager; }

private:
    CInputManager* mpDirectSink = nullptr;
};
