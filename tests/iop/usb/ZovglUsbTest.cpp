#include "iop/usb/ZovglUsb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/ps2/UsbInput.h"
#include "platform/sif/IopBoot.h"
#include "platform/usbd/Usbd.h"
#include "support/VirtualInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

int32_t AttachMouse(uint16_t maxPacket = 4)
{
    usbd::SBootDevice mouse;
    mouse.maxPacketSize = maxPacket;
    const int32_t device = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(mouse));
    CVirtualInput::Settle();  // configured, its first transfer waiting
    return device;
}

int32_t AttachKeyboard()
{
    usbd::SBootDevice keyboard;
    keyboard.protocol = 1;
    const int32_t device = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(keyboard));
    CVirtualInput::Settle();
    return device;
}

// Words 0 to 5 of a poll: n, c, b, x, y, w.
std::vector<int32_t> MouseWords()
{
    const std::vector<uint32_t> reply = CVirtualInput::CallUsbServer();
    return std::vector<int32_t>(reply.begin(), reply.begin() + 6);
}

class ZovglUsbTest : public testing::Test {
protected:
    CVirtualInput input;
};

}  // namespace

TEST_F(ZovglUsbTest, MiceAndKeyboardsShareOneUnitCounter)
{
    AttachMouse();
    AttachKeyboard();
    const std::string console = CVirtualInput::TakeConsole();
    EXPECT_NE(console.find("dev 1 device class 0\ndev 1 interface class 3  sub 1  protocol 2\n"), std::string::npos)
        << console;
    EXPECT_NE(console.find("usbmouse0: attached\n"), std::string::npos) << console;
    EXPECT_NE(console.find("usbkeyboard1: attached\n"), std::string::npos) << console;
    EXPECT_EQ(MouseWords()[0], 1);
}

TEST_F(ZovglUsbTest, ReportsSumUntilAPollWhichResetsTheMovement)
{
    const int32_t mouse = AttachMouse();
    usbd::SendReport(mouse, {0x01, 5, 0xFD, 1});
    usbd::SendReport(mouse, {0x03, 2, 0x01, 0xFF});
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{1, 2, 3, 7, -2, 0}));
    // A poll right after another: no movement, no report; the buttons stay.
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{1, 0, 3, 0, 0, 0}));
}

TEST_F(ZovglUsbTest, TwoMiceAddUpAndTheLastDetachClearsTheSums)
{
    const int32_t first = AttachMouse();
    const int32_t second = AttachMouse(8);
    usbd::SendReport(first, {0, 10, 20, 0});
    usbd::SendReport(second, {0, 1, 2, 3, 9, 9, 9, 9});
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{2, 2, 0, 11, 22, 3}));
    usbd::SendReport(first, {1, 4, 4, 4});
    usbd::DetachVirtualDevice(first);
    CVirtualInput::Settle();
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{1, 1, 1, 4, 4, 4}));
    usbd::SendReport(second, {2, 4, 4, 4});
    usbd::DetachVirtualDevice(second);
    CVirtualInput::Settle();
    EXPECT_NE(CVirtualInput::TakeConsole().find("usbmouse1: detached\n"), std::string::npos);
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
}

// usbd offers a device plugged in before it started both when it starts and
// when each driver registers; the driver takes it once.
TEST(ZovglUsbBoot, ADevicePluggedInBeforeUsbdStartsIsAttachedOnce)
{
    CVirtualInput input(std::vector<std::string>{});
    usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors({}));
    for (const std::string& module : CVirtualInput::DefaultModules())
        ASSERT_GT(sceSifLoadModule(("host:" + module).c_str(), 0, nullptr), 0) << module;
    EXPECT_EQ(MouseWords()[0], 1);
}

TEST_F(ZovglUsbTest, MalformedDevicesAreNotAttached)
{
    struct SCase {
        const char* name;
        usbd::SBootDevice device;
    };
    auto with = [](auto change) {
        usbd::SBootDevice device;
        change(device);
        return device;
    };
    const SCase cases[] = {
        {"two interfaces", with([](auto& d) { d.interfaces = 2; })},
        {"an OUT endpoint", with([](auto& d) { d.endpointAddress = 0x01; })},
        {"packet size 0", with([](auto& d) { d.maxPacketSize = 0; })},
        {"device class 2", with([](auto& d) { d.deviceClass = 2; })},
        {"two configurations", with([](auto& d) { d.configurations = 2; })},
        {"protocol 0", with([](auto& d) { d.protocol = 0; })},
    };
    for (const SCase& c : cases) {
        const int32_t device = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(c.device));
        CVirtualInput::Settle();
        EXPECT_FALSE(usbd::IsDeviceAttached(device)) << c.name;
        usbd::SendReport(device, {1, 1, 1, 1, 1, 1, 1, 1});
    }
    EXPECT_EQ(CVirtualInput::TakeConsole().find("attached"), std::string::npos);
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    // Truncated descriptors: nothing is read past them.
    Bytes descriptors = usbd::MakeBootDeviceDescriptors({});
    for (size_t size : {size_t(0), size_t(5), size_t(18), size_t(30), descriptors.size() - 1}) {
        const int32_t device = usbd::AttachVirtualDevice(Bytes(descriptors.begin(), descriptors.begin() + long(size)));
        CVirtualInput::Settle();
        EXPECT_FALSE(usbd::IsDeviceAttached(device)) << size;
    }
}

TEST_F(ZovglUsbTest, KeyboardBytesArriveSignExtendedAndOutliveTheKeyboard)
{
    const int32_t keyboard = AttachKeyboard();
    usbd::SendReport(keyboard, {0xE1, 0, 0x04, 0x29, 0, 0, 0, 0x80});
    std::vector<uint32_t> reply = CVirtualInput::CallUsbServer();
    EXPECT_EQ(std::vector<uint32_t>(reply.begin() + 6, reply.begin() + 14),
              (std::vector<uint32_t>{0xFFFFFFE1u, 0, 4, 0x29, 0, 0, 0, 0xFFFFFF80u}));
    usbd::DetachVirtualDevice(keyboard);
    reply = CVirtualInput::CallUsbServer();
    EXPECT_EQ(reply[6], 0xFFFFFFE1u);
    EXPECT_EQ(reply[8], 4u);

    // The program keeps the low byte of each.
    ASSERT_EQ(InitUsbInput(""), 0);
    SUsbReport report;
    ASSERT_EQ(PollUsbInput(report), 0);
    EXPECT_EQ(report.keyboard[0], 0xE1);
    EXPECT_EQ(report.keyboard[7], 0x80);
}

TEST_F(ZovglUsbTest, AFailedCompletionIsPrintedAndTheNextTransferStillStarts)
{
    const int32_t mouse = AttachMouse();
    usbd::FailNextTransfer(mouse, 0x105);
    usbd::SendReport(mouse, {0, 9, 9, 0});
    usbd::SendReport(mouse, {0, 2, 2, 0});
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{1, 1, 0, 2, 2, 0}));
    const std::string console = CVirtualInput::TakeConsole();
    EXPECT_NE(console.find("usbmouse0: sceUsbdInterruptTransfer -> 0x105\n"), std::string::npos) << console;
}

TEST_F(ZovglUsbTest, ShortReportsAreReadOnlyAsFarAsTheyCame)
{
    const int32_t mouse = AttachMouse();
    const int32_t keyboard = AttachKeyboard();
    usbd::SendReport(mouse, {0x01, 7});
    usbd::SendReport(mouse, {});
    EXPECT_EQ(MouseWords(), (std::vector<int32_t>{1, 2, 0, 7, 0, 0}));
    usbd::SendReport(keyboard, {0x02, 0, 4, 5, 6, 7, 8, 9});
    usbd::SendReport(keyboard, {0x02, 0, 4});
    const std::vector<uint32_t> reply = CVirtualInput::CallUsbServer();
    EXPECT_EQ(std::vector<uint32_t>(reply.begin() + 6, reply.begin() + 14),
              (std::vector<uint32_t>{2, 0, 4, 0, 0, 0, 0, 0}));
}

TEST_F(ZovglUsbTest, TheProgramBindsOnceTheServerIsThereAndPollsTheSnapshot)
{
    ASSERT_EQ(InitUsbInput(""), 0);
    EXPECT_EQ(InitUsbInput(""), 0);
    const int32_t mouse = AttachMouse();
    usbd::SendReport(mouse, {0x04, 3, 0xFE, 0});
    CVirtualInput::Settle();
    SUsbReport report;
    ASSERT_EQ(PollUsbInput(report), 0);
    EXPECT_EQ(report.mice, 1);
    EXPECT_EQ(report.reports, 1);
    EXPECT_EQ(report.buttons, 4);
    EXPECT_EQ(report.x, 3);
    EXPECT_EQ(report.y, -2);
}
