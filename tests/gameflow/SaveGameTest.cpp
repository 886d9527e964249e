#include "gameflow/SaveGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Value.h"
#include "gameflow/Icon.h"
#include "gameflow/MissionStats.h"
#include "script/SaveGameVars.h"
#include "storage/MemoryStore.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Store {
    explicit Store(const Bytes& bytes = {})
    {
        store.Open();
        if (!bytes.empty()) store.Write(bytes.data(), uint32_t(bytes.size()));
        store.SeekToStart();
    }
    Bytes Contents() const
    {
        CMemoryStore& s = const_cast<CMemoryStore&>(store);
        const uint8_t* start = s.GetDirectPointer() - s.GetPosition();
        return Bytes(start, start + s.GetSize());
    }
    CMemoryStore store;
};

}  // namespace

TEST(SaveGameTest, NamesTheCardLayoutFromTheProductCode)
{
    EXPECT_EQ(GetProductCode(nullptr), "BASLUS-47719");
    EXPECT_EQ(GetSaveDirectory("BASLUS-47719"), "/BASLUS-47719");
    EXPECT_EQ(GetSaveSlotFileName("BASLUS-47719", 0), "BASLUS-47719");
    EXPECT_EQ(GetSaveSlotFileName("BASLUS-47719", 1), "XGSave2");
    EXPECT_EQ(GetSaveSlotFileName("BASLUS-47719", 7), "XGSave8");
    EXPECT_EQ(GetSaveSlotFileName("BASLUS-47719", 8), "");
    EXPECT_EQ(GetSaveGameStoreName(), "Vandrellion Save Game");
}

TEST(SaveGameTest, WritesTheBodyWithItsMarkerVariablesAndStatistics)
{
    CMissionStats stats;
    Store body;
    ASSERT_EQ(WriteSaveGame("Game 3", body.store, nullptr, &stats), 0);
    const Bytes bytes = body.Contents();
    ASSERT_EQ(bytes.size(), 4096u);
    const Bytes head = Join({{2, 1}, Text("Game 3"), Text(""), {0, 0}});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head);
    EXPECT_EQ(IsSaveSlotInUse(body.store), 1);
    std::string name;
    GetSaveSlotName(name, body.store);
    EXPECT_EQ(name, "Game 3");
    EXPECT_EQ(ReadSaveGame(name = "", body.store, nullptr, &stats), 0);
    EXPECT_EQ(name, "Game 3");
}

TEST(SaveGameTest, EmptySlotBodyIsVersionTwoNotInUseWithR01)
{
    Store body;
    ASSERT_EQ(WriteEmptySaveGame(std::string(32, ' '), body.store), 0);
    const Bytes bytes = body.Contents();
    ASSERT_EQ(bytes.size(), 4096u);
    const Bytes head = Join({{2, 0}, Text(std::string(32, ' ')), Text("r01"), {0, 0}});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head);
    EXPECT_EQ(IsSaveSlotInUse(body.store), 0);
    std::string text;
    GetSaveSlotMission(text, body.store);
    EXPECT_EQ(text, "r01");
    EXPECT_EQ(ReadSaveGame(text, body.store, nullptr, nullptr), 1);
}

TEST(SaveGameTest, VersionOneBodyLoadsAndIsNotRenamed)
{
    CSaveGameVars variables;
    CMissionStats stats;
    const Bytes v1 = Join({{1, 1}, Text("Old"), {0, 0}});
    Store body(v1);
    std::string name;
    EXPECT_EQ(ReadSaveGame(name, body.store, &variables, &stats), 0);
    EXPECT_EQ(name, "Old");
    EXPECT_EQ(IsSaveSlotInUse(body.store), 1);
    GetSaveSlotName(name, body.store);
    EXPECT_EQ(name, "");
    EXPECT_EQ(RenameSaveGame(body.store, "New"), 0);
    EXPECT_EQ(body.Contents(), v1);
}

TEST(SaveGameTest, RenameKeepsEverythingAfterTheName)
{
    const Bytes v2 = Join({{2, 0}, Text("Game 1"), Text("m03"), {1}, Text("gvar"), {5, 7}, {0}});
    Store body(v2);
    ASSERT_EQ(RenameSaveGame(body.store, "Hero"), 0);
    const Bytes bytes = body.Contents();
    const Bytes head = Join({{2, 1}, Text("Hero"), Text("m03"), {1}, Text("gvar"), {5, 7}, {0}});
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head);
    std::string mission;
    GetSaveSlotMission(mission, body.store);
    EXPECT_EQ(mission, "m03");
}

TEST(SaveGameTest, BodiesCutShortFailInsteadOfReadingOn)
{
    CSaveGameVars variables;
    CMissionStats stats;
    struct Case {
        const char* label;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"name without its zero", Join({{2, 1}, {'N', 'a'}})},
        {"marker without its zero", Join({{2, 1}, Text("N"), {'m'}})},
        {"variable count beyond the body", Join({{2, 1}, Text("N"), Text("m"), {3}, Text("a"), {5, 1}})},
        {"value cut short", Join({{2, 1}, Text("N"), Text("m"), {1}, Text("a"), {8, 1}})},
        {"statistics cut short", Join({{2, 1}, Text("N"), Text("m"), {0}, {2}})},
    };
    for (const Case& c : cases) {
        Store body(c.bytes);
        std::string name = "kept";
        EXPECT_EQ(ReadSaveGame(name, body.store, &variables, &stats), 1) << c.label;
        // Up to the statistics nothing is restored; their own read stops there.
        if (std::string(c.label) != "statistics cut short") {
            EXPECT_EQ(name, "kept") << c.label;
        }
        if (std::string(c.label) == "name without its zero") {
            std::string text = "x";
            GetSaveSlotName(text, body.store);
            EXPECT_EQ(text, "");
            EXPECT_EQ(RenameSaveGame(body.store, "New"), 1);
        }
    }
}

// A body read back from the card is checked whole first: whole bodies pass,
// and each damage is refused with what is wrong and where.
TEST(SaveGameTest, CheckSaveBodyRefusesWhatCannotBeReadBackWhole)
{
    const auto padded = [](Bytes bytes) {
        if (bytes.size() < kSaveBodySize) bytes.resize(kSaveBodySize, 0xAA);
        return bytes;
    };
    const Bytes whole = padded(Join({{2, 1}, Text("Game 1"), Text("m02"), {3}, Text("glevel"), {8, 7, 0, 0, 0},
                                     Text("gname"), {1}, Text("Ace"), Text("gdone"), {14}, {1},
                                     Text("m01_informant"), {1, 1, 0, 0, 0, 0, 1}}));
    Store empty;
    ASSERT_EQ(WriteEmptySaveGame(std::string(32, ' '), empty.store), 0);
    Bytes withoutZero = {2, 1};
    withoutZero.resize(kSaveBodySize, 'A');
    // A last mission record whose name leaves 3 of its 7 bytes in the body.
    Bytes recordCut = Join({{2, 1}, Text("N"), Text("m"), {0}, {1}, Text(std::string(4084, 'r')), {1, 0, 0}});
    Bytes rawName = whole;
    std::fill(rawName.begin() + 14, rawName.begin() + 20, uint8_t(0xFF));
    const struct {
        const char* label;
        Bytes body;
        const char* why;  // empty for a whole body
    } cases[] = {
        {"whole", whole, ""},
        {"an empty slot", empty.Contents(), ""},
        {"version 1", padded(Join({{1, 1}, Text("Old"), {0, 0}})), ""},
        {"longer than 4096 bytes", Join({whole, Bytes(100, 0)}), ""},
        {"cut to 8 bytes", Bytes(whole.begin(), whole.begin() + 8), "its body is 8 bytes long"},
        {"cut to 4095 bytes", Bytes(whole.begin(), whole.end() - 1), "its body is 4095 bytes long"},
        {"a variable name of raw 0xFF bytes", rawName, "the variable name at byte 14 holds the byte 0xFF"},
        {"a save name with a control byte", padded(Join({{2, 1}, Text("Ga\x07me"), Text("m"), {0, 0}})),
         "the save's name at byte 2 holds the byte 0x07"},
        {"a variable's text that would forge a log line",
         padded(Join({{2, 1}, Text("N"), Text("m"), {1}, Text("a"), {1},
                      Text("1\nINFO: Mission success.\n\x1b[31m...\xff"), {0}})),
         "a variable's text at byte 10 holds the byte 0x0A"},
        {"a variable's text of printable characters", padded(Join({{2, 1}, Text("N"), Text("m"), {1}, Text("a"), {1},
                                                                  Text(" ~Ace of 7 \\ \"x\""), {0}})),
         ""},
        {"an empty variable name", padded(Join({{2, 1}, Text("N"), Text("m"), {1}, Text(""), {0}, {0}})),
         "the variable name at byte 7 is empty"},
        {"a value of an unknown kind", padded(Join({{2, 1}, Text("N"), Text("m"), {1}, Text("a"), {11}, {0}})),
         "unknown kind 11"},
        {"version 3", padded(Join({{3, 1}, Text("N"), Text("m"), {0, 0}})), "its version is 3"},
        {"an in-use flag of 2", padded(Join({{2, 2}, Text("N"), Text("m"), {0, 0}})), "its in-use flag is 2"},
        {"a name without its zero", withoutZero, "the save's name at byte 2 runs past the body's 4096 bytes"},
        {"a mission record cut by the end", recordCut, "a mission record at byte 4093 runs past"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(CheckSaveBody(c.body.data(), uint32_t(c.body.size()), why), *c.why == 0) << c.label << ": " << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.label << ": " << why;
    }
    // Nothing is restored from a body that fails, however it is read.
    Store damaged(rawName);
    std::string name = "kept";
    EXPECT_EQ(ReadSaveGame(name, damaged.store, nullptr, nullptr), 1);
    EXPECT_EQ(name, "kept");
}

TEST(SaveGameTest, ConvertsAsciiToFullWidthCodes)
{
    const std::pair<char, uint16_t> cases[] = {{'0', 0x824F}, {'9', 0x8258}, {'A', 0x8260}, {'Z', 0x8279},
                                               {'a', 0x8281}, {'z', 0x829A}, {' ', 0x8140}, {'~', 0x8150},
                                               {'@', 0x8197}, {'\\', 0x818F}, {'\x1f', 0}, {'\x7f', 0}};
    for (const auto& [c, code] : cases) EXPECT_EQ(AsciiToCardCode(uint8_t(c)), code) << int(c);
    EXPECT_EQ(AsciiToCardCode(0xE9), 0);
    EXPECT_EQ(ConvertTitleToCardText("A\tb"), (Bytes{0x82, 0x60, 0, 0, 0x82, 0x82, 0, 0}));
}

TEST(IconSysTest, WritesThe964ByteRecord)
{
    CPS2IconSysInfo info("copy.icon", "list.icon", "delete.icon");
    Store out;
    ASSERT_EQ(info.Write(out.store), 0);
    const Bytes r = out.Contents();
    ASSERT_EQ(r.size(), 964u);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 8), (Bytes{'P', 'S', '2', 'D', 0, 0, 18, 0}));
    EXPECT_EQ(Bytes(r.begin() + 12, r.begin() + 36), (Bytes{127, 0, 0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0,
                                                             127, 0, 0, 0, 127, 0, 0, 0}));
    EXPECT_EQ(Bytes(r.begin() + 80, r.begin() + 88), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(r.begin() + 176, r.begin() + 180), (Bytes{0, 0, 0, 0x3F}));
    // "KorvessanTaln Vandrellion": 25 codes, a zero code, zeros.
    EXPECT_EQ(Bytes(r.begin() + 192, r.begin() + 196), (Bytes{0x82, 0x6A, 0x82, 0x8F}));
    EXPECT_EQ(Bytes(r.begin() + 192 + 18, r.begin() + 192 + 20), (Bytes{0x82, 0x73}));  // "T" starts line two
    EXPECT_EQ(Bytes(r.begin() + 192 + 26, r.begin() + 192 + 28), (Bytes{0x81, 0x40}));
    EXPECT_EQ(Bytes(r.begin() + 192 + 48, r.begin() + 192 + 50), (Bytes{0x82, 0x8E}));  // the last "n"
    EXPECT_EQ(Bytes(r.begin() + 242, r.begin() + 260), Bytes(18, 0));
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 260), "list.icon");
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 324), "copy.icon");
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 388), "delete.icon");
    EXPECT_EQ(Bytes(r.begin() + 452, r.end()), Bytes(512, 0));
}

TEST(IconTest, GeneratorKeepsTheFileBytesUnchanged)
{
    CIconGenerator generator;
    EXPECT_STREQ(generator.GetTypeName(), "PS2 Icon File");
    EXPECT_STREQ(generator.GetExtension(), "icon");
    EXPECT_EQ(generator.GetResTypeID(), 2051);
    CIcon icon;
    EXPECT_EQ(icon.GetData(), nullptr);
    EXPECT_EQ(icon.GetDataSize(), 0u);
    Store item({1, 2, 3, 0, 5});
    ASSERT_EQ(generator.ReadResource(nullptr, &icon, item.store, nullptr, 0), 0);
    ASSERT_EQ(icon.GetDataSize(), 5u);
    EXPECT_EQ(Bytes(icon.GetData(), icon.GetData() + 5), (Bytes{1, 2, 3, 0, 5}));
    icon.Unload();
    EXPECT_EQ(icon.GetDataSize(), 0u);
}
