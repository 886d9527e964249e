#pragma once
// The base of every keyboard: it sends keyboard events through its source
// and holds the key tables every keyboard shares: the name of each key code
// (the PC keyboard's set-1 scan codes, keys with the 0xE0 prefix at code +
// 0x80) and the characters of each code unshifted and shifted.
#include <cstdint>
#include <string>

#include "input/InputDevice.h"
#include "input/InputEvent.h"

class CKeyboard : public CInputDevice, public CKeyboardEventSource {
public:
    static constexpr uint32_t kKeyCount = 256;

    explicit CKeyboard(void* creationArgument = nullptr);
    ~CKeyboard() override = default;

    // Deletes the event.
    void ReleaseEvent(CInputEvent* event) override;

    // Stores the index; 0.
    virtual int32_t Init(uint32_t deviceIndex, void* windowHandle);
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Poll() = 0;
    virtual bool IsKeyDown(uint32_t keyCode);
    virtual void ResetState() {}
    virtual void Shutdown() {}

    // The first key code whose name equals the text exactly (callers
    // upper-case names first); 0 when none does.
    static uint8_t GetKeyCode(const std::string& keyName);
    // "Undefined" for codes without a key.
    static const char* GetKeyName(uint8_t keyCode);
    // The character of a key, 0 for keys without one.
    static char GetCharacter(uint8_t keyCode, bool shifted);

    uint32_t GetDeviceIndex() const { return mDeviceIndex; }
    void* GetCreationArgument() const { return mpCreationArgument; }
    CKeyboardEventSource& KeyboardSource() { return *this; }

protected:
    void* mpCreationArgument;
    uint32_t mDeviceIndex = 0;
};
