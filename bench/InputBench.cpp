// One input frame as the input task runs it: two analog pads in ports 0 and
// 1 (a button change and both sticks moving every frame), a USB keyboard and
// a mouse attached and reporting, four input controllers listening; the
// devices polled in the input manager's order, then the events dispatched.
// The devices are made directly (no configuration object), so the frame is
// their polls and the manager's dispatch. The devices' reports reach the
// USB module outside the timed part; the module's two remote calls per
// frame (the keyboard's and the mouse's poll) are timed apart.
//
// The program side alone: the same frame with the two remote calls answered
// in place by what the module answered them (the frame's sums to the first,
// no movement to the second), the module polled for them before the timed
// part.
//
// Baseline: the same four 32-byte pad blocks (two pads, two frames) and one
// USB record decoded in a plain loop (button-word difference, stick
// scaling) into a plain array of events.
//
// Allocations are counted by this program's operator new and reported per
// frame; once the event pools are warm there should be none.
//
// Also: parsing a 64-binding controller map against splitting the same
// lines with the standard library.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "input/ControllerMap.h"
#include "input/InputController.h"
#include "input/InputManager.h"
#include "input/ps2/PS2Joystick.h"
#include "input/ps2/PS2Keyboard.h"
#include "input/ps2/PS2Mouse.h"
#include "input/ps2/UsbInput.h"
#include "platform/graphics/VSync.h"
#include "platform/iop/IopKernel.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "platform/usbd/Usbd.h"
#include "storage/MemoryStore.h"

namespace {

// Listens to everything of one controller number and passes it on.
class CListener : public CInputController {
public:
    uint32_t GetCaps() override { return 0; }
    uint32_t GetInputEventMask() override
    {
        return CInputManager::kMaskJoystick | CInputManager::kMaskMouse | CInputManager::kMaskKeyboard;
    }
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*) override
    {
        sum += event.GetX();
        return true;
    }
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        sum += float(event.GetButton());
        return true;
    }
    float sum = 0.0f;
};

struct SInputWorld {
    CInputManager manager{nullptr};
    CPS2Joystick pads[2];
    CPS2Keyboard keyboard;
    CPS2Mouse mouse;
    CListener listeners[4];
    int32_t usbMouse = 0;
    int32_t usbKeyboard = 0;
    uint32_t frame = 0;

    SInputWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        iop::UseVirtualIopClock(true);
        SetVSyncWait([] {});
        for (const char* module : {"SYS\\SIO2MAN.IRX", "SYS\\PADMAN.IRX", "SYS\\USBD.IRX", "SYS\\ZOVUSB.IRX"})
            sceSifLoadModule((std::string("host:") + module).c_str(), 0, nullptr);
        iop::WaitIopIdle();
        pad::PlugPad(1);
        usbd::SBootDevice keyboardDevice;
        keyboardDevice.protocol = 1;
        usbKeyboard = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors(keyboardDevice));
        usbMouse = usbd::AttachVirtualDevice(usbd::MakeBootDeviceDescriptors({}));
        iop::WaitIopIdle();
        for (uint32_t i = 0; i < 2; ++i) {
            pads[i].Init(i, nullptr);
            pads[i].JoystickSource().AddSink(&manager);
            pads[i].StatusSource().AddSink(&manager);
            pads[i].ButtonSource().AddSink(&manager);
        }
        keyboard.Init(0, nullptr);
        keyboard.KeyboardSource().AddSink(&manager);
        mouse.Init(0, nullptr);
        mouse.MouseSource().AddSink(&manager);
        mouse.ButtonSource().AddSink(&manager);
        for (uint32_t i = 0; i < 4; ++i) {
            listeners[i].SetControllerNum(i % 2);
            manager.AddInputSink(&listeners[i]);
        }
        for (int i = 0; i < 40; ++i) Frame();  // through the pads' setup; pools warm
    }

    // What the devices do between two frames: not timed.
    void Move()
    {
        ++frame;
        for (int32_t port = 0; port < 2; ++port) {
            pad::SetPadButtons(port, static_cast<uint16_t>(1u << (frame % 16)));
            pad::SetPadStick(port, 0, static_cast<uint8_t>(frame * 3), static_cast<uint8_t>(frame * 5));
            pad::SetPadStick(port, 1, static_cast<uint8_t>(frame * 7), static_cast<uint8_t>(frame * 11));
        }
        usbd::SendReport(usbMouse, {static_cast<uint8_t>(frame & 1), 3, 0xFE, 0});
        usbd::SendReport(usbKeyboard, {0, 0, static_cast<uint8_t>(4 + frame % 20), 0, 0, 0, 0, 0});
        iop::WaitIopIdle();
    }

    void Frame()
    {
        for (CPS2Joystick& pad : pads) pad.Poll();
        mouse.Poll();
        keyboard.Poll();
        manager.DispatchEvents();
    }
};

SInputWorld& World()
{
    static SInputWorld world;
    return world;
}

void InputFrame(benchmark::State& state)
{
    SInputWorld& world = World();
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.Move();
        const uint64_t before = gAllocations;
        state.ResumeTiming();
        world.Frame();
        allocations += gAllocations - before;
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(InputFrame)->Repetitions(3)->ComputeStatistics("min", MinOf);

// What the module answers the frame's polls: its sums to the first, and to
// a poll right after another no reports and no movement.
SUsbReport g_moduleAnswer;

int32_t AnswerAsTheModule(SUsbReport& report)
{
    report = g_moduleAnswer;
    g_moduleAnswer.reports = 0;
    g_moduleAnswer.x = g_moduleAnswer.y = g_moduleAnswer.wheel = 0;
    return 0;
}

void InputFrameProgramSide(benchmark::State& state)
{
    SInputWorld& world = World();
    const auto real = gPollUsbInput;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.Move();
        gPollUsbInput = real;
        PollUsbInput(g_moduleAnswer);
        gPollUsbInput = AnswerAsTheModule;
        const uint64_t before = gAllocations;
        state.ResumeTiming();
        // Timed by hand: pausing and resuming the benchmark's own timers
        // costs more than this frame.
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        allocations += gAllocations - before;
    }
    gPollUsbInput = real;
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(InputFrameProgramSide)->UseManualTime()->Repetitions(3)->ComputeStatistics("min", MinOf);

void UsbRemoteCalls(benchmark::State& state)
{
    World();
    SUsbReport report;
    for (auto _ : state) {
        PollUsbInput(report);
        PollUsbInput(report);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(UsbRemoteCalls)->Repetitions(3)->ComputeStatistics("min", MinOf);

struct SPlainEvent {
    uint8_t kind;
    uint8_t index;
    uint8_t code;
    uint8_t pressed;
    float x;
    float y;
};

void PlainDecode(benchmark::State& state)
{
    uint8_t blocks[4][32] = {};
    for (int b = 0; b < 4; ++b) {
        blocks[b][1] = 0x73;
        blocks[b][2] = 0xFF;
        blocks[b][3] = static_cast<uint8_t>(~(1u << b));
        for (int i = 4; i < 8; ++i) blocks[b][i] = static_cast<uint8_t>(b * 40 + i);
    }
    const int32_t usb[14] = {1, 1, 1, 3, -2, 0, 0, 0, 4, 0, 0, 0, 0, 0};
    SPlainEvent events[64];
    for (auto _ : state) {
        int n = 0;
        for (int pad = 0; pad < 2; ++pad) {
            const uint8_t* before = blocks[pad];
            const uint8_t* now = blocks[pad + 2];
            for (int stick = 0; stick < 2; ++stick) {
                const int xi = stick == 0 ? 6 : 4;
                events[n++] = {0, uint8_t(pad), uint8_t(stick), 0, -(now[xi] / 127.5f - 1.0f),
                               now[xi + 1] / 127.5f - 1.0f};
            }
            const uint16_t b0 = uint16_t(((before[2] << 8) | before[3]) ^ 0xFFFF);
            const uint16_t b1 = uint16_t(((now[2] << 8) | now[3]) ^ 0xFFFF);
            for (int bit = 0; bit < 16; ++bit)
                if ((b0 ^ b1) & (1u << bit)) events[n++] = {1, uint8_t(pad), uint8_t(bit), uint8_t((b1 >> bit) & 1), 0, 0};
        }
        if (usb[1]) events[n++] = {2, 0, 0, 0, (usb[3] - 1) * 0.1010101f, (usb[4] + 1) * 0.1010101f};
        for (int i = 8; i < 14; ++i)
            if (usb[i] >= 4) events[n++] = {3, 0, uint8_t(usb[i]), 1, 0, 0};
        benchmark::DoNotOptimize(events);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(PlainDecode)->Repetitions(3)->ComputeStatistics("min", MinOf);

std::string SixtyFourBindings()
{
    const char* buttons[] = {"btn_x", "btn_o", "btn_square", "btn_triangle", "btn_l1", "btn_r1", "btn_l2", "btn_r2"};
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += std::string(buttons[i % 8]) + (i % 2 ? ", up, " : ", down, ") + "Command" + std::to_string(i) +
                ", \"arg, " + std::to_string(i) + "\", $ctrlnum\n";
    return text;
}

void ParseMap(benchmark::State& state)
{
    SetLogEcho(0);
    const std::string text = SixtyFourBindings();
    for (auto _ : state) {
        CMemoryStore item;
        item.Open();
        item.Write(text.data(), static_cast<uint32_t>(text.size()));
        item.SeekToStart();
        CControllerMap map;
        benchmark::DoNotOptimize(map.Parse(item));
    }
}
BENCHMARK(ParseMap)->Repetitions(3)->ComputeStatistics("min", MinOf);

void SplitLinesBaseline(benchmark::State& state)
{
    const std::string text = SixtyFourBindings();
    for (auto _ : state) {
        std::istringstream in(text);
        std::vector<std::vector<std::string>> rows;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::string field;
            bool quoted = false;
            for (char c : line) {
                if (c == '"') quoted = !quoted;
                else if (c == ',' && !quoted) {
                    fields.push_back(field);
                    field.clear();
                } else
                    field.push_back(c);
            }
            fields.push_back(field);
            rows.push_back(std::move(fields));
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(SplitLinesBaseline)->Repetitions(3)->ComputeStatistics("min", MinOf);

}  // namespace
