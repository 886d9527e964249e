#include "input/ControllerMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "input/InputRouter.h"
#include "storage/MemoryStore.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"
#include "input/InputTestSupport.h"

namespace {

// A map read from text through the generator; null when the read failed.
struct SParsed {
    int32_t result = 0;
    std::unique_ptr<CControllerMap> map;
};

SParsed ParseMap(const std::string& text, const std::string& name = "test.ctrl")
{
    CControllerMapGenerator generator;
    CMemoryStore item;
    item.Open();
    item.Write(text.data(), static_cast<uint32_t>(text.size()));
    item.SeekToStart();
    SParsed parsed;
    auto map = std::make_unique<CControllerMap>();
    map->SetName(name);
    parsed.result = map->Parse(item);
    parsed.map = std::move(map);
    return parsed;
}

// "button+ command arg|arg" or "button- ..." for each entry.
std::vector<std::string> Entries(const CControllerMap& map)
{
    std::vector<std::string> out;
    for (const CControllerMap::SEntry& entry : map.GetEntries()) {
        std::string text = std::to_string(entry.button) + (entry.press ? "+ " : "- ") + entry.command;
        for (uint32_t i = 0; i < entry.arguments.GetCount(); ++i)
            text += (i ? "|" : " ") + entry.arguments.GetAt(i).AsString();
        out.push_back(text);
    }
    return out;
}

// A router whose commands are recorded, and the press or release of the
// cross (pad button 6) on a pad.
struct SRecordedRouter {
    CRecordingCommandSource commands;
    CInputRouter router;
    SRecordedRouter() { router.SetCommandTarget(&commands); }
    void Cross(uint32_t pad, uint8_t pressed)
    {
        CStdButtonEvent event(1, pad, 6, pressed);
        router.HandleButtonEvent(event);
    }
};

std::vector<std::string> Messages(const CLogRecorder& log)
{
    std::vector<std::string> out;
    for (const auto& [level, line] : log.lines) out.push_back(std::to_string(level) + " " + line);
    return out;
}

struct SParseCase {
    const char* name;
    const char* text;
    int32_t result;
    std::vector<std::string> entries;
    std::vector<std::string> mapProc;
    std::vector<std::string> unmapProc;
    std::vector<std::string> messages;
};

void PrintTo(const SParseCase& c, std::ostream* os) { *os << c.name; }

class ControllerMapParse : public testing::TestWithParam<SParseCase> {};

TEST_P(ControllerMapParse, ReadsBindingsAndProceduresAndReportsTheFirstErrorWithItsLine)
{
    const SParseCase& c = GetParam();
    CLogRecorder log;
    const SParsed parsed = ParseMap(c.text);
    EXPECT_EQ(parsed.result, c.result);
    EXPECT_EQ(Entries(*parsed.map), c.entries);
    EXPECT_EQ(parsed.map->GetMapProc(), c.mapProc);
    EXPECT_EQ(parsed.map->GetUnmapProc(), c.unmapProc);
    EXPECT_EQ(Messages(log), c.messages);
}

const SParseCase kParseCases[] = {
    {"BindingsInAnyCaseWithQuotedCommas",
     "// comment\r\n\n  btn_x, down, Fire  \r\nBTN_X,ButtonDown,Fire\nbtn_Start, UP, Say, \"a, b\", 3\n"
     "btn_left, buttonup, Turn\n",
     0,
     {"6+ Fire", "6+ Fire", "11- Say a, b|3", "15- Turn"},
     {},
     {},
     {}},
    {"UnknownButtonIsSkippedSilently", "btn_nothing, down, Fire\nbtn_o, down, Jump\n", 0, {"5+ Jump"}, {}, {}, {}},
    {"ProceduresKeepTheirLinesAsWritten",
     "defmapproc anything\n  Print One  \nbtn_x, down, NotABinding\nendproc\ndefunmapproc\nPrint Two\nENDPROC\n", 0,
     {},
     {"Print One", "btn_x, down, NotABinding"},
     {"Print Two"},
     {}},
    {"SecondMapProcAfterAnEmptyOneIsAccepted", "defmapproc\nendproc\ndefmapproc\nPrint A\nendproc\n", 0, {},
     {"Print A"}, {}, {}},
    {"SecondMapProcAfterANonEmptyOneFails",
     "defmapproc\nPrint A\nendproc\n\nDefMapProc\nPrint B\n",
     1,
     {},
     {"Print A"},
     {},
     {"6 MapProc already defined. Res = \"test.ctrl\", Line = 5"}},
    {"SecondUnmapProcAfterANonEmptyOneFails",
     "defunmapproc\nPrint A\nendproc\ndefunmapproc\n",
     1,
     {},
     {},
     {"Print A"},
     {"6 UnmapProc already defined. Res = \"test.ctrl\", Line = 4"}},
    {"MapProcInsideAProcedureFails",
     "defunmapproc\ndefmapproc\n",
     1,
     {},
     {},
     {},
     {"6 Encountered MapProc definition inside procedure. Res = \"test.ctrl\", Line = 2"}},
    {"UnmapProcInsideAProcedureFails",
     "defmapproc\ndefunmapproc\n",
     1,
     {},
     {},
     {},
     {"6 Encountered UnmapProc definition inside procedure. Res = \"test.ctrl\", Line = 2"}},
    {"StrayEndProcFails",
     "btn_x, down, Fire\n// two\nendproc\nbtn_o, down, Jump\n",
     1,
     {"6+ Fire"},
     {},
     {},
     {"6 Encountered EndProc definition outside procedure. Res = \"test.ctrl\", Line = 3"}},
    {"UnknownTransitionIsASyntaxError",
     "btn_x, down, Fire\n  btn_o, pressed, Jump  \n",
     1,
     {"6+ Fire"},
     {},
     {},
     {"5 Syntax error in controller configuration. Res = \"test.ctrl\", Line = 2",
      "5      (\"btn_o, pressed, Jump\")"}},
    {"TwoFieldsAreASyntaxError",
     "btn_x, down\n",
     1,
     {},
     {},
     {},
     {"5 Syntax error in controller configuration. Res = \"test.ctrl\", Line = 1",
      "5      (\"btn_x, down\")"}},
    {"FileEndingInsideAProcedureKeepsItsLines", "defmapproc\nPrint A\nPrint B", 0, {}, {"Print A", "Print B"}, {},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ControllerMapParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<SParseCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST(ControllerMapGenerator, IsARegisteredResourceGeneratorOfCtrlFiles)
{
    EnlistInputClasses();
    RegisterStaticClasses();  // as the platform start-up does
    CFactory* factory = GetClassManager()->FindFactory(16127);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetClassName(), "CControllerMapGenerator");
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
    EXPECT_TRUE(factory->HasCategory("Resource"));

    std::unique_ptr<CZOVObject> made(GetClassManager()->CreateObject(16127, nullptr));
    auto* generator = dynamic_cast<CControllerMapGenerator*>(made.get());
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(generator->IsKindOf(CResourceGenerator::kClassID));
    EXPECT_STREQ(generator->GetTypeName(), "Controller Map");
    EXPECT_EQ(generator->GetResTypeID(), 0x0B02);
    EXPECT_STREQ(generator->GetExtension(), "ctrl");

    // A map is made and destroyed through its generator.
    CResource* map = nullptr;
    ASSERT_EQ(generator->CreateResource(nullptr, map, "Default.CTRL", nullptr), 0);
    ASSERT_NE(dynamic_cast<CControllerMap*>(map), nullptr);
    EXPECT_EQ(map->GetResTypeID(), 0x0B02);
    EXPECT_EQ(map->GetNameText(), "default.ctrl");
    EXPECT_EQ(map->GetGenerator(), generator);
    generator->DestroyResource(nullptr, map);
    EXPECT_EQ(map, nullptr);

    // A file it cannot read leaves no resource; one it reads is loaded whole.
    CLogRecorder log;
    CMemoryStore item;
    item.Open();
    item.Write("Fire=Button1\n", 13);
    item.SeekToStart();
    CResource* loaded = nullptr;
    EXPECT_EQ(generator->LoadResource(nullptr, loaded, "default.ctrl", item, nullptr, nullptr, 1), 1);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(log.Has(kLogWarning, "Res = \"default.ctrl\", Line = 1"));

    CMemoryStore good;
    good.Open();
    good.Write("btn_up, down, Climb\n", 20);
    good.SeekToStart();
    ASSERT_EQ(generator->LoadResource(nullptr, loaded, "good.ctrl", good, nullptr, nullptr, 1), 0);
    auto* goodMap = dynamic_cast<CControllerMap*>(loaded);
    ASSERT_NE(goodMap, nullptr);
    EXPECT_EQ(Entries(*goodMap), std::vector<std::string>{"12+ Climb"});
    goodMap->Unload();
    EXPECT_TRUE(goodMap->GetEntries().empty());
    generator->DestroyResource(nullptr, loaded);
}

TEST(ControllerMap, ButtonNamesAreTheBitsOfThePadWordInAnyCase)
{
    const char* names[] = {"btn_l2",     "btn_r2",   "btn_l1",   "btn_r1",    "btn_triangle", "btn_o",
                           "btn_x",      "btn_square", "btn_select", "btn_joyl", "btn_joyr",  "btn_start",
                           "btn_up",     "btn_right", "btn_down", "btn_left"};
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(CControllerMap::GetButtonNumber(names[i]), i) << names[i];
    EXPECT_EQ(CControllerMap::GetButtonNumber("  BTN_Start "), 11u);
    EXPECT_EQ(CControllerMap::GetButtonNumber(""), CControllerMap::kNoButton);
    EXPECT_EQ(CControllerMap::GetButtonNumber("btn_l3"), CControllerMap::kNoButton);
}

TEST(ControllerMap, ApplyBindsForItsControllerAndRunsTheProceduresUnapplyUndoes)
{
    const SParsed parsed = ParseMap(
        "btn_x, down, Fire, $CTRLNUM, \"Go $Player Now\", plain\n"
        "btn_x, up, Stop\n"
        "defmapproc\nPrint $player in\nendproc\n"
        "defunmapproc\nPrint out\nendproc\n");
    ASSERT_EQ(parsed.result, 0);
    SRecordedRouter routed;
    CRecordingCommandSource& commands = routed.commands;
    CInputRouter& router = routed.router;
    auto press = [&routed](uint32_t pad, uint8_t pressed) { routed.Cross(pad, pressed); };
    for (uint32_t controller : {0u, 1u}) {
        commands.lines.clear();
        commands.executed.clear();
        EXPECT_EQ(parsed.map->Apply(router, &commands, controller), 0);
        // Procedure lines run as written, without the replacements; the
        // router keeps command names lower-cased.
        EXPECT_EQ(commands.executed, (std::vector<std::string>{"Print $player in"}));
        press(controller, 1);
        press(controller, 0);
        press(1 - controller, 1);  // the other pad has no binding
        const std::string player = controller == 0 ? "_player" : "_player2";
        EXPECT_EQ(commands.lines, (std::vector<std::string>{"fire " + std::to_string(controller + 1) + " go " + player +
                                                                " now plain",
                                                            "stop"}));

        commands.lines.clear();
        commands.executed.clear();
        EXPECT_EQ(parsed.map->Unapply(router, &commands, controller), 0);
        EXPECT_EQ(commands.executed, (std::vector<std::string>{"Print out"}));
        press(controller, 1);
        press(controller, 0);
        EXPECT_TRUE(commands.lines.empty());
    }
}

// The game pops the menus' maps and pushes the player's as play begins: the
// bindings were made as the map was read, so binding them copies nothing,
// and each controller's still carries its own filled-in arguments.
TEST(ControllerMap, ApplyingAMapInPlayBindsWithoutTakingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    SRecordedRouter routed;
    const SParsed parsed = ParseMap(
        "btn_x, down, FireWeaponGroupOfPlayer, $player, \"a text longer than a short one\"\n"
        "btn_x, up, StopWeaponGroupOfPlayer, $ctrlnum\n"
        "btn_circle, down, NextTarget\n");
    ASSERT_EQ(parsed.result, 0);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (uint32_t controller : {0u, 1u, 0u, 1u}) {
            parsed.map->Apply(routed.router, nullptr, controller);
            parsed.map->Unapply(routed.router, nullptr, controller);
        }
        parsed.map->Apply(routed.router, nullptr, 0);
        parsed.map->Apply(routed.router, nullptr, 1);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    for (uint32_t pad : {0u, 1u}) {
        routed.Cross(pad, 1);
        routed.Cross(pad, 0);
    }
    EXPECT_EQ(routed.commands.lines, (std::vector<std::string>{"fireweapongroupofplayer _player a text longer than a short one",
                                                        "stopweapongroupofplayer 1",
                                                        "fireweapongroupofplayer _player2 a text longer than a short one",
                                                        "stopweapongroupofplayer 2"}));
}

TEST(ControllerMap, AnUnmapProcedureRunsAlsoWithoutAMapProcedure)
{
    const SParsed parsed = ParseMap("defunmapproc\nPrint out\nendproc\n");
    CRecordingCommandSource commands;
    CInputRouter router;
    parsed.map->Apply(router, &commands, 0);
    EXPECT_TRUE(commands.executed.empty());
    parsed.map->Unapply(router, &commands, 0);
    EXPECT_EQ(commands.executed, (std::vector<std::string>{"Print out"}));
}

TEST(ControllerMap, ALongLastLineWithoutALineFeedIsReadWhole)
{
    const std::string argument(5000, 'a');
    const SParsed parsed = ParseMap("btn_x, down, Fire, " + argument);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(Entries(*parsed.map), std::vector<std::string>{"6+ Fire " + argument});
}
