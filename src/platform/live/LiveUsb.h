#pragma once
// The keyboard and the mouse plugged into the USB stand-in as a HID boot
// keyboard and a HID boot mouse, so the I/O processor's USB input module
// reads what the player does. The keyboard sends a boot report on every key
// that goes down or up (the modifiers' byte, a reserved byte, the usage
// codes of up to six keys held, in the order they went down; more than six:
// "roll-over" in all six). The mouse sends its buttons (bit 0 left, 1
// right, 2 middle, 3 and 4 the side buttons) at once when they change,
// with the movement gathered until then; the rest of a pass's movement and
// wheel goes out when the pass ends, in reports of at most 127 a way.
//
// A reboot of the I/O processor forgets every USB device, as pulling the
// cables would: both are plugged in again at once, for the new usbd to find.
// Callable from the pump's thread while another thread reboots.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

class CLiveUsb {
public:
    CLiveUsb();
    ~CLiveUsb();
    CLiveUsb(const CLiveUsb&) = delete;
    CLiveUsb& operator=(const CLiveUsb&) = delete;

    void Plug();
    void Unplug();
    bool IsPlugged();

    // A key (SDL scancode, the HID usage below 0xE8) went down or up.
    void Key(uint32_t scancode, bool down);
    // button: SDL's (1 left, 2 middle, 3 right, 4 and 5 the sides).
    void MouseButton(uint8_t button, bool down);
    void MouseMotion(int32_t dx, int32_t dy);
    // Positive: away from the player.
    void MouseWheel(int32_t steps);
    // Every key and button up, as when the window loses the focus.
    void ReleaseAll();
    // The pass's end: the movement and wheel gathered go out.
    void EndPass();

    // The devices' IDs in usbd (0 while unplugged).
    int32_t GetKeyboardDevice();
    int32_t GetMouseDevice();

    // Run by the I/O processor's reboot.
    static void ReplugAfterReboot();

private:
    void AttachLocked();
    void SendKeyboardLocked();
    void SendMouseLocked();

    std::mutex mMutex;
    bool mPlugged = false;
    int32_t mKeyboard = 0;
    int32_t mMouse = 0;
    uint8_t mModifiers = 0;
    std::array<uint8_t, 16> mKeys{};  // usage codes held, in the order they went down
    uint32_t mKeyCount = 0;
    uint8_t mButtons = 0;
    int32_t mDx = 0;
    int32_t mDy = 0;
    int32_t mWheel = 0;
    std::vector<uint8_t> mReport;  // kept, so a report allocates nothing here
};
