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
// Baseline: the same frames' four 32-byte pad blocks (two pads, this frame
// and the last) and USB record, read through an out-of-line call, decoded
// (stick scaling, button-word difference, mouse motion and buttons, keys
// pressed and released) and delivered in time order to four listeners
// through one virtual call each. Goal: the program side within 3x of it.
// Both time batches of 100 frames on the thread's CPU clock, the devices'
// moves between frames taken off.
//
// Allocations are counted by this program's operator new and reported per
// frame; once the event pools are warm there should be none.
//
// Also: parsing a 64-binding controller map against splitting the same
// lines with the standard library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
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
        ++calls;
        return true;
    }
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        sum += float(event.GetButton());
        ++calls;
        return true;
    }
    bool OnMouseEvent(CMouseEvent&, CMouseEventSource*) override
    {
        ++calls;
        return true;
    }
    bool OnKeyboardEvent(CKeyboardEvent&, CKeyboardEventSource*) override
    {
        ++calls;
        return true;
    }
    float sum = 0.0f;
    uint64_t calls = 0;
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

// Timed a frame at a time on the wall clock (its pair of reads through the
// vDSO costs tens of nanoseconds, not the thread clock's microseconds): the
// devices' moves between frames, the I/O processor's, cost a hundred times
// the frame, too much to time with the frames and take off.
void InputFrameProgramSide(benchmark::State& state)
{
    SInputWorld& world = World();
    const auto real = gPollUsbInput;
    uint64_t allocations = 0, calls = 0;
    for (const CListener& listener : world.listeners) calls -= listener.calls;
    for (auto _ : state) {
        state.PauseTiming();
        world.Move();
        gPollUsbInput = real;
        PollUsbInput(g_moduleAnswer);
        gPollUsbInput = AnswerAsTheModule;
        const uint64_t before = gAllocations;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        allocations += gAllocations - before;
    }
    gPollUsbInput = real;
    for (const CListener& listener : world.listeners) calls += listener.calls;
    state.counters["allocs/frame"] = benchmark::Counter(double(allocations) / double(state.iterations()));
    state.counters["deliveries/frame"] = double(calls) / double(state.iterations());
    state.SetLabel("wall time, one frame per clock read");
}
BENCHMARK(InputFrameProgramSide)->UseManualTime()->Iterations(5000)->Repetitions(3)->ComputeStatistics("min", MinOf);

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
    uint8_t kind;  // 0 stick, 1 pad button, 2 mouse motion, 3 mouse button, 4 key
    uint8_t index;
    uint8_t code;
    uint8_t pressed;
    float x;
    float y;
};

// A listener of the baseline: one virtual call an event, as an input
// controller's handler is.
class CPlainSink {
public:
    virtual ~CPlainSink() = default;
    virtual void OnEvent(const SPlainEvent& event) = 0;
};

class CPlainListener final : public CPlainSink {
public:
    void OnEvent(const SPlainEvent& event) override
    {
        sum += event.kind == 0 ? event.x : float(event.code);
        ++deliveries;
    }
    float sum = 0.0f;
    uint64_t deliveries = 0;
};

// The devices' state of a run of frames, recorded with the world's moves
// between them, so that the timed decode reads fresh data every frame
// without the moves in its batch.
struct SRecordedInput {
    static constexpr int kFrames = 256;
    uint8_t blocks[kFrames][2][32] = {};
    SUsbReport usb[kFrames];
};

// The baseline's reads, out of line so that nothing is folded into the
// decode: both pads' blocks and the USB record of one recorded frame.
[[gnu::noinline]] void ReadPlainInput(const SRecordedInput& recorded, int frame, uint8_t (&blocks)[2][32],
                                      SUsbReport& usb)
{
    std::memcpy(blocks, recorded.blocks[frame], sizeof blocks);
    usb = recorded.usb[frame];
}

// The decode: sticks and changed buttons of each pad (its block now against
// the last), the mouse's motion and changed buttons, the keyboard's
// pressed and released keys; each event delivered in that order to the
// listeners of its controller number.
struct SPlainInput {
    uint8_t last[2][32] = {};
    uint8_t now[2][32] = {};
    SUsbReport usb;
    int32_t mouseButtons = 0;
    uint8_t keys[8] = {};
    CPlainListener listeners[4];
    CPlainSink* sinks[4] = {&listeners[0], &listeners[1], &listeners[2], &listeners[3]};

    void Deliver(const SPlainEvent& event, uint32_t controller)
    {
        for (uint32_t i = 0; i < 4; ++i)
            if (i % 2 == controller) sinks[i]->OnEvent(event);
    }

    void Frame(const SRecordedInput& recorded, int frame)
    {
        ReadPlainInput(recorded, frame, now, usb);
        for (uint8_t pad = 0; pad < 2; ++pad) {
            const uint8_t* block = now[pad];
            for (uint8_t stick = 0; stick < 2; ++stick) {
                const int xi = stick == 0 ? 6 : 4;
                Deliver({0, pad, stick, 0, -CPS2Joystick::StickDeflection(block[xi]),
                         CPS2Joystick::StickDeflection(block[xi + 1])},
                        pad);
            }
            const uint16_t was = uint16_t(((last[pad][2] << 8) | last[pad][3]) ^ 0xFFFF);
            const uint16_t is = uint16_t(((block[2] << 8) | block[3]) ^ 0xFFFF);
            for (uint32_t changed = uint32_t(was ^ is); changed != 0; changed &= changed - 1) {
                const int bit = std::countr_zero(changed);
                Deliver({1, pad, uint8_t(bit), uint8_t((is >> bit) & 1), 0, 0}, pad);
            }
        }
        std::memcpy(last, now, sizeof last);
        if (usb.reports) {
            Deliver({2, 0, 0, 0, (usb.x - 1) * 0.1010101f, (usb.y + 1) * 0.1010101f}, 0);
            for (int32_t changed = usb.buttons ^ mouseButtons; changed != 0; changed &= changed - 1) {
                const int bit = std::countr_zero(uint32_t(changed));
                Deliver({3, 0, uint8_t(bit), uint8_t((usb.buttons >> bit) & 1), 0, 0}, 0);
            }
            mouseButtons = usb.buttons;
        }
        for (int i = 2; i < 8; ++i) {
            const uint8_t key = usb.keyboard[i];
            if (key >= 4 && std::find(keys + 2, keys + 8, key) == keys + 8) Deliver({4, 0, key, 1, 0, 0}, 0);
            const uint8_t old = keys[i];
            if (old >= 4 && std::find(usb.keyboard + 2, usb.keyboard + 8, old) == usb.keyboard + 8)
                Deliver({4, 0, old, 0, 0, 0}, 0);
        }
        std::memcpy(keys, usb.keyboard, sizeof keys);
    }

    uint64_t Deliveries() const
    {
        uint64_t n = 0;
        for (const CPlainListener& listener : listeners) n += listener.deliveries;
        return n;
    }
};

// The baseline: the same devices' frames (recorded first: the pads'
// blocks through the pad library and the USB module's answers, the world
// moved between them as for the program side), each read through an
// out-of-line call, decoded and delivered to four listeners through one
// virtual call each. Timed in batches of frames as the program side is; its
// deliveries per frame are reported beside the program side's.
void PlainDecode(benchmark::State& state)
{
    SInputWorld& world = World();
    const auto real = gPollUsbInput;
    static SRecordedInput recorded;
    for (int f = 0; f < SRecordedInput::kFrames; ++f) {
        world.Move();
        for (int32_t port = 0; port < 2; ++port) scePadRead(port, 0, recorded.blocks[f][port]);
        PollUsbInput(recorded.usb[f]);
    }
    gPollUsbInput = real;
    SPlainInput plain;
    // The listeners are reached through their pointers, as the manager's
    // are: nothing tells the compiler their type.
    benchmark::DoNotOptimize(plain.sinks);
    uint64_t frames = 0;
    // The decode of a frame takes some tens of nanoseconds: a batch of
    // 10,000 keeps the clock's reads under 1% of it.
    TimeFrameBatches(
        state, 100 * kFramesPerBatch, gAllocations,
        [&] {
            plain.Frame(recorded, int(frames % SRecordedInput::kFrames));
            ++frames;
        },
        kNoMove);
    state.counters["deliveries/frame"] = double(plain.Deliveries()) / double(frames ? frames : 1);
}
BENCHMARK(PlainDecode)->UseManualTime()->MinTime(kBatchMinSeconds / 100)->Repetitions(3)->ComputeStatistics("min", MinOf);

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
