#include "platform/live/LiveUsb.h"

#include <algorithm>
#include <atomic>

#include "platform/iop/IopModules.h"
#include "platform/usbd/Usbd.h"

namespace {

constexpr uint8_t kProtocolKeyboard = 1;
constexpr uint8_t kProtocolMouse = 2;
constexpr uint32_t kFirstModifier = 0xE0;  // left control; right GUI is 0xE7
constexpr uint32_t kLastModifier = 0xE7;
constexpr uint8_t kRollOver = 0x01;
constexpr size_t kKeyboardReportSize = 8;
constexpr size_t kMouseReportSize = 4;
// Movement beyond this many full reports in one pass is dropped.
constexpr int32_t kMaxMotionReports = 16;

std::atomic<CLiveUsb*> gPlugged{nullptr};

const iop::CIopResetHook gReplugHook(CLiveUsb::ReplugAfterReboot);

int8_t Step(int32_t& rest)
{
    const int32_t step = std::clamp(rest, -127, 127);
    rest -= step;
    return int8_t(step);
}

}  // namespace

CLiveUsb::CLiveUsb() { mReport.reserve(kKeyboardReportSize); }

CLiveUsb::~CLiveUsb()
{
    CLiveUsb* self = this;
    gPlugged.compare_exchange_strong(self, nullptr);
}

void CLiveUsb::AttachLocked()
{
    usbd::SBootDevice keyboard;
    keyboard.protocol = kProtocolKeyboard;
    keyboard.maxPacketSize = kKeyboardReportSize;
    mKeyboard = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(keyboard));
    usbd::SBootDevice mouse;
    mouse.protocol = kProtocolMouse;
    mouse.maxPacketSize = kMouseReportSize;
    mMouse = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(mouse));
}

void CLiveUsb::Plug()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mPlugged) return;
    AttachLocked();
    mPlugged = true;
    gPlugged.store(this);
}

void CLiveUsb::Unplug()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mPlugged) return;
    CLiveUsb* self = this;
    gPlugged.compare_exchange_strong(self, nullptr);
    usbd::DetachVirtualDevice(mKeyboard);
    usbd::DetachVirtualDevice(mMouse);
    mPlugged = false;
    mKeyboard = 0;
    mMouse = 0;
    // Nothing is held on a device plugged in again.
    mModifiers = 0;
    mKeyCount = 0;
    mButtons = 0;
    mDx = mDy = mWheel = 0;
}

bool CLiveUsb::IsPlugged()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPlugged;
}

int32_t CLiveUsb::GetKeyboardDevice()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mKeyboard;
}

int32_t CLiveUsb::GetMouseDevice()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMouse;
}

void CLiveUsb::ReplugAfterReboot()
{
    CLiveUsb* usb = gPlugged.load();
    if (!usb) return;
    std::lock_guard<std::mutex> lock(usb->mMutex);
    if (usb->mPlugged) usb->AttachLocked();
}

void CLiveUsb::Key(uint32_t usage, bool down)
{
    if (usage == 0 || usage > kLastModifier) return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (usage >= kFirstModifier) {
        const uint8_t bit = uint8_t(1u << (usage - kFirstModifier));
        const uint8_t modifiers = down ? uint8_t(mModifiers | bit) : uint8_t(mModifiers & ~bit);
        if (modifiers == mModifiers) return;
        mModifiers = modifiers;
    } else {
        uint8_t* const begin = mKeys.data();
        uint8_t* const end = begin + mKeyCount;
        uint8_t* const found = std::find(begin, end, uint8_t(usage));
        if (down == (found != end)) return;
        if (down) {
            if (mKeyCount == mKeys.size()) return;
            mKeys[mKeyCount++] = uint8_t(usage);
        } else {
            std::copy(found + 1, end, found);
            --mKeyCount;
        }
    }
    SendKeyboardLocked();
}

void CLiveUsb::MouseButton(uint8_t button, bool down)
{
    // SDL's middle is 2 and right 3; the report's right is bit 1, middle bit 2.
    static constexpr uint8_t kBits[] = {0, 0x01, 0x04, 0x02, 0x08, 0x10};
    if (button == 0 || button >= sizeof kBits) return;
    std::lock_guard<std::mutex> lock(mMutex);
    const uint8_t buttons = down ? uint8_t(mButtons | kBits[button]) : uint8_t(mButtons & ~kBits[button]);
    if (buttons == mButtons) return;
    mButtons = buttons;
    SendMouseLocked();
}

void CLiveUsb::MouseMotion(int32_t dx, int32_t dy)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDx += dx;
    mDy += dy;
}

void CLiveUsb::MouseWheel(int32_t steps)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWheel += steps;
}

void CLiveUsb::ReleaseAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mModifiers != 0 || mKeyCount != 0) {
        mModifiers = 0;
        mKeyCount = 0;
        SendKeyboardLocked();
    }
    if (mButtons != 0) {
        mButtons = 0;
        SendMouseLocked();
    }
}

void CLiveUsb::EndPass()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mDx != 0 || mDy != 0 || mWheel != 0) SendMouseLocked();
}

void CLiveUsb::SendKeyboardLocked()
{
    mReport.assign(kKeyboardReportSize, 0);
    mReport[0] = mModifiers;
    if (mKeyCount > 6)
        std::fill(mReport.begin() + 2, mReport.end(), kRollOver);
    else
        std::copy(mKeys.begin(), mKeys.begin() + mKeyCount, mReport.begin() + 2);
    if (mPlugged) usbd::SendReport(mKeyboard, mReport);
}

// The buttons with the movement and wheel gathered, in as many reports as
// they need; what a pass gathers beyond kMaxMotionReports of them is dropped.
void CLiveUsb::SendMouseLocked()
{
    int32_t reports = 0;
    do {
        mReport.assign(kMouseReportSize, 0);
        mReport[0] = mButtons;
        mReport[1] = uint8_t(Step(mDx));
        mReport[2] = uint8_t(Step(mDy));
        mReport[3] = uint8_t(Step(mWheel));
        if (mPlugged) usbd::SendReport(mMouse, mReport);
    } while ((mDx != 0 || mDy != 0 || mWheel != 0) && ++reports < kMaxMotionReports);
    mDx = mDy = mWheel = 0;
}
