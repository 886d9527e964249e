// One input frame as the input task runs it: two analog pads in ports 0 and
// 1 (a button change and both sticks moving every frame), a USB keyboard and
// a mouse attached and reporting, four input controllers listening; the
// devices made by the input manager from a registry's "InputDevices" key (as
// the game makes them), polled in the manager's order, then the events
// dispatched in time order to the listeners.
//
// InputFrame: the whole frame, the USB module's two remote calls per frame
// (the mouse's and the keyboard's poll) included, the devices' reports
// reaching the module outside the timed part (one frame per clock read).
// The remote calls alone: UsbRemoteCalls.
//
// InputFrameProgramSide: the same frames recorded first (the pads' state and
// what the module answered), replayed: each frame sets the pads and answers
// the remote calls in place with the recorded answer (its sums to the first
// poll, no reports and no movement to the second).
//
// Baseline (PlainDecode): the same recorded frames' four 32-byte pad blocks
// (two pads, this frame and the last) and USB record, read through an
// out-of-line call, decoded (stick scaling, button-word difference, mouse
// motion and buttons, keys pressed and released) and delivered to four
// listeners through one virtual call each (a real call: the listeners'
// class is not the file's own, so the compiler cannot fold them in). Before
// either is timed the two are run over the recording and their listeners'
// deliveries compared (counts per listener and kind, sums of stick values,
// buttons and mouse motion); a difference fails both benchmarks. Goal: the
// program side within 3x of the baseline. Both time batches of frames on
// the thread's CPU clock with the same replay moves between frames (the
// pads set, the module's answer ready), timed alone and taken off, so that
// whatever the moves leave in the caches weighs on both sides alike.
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
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "core/ClassRegistration.h"
#include "core/Configuration.h"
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
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "platform/usbd/Usbd.h"
#include "storage/MemoryStore.h"

namespace inputbench {

// What a listener received: counted per kind, the values summed in
// thousandths so that the order of delivery does not change the sums.
struct SDeliveries {
    uint64_t sticks = 0;
    uint64_t buttons = 0;
    uint64_t mouse = 0;
    uint64_t keys = 0;
    int64_t stickSum = 0;
    int64_t buttonSum = 0;
    int64_t mouseSum = 0;

    void Stick(float x, float y)
    {
        ++sticks;
        stickSum += std::lround(x * 1000.0f) + 3 * std::lround(y * 1000.0f);
    }
    void Button(uint32_t button, bool pressed)
    {
        ++buttons;
        buttonSum += (pressed ? 1 : -1) * int64_t(button + 1);
    }
    void Mouse(float x, float y)
    {
        ++mouse;
        mouseSum += std::lround(x * 1000.0f) + 3 * std::lround(y * 1000.0f);
    }
    uint64_t Count() const { return sticks + buttons + mouse + keys; }
    bool operator==(const SDeliveries&) const = default;
    SDeliveries operator-(const SDeliveries& o) const
    {
        return {sticks - o.sticks,       buttons - o.buttons,       mouse - o.mouse,      keys - o.keys,
                stickSum - o.stickSum, buttonSum - o.buttonSum, mouseSum - o.mouseSum};
    }
    std::string Text() const
    {
        return std::to_string(sticks) + " sticks (" + std::to_string(stickSum) + "), " + std::to_string(buttons) +
               " buttons (" + std::to_string(buttonSum) + "), " + std::to_string(mouse) + " mouse (" +
               std::to_string(mouseSum) + "), " + std::to_string(keys) + " keys";
    }
};

// A listener of the baseline: one virtual call an event, as an input
// controller's handler is. Outside the file's own namespace, and its handler
// not in line, so that the compiler neither knows every class that could
// answer the call nor folds the listener into the decode: each delivery is
// a real call, as the manager's are.
struct SPlainEvent {
    uint8_t kind;  // 0 stick, 1 pad button, 2 mouse motion, 3 mouse button, 4 key
    uint8_t index;
    uint8_t code;
    uint8_t pressed;
    float x;
    float y;
};

class CPlainSink {
public:
    virtual ~CPlainSink() = default;
    virtual void OnEvent(const SPlainEvent& event) = 0;
};

class CPlainListener : public CPlainSink {
public:
    [[gnu::noinline]] void OnEvent(const SPlainEvent& event) override
    {
        switch (event.kind) {
        case 0: got.Stick(event.x, event.y); break;
        case 2: got.Mouse(event.x, event.y); break;
        case 4: ++got.keys; break;
        default: got.Button(event.code, event.pressed != 0); break;
        }
    }
    SDeliveries got;
};

}  // namespace inputbench

namespace {

using inputbench::CPlainListener;
using inputbench::CPlainSink;
using inputbench::SDeliveries;
using inputbench::SPlainEvent;

// Listens to everything of one controller number.
class CListener : public CInputController {
public:
    uint32_t GetCaps() override { return 0; }
    uint32_t GetInputEventMask() override
    {
        return CInputManager::kMaskJoystick | CInputManager::kMaskMouse | CInputManager::kMaskKeyboard;
    }
    bool OnJoystickEvent(CJoystickEvent& event, CJoystickEventSource*) override
    {
        got.Stick(event.GetX(), event.GetY());
        return true;
    }
    bool OnButtonEvent(CButtonEvent& event, CButtonEventSource*) override
    {
        got.Button(event.GetButton(), event.IsPressed() != 0);
        return true;
    }
    bool OnMouseEvent(CMouseEvent& event, CMouseEventSource*) override
    {
        got.Mouse(event.GetX(), event.GetY());
        return true;
    }
    bool OnKeyboardEvent(CKeyboardEvent&, CKeyboardEventSource*) override
    {
        ++got.keys;
        return true;
    }
    SDeliveries got;
};

// The pads' state of a frame number: a button change and both sticks moving.
void SetPads(uint32_t frame)
{
    for (int32_t port = 0; port < 2; ++port) {
        pad::SetPadButtons(port, static_cast<uint16_t>(1u << (frame % 16)));
        pad::SetPadStick(port, 0, static_cast<uint8_t>(frame * 3), static_cast<uint8_t>(frame * 5));
        pad::SetPadStick(port, 1, static_cast<uint8_t>(frame * 7), static_cast<uint8_t>(frame * 11));
    }
}

struct SInputWorld {
    std::filesystem::path root;
    std::unique_ptr<CConfiguration> config;
    CInputManager manager{nullptr};
    CListener listeners[4];
    int32_t usbMouse = 0;
    int32_t usbKeyboard = 0;
    uint32_t frame = 0;
    std::string error;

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

        // The devices as the game makes them: the manager reads the
        // registry's "InputDevices" key and joins itself to each.
        root = std::filesystem::temp_directory_path() / ("zov-inputbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        std::ofstream(root / "zov.reg", std::ios::binary)
            << "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench\\InputDevices]\r\n"
               "\"Playstation 2\"=\"CPS2Keyboard,CPS2Mouse,CPS2Joystick\"\r\n"
               "\"NumKeyboards\"=dword:00000001\r\n\"NumMouses\"=dword:00000001\r\n"
               "\"NumJoysticks\"=dword:00000002\r\n";
        SetHostRoot(root);
        config = std::make_unique<CConfiguration>("SOFTWARE\\Bench", "SOFTWARE\\Bench");
        if (manager.CreateDevices("") != 0 || manager.GetJoystickCount() != 2 || manager.GetMouseCount() != 1 ||
            manager.GetKeyboardCount() != 1) {
            error = "the input manager did not make two pads, a mouse and a keyboard";
            return;
        }
        for (uint32_t i = 0; i < 4; ++i) {
            listeners[i].SetControllerNum(i % 2);
            if (manager.AddInputSink(&listeners[i]) != 0) error = "a listener was not joined";
        }
        for (int i = 0; i < 40; ++i) Frame();  // through the pads' setup; pools warm
    }
    ~SInputWorld()
    {
        for (CListener& listener : listeners) manager.RemoveInputSink(&listener);
        manager.DestroyDevices();
        config.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // What the devices do between two frames: not timed.
    void Move()
    {
        SetPads(++frame);
        usbd::SendReport(usbMouse, {static_cast<uint8_t>(frame & 1), 3, 0xFE, 0});
        usbd::SendReport(usbKeyboard, {0, 0, static_cast<uint8_t>(4 + frame % 20), 0, 0, 0, 0, 0});
        iop::WaitIopIdle();
    }

    void Frame()
    {
        manager.PollDevices();
        manager.DispatchEvents();
    }

    SDeliveries Listened(uint32_t i) const { return listeners[i].got; }
};

SInputWorld& World()
{
    static SInputWorld world;
    return world;
}

void InputFrame(benchmark::State& state)
{
    SInputWorld& world = World();
    if (!world.error.empty()) {
        state.SkipWithError(world.error.c_str());
        return;
    }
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
    state.SetLabel("wall time, one frame per clock read");
}
// Every frame pauses the timing for its move, and a pause and its resume
// read the process's processor time (every module thread's), which costs
// more than the frame: a tenth of a second of frames, thousands of them,
// keeps the run to seconds where the library's half second took a minute.
BENCHMARK(InputFrame)->MinTime(0.1)->Repetitions(3)->ComputeStatistics("min", MinOf);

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
BENCHMARK(UsbRemoteCalls)->Repetitions(3)->ComputeStatistics("min", MinOf)->MinTime(0.2);

// The devices' state of a run of frames, recorded with the world's moves
// between them: the pads' blocks and the module's answers.
struct SRecordedInput {
    static constexpr int kFrames = 256;
    uint32_t frameNumber[kFrames] = {};
    uint8_t blocks[kFrames][2][32] = {};
    SUsbReport usb[kFrames];
};

const SRecordedInput& Recorded()
{
    static const SRecordedInput* recorded = [] {
        SInputWorld& world = World();
        auto* r = new SRecordedInput;
        for (int f = 0; f < SRecordedInput::kFrames; ++f) {
            world.Move();
            r->frameNumber[f] = world.frame;
            for (int32_t port = 0; port < 2; ++port) scePadRead(port, 0, r->blocks[f][port]);
            PollUsbInput(r->usb[f]);
        }
        return r;
    }();
    return *recorded;
}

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

// The program side's move to recorded frame f: the pads set, the module's
// answer ready.
void Replay(const SRecordedInput& recorded, int f)
{
    SetPads(recorded.frameNumber[f]);
    g_moduleAnswer = recorded.usb[f];
}

// The baseline's reads, out of line so that nothing is folded into the
// decode: both pads' blocks and the USB record of one recorded frame.
[[gnu::noinline]] void ReadPlainInput(const SRecordedInput& recorded, int frame, uint8_t (&blocks)[2][32],
                                      SUsbReport& usb)
{
    std::memcpy(blocks, recorded.blocks[frame], sizeof blocks);
    usb = recorded.usb[frame];
}

// The mouse's counts scaled as the platform mouse scales them (a count of
// one is noise).
float PlainMouseCount(int32_t count)
{
    constexpr float kScale = 0.1010101f;
    return count >= 1 ? float(count - 1) * kScale : count <= -1 ? float(count + 1) * kScale : 0.0f;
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
            Deliver({2, 0, 0, 0, PlainMouseCount(usb.x), PlainMouseCount(usb.y)}, 0);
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
        for (const CPlainListener& listener : listeners) n += listener.got.Count();
        return n;
    }
};

// Both sides run twice over the recording; the second pass's deliveries
// (both starting from the recording's last frame) must agree listener by
// listener. Empty when they do, else what differs.
const std::string& SidesDisagree()
{
    static const std::string verdict = [] {
        SInputWorld& world = World();
        if (!world.error.empty()) return world.error;
        const SRecordedInput& recorded = Recorded();
        const auto real = gPollUsbInput;
        gPollUsbInput = AnswerAsTheModule;
        SDeliveries program[4];
        SPlainInput plain;
        SDeliveries baseline[4];
        for (int pass = 0; pass < 2; ++pass) {
            for (uint32_t i = 0; i < 4; ++i) {
                program[i] = world.Listened(i);
                baseline[i] = plain.listeners[i].got;
            }
            for (int f = 0; f < SRecordedInput::kFrames; ++f) {
                Replay(recorded, f);
                world.Frame();
                plain.Frame(recorded, f);
            }
        }
        gPollUsbInput = real;
        std::string differences;
        for (uint32_t i = 0; i < 4; ++i) {
            const SDeliveries p = world.Listened(i) - program[i];
            const SDeliveries b = plain.listeners[i].got - baseline[i];
            if (p.Count() == 0 || !(p == b))
                differences += "listener " + std::to_string(i) + ": program " + p.Text() + "; baseline " + b.Text() + ". ";
        }
        return differences;
    }();
    return verdict;
}

void InputFrameProgramSide(benchmark::State& state)
{
    if (!SidesDisagree().empty()) {
        state.SkipWithError(("the program and the baseline deliver differently: " + SidesDisagree()).c_str());
        return;
    }
    SInputWorld& world = World();
    const SRecordedInput& recorded = Recorded();
    const auto real = gPollUsbInput;
    gPollUsbInput = AnswerAsTheModule;
    uint64_t frames = 0, calls = 0;
    for (uint32_t i = 0; i < 4; ++i) calls -= world.Listened(i).Count();
    int next = 0;
    TimeFrameBatches(
        state, kFramesPerBatch, gAllocations,
        [&] {
            world.Frame();
            ++frames;
        },
        [&] {
            Replay(recorded, next);
            next = (next + 1) % SRecordedInput::kFrames;
        });
    gPollUsbInput = real;
    for (uint32_t i = 0; i < 4; ++i) calls += world.Listened(i).Count();
    state.counters["deliveries/frame"] = double(calls) / double(frames ? frames : 1);
}
BENCHMARK(InputFrameProgramSide)->UseManualTime()->MinTime(kBatchMinSeconds)->Repetitions(3)->ComputeStatistics("min", MinOf);

// The baseline: the same recorded frames, each read through an out-of-line
// call, decoded and delivered to four listeners through one virtual call
// each. Timed in batches of frames as the program side is; its deliveries
// per frame are reported beside the program side's.
void PlainDecode(benchmark::State& state)
{
    if (!SidesDisagree().empty()) {
        state.SkipWithError(("the program and the baseline deliver differently: " + SidesDisagree()).c_str());
        return;
    }
    const SRecordedInput& recorded = Recorded();
    SPlainInput plain;
    // The listeners are reached through their pointers, as the manager's
    // are: nothing tells the compiler their type.
    benchmark::DoNotOptimize(plain.sinks);
    uint64_t frames = 0;
    int next = 0;
    // The decode of a frame takes some tens of nanoseconds: a batch of
    // 10,000 keeps the clock's reads under 1% of it.
    TimeFrameBatches(
        state, 100 * kFramesPerBatch, gAllocations,
        [&] {
            plain.Frame(recorded, int(frames % SRecordedInput::kFrames));
            ++frames;
        },
        [&] {
            Replay(recorded, next);
            next = (next + 1) % SRecordedInput::kFrames;
        });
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
BENCHMARK(ParseMap)->Repetitions(3)->ComputeStatistics("min", MinOf)->MinTime(0.2);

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
BENCHMARK(SplitLinesBaseline)->Repetitions(3)->ComputeStatistics("min", MinOf)->MinTime(0.2);

}  // namespace
