#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/StorageMedium.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "storage/BinPackage.h"
#include "storage/MemoryStore.h"
#include "storage/SubStorage.h"
#include "storage/WindowPool.h"
#include "support/MemoryFileSystem.h"
#include "support/TempDir.h"

namespace {

// Little-endian bytes written out by hand.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& name(const std::string& s) { return u8(uint8_t(s.size() + 1)).raw(s).u8(0); }
    Bytes& padTo(size_t size)
    {
        b.resize(size, 0xEE);
        return *this;
    }
    size_t size() const { return b.size(); }
};

Bytes Magic() { return Bytes().raw("Voskar Packfile").u8(0).u8(0x1A); }

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void SetLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> ReadItem(CStorage& item)
{
    std::vector<uint8_t> bytes(item.GetSize());
    uint32_t count = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(item.Read(bytes.data(), count), 0);
    bytes.resize(count);
    return bytes;
}

std::vector<uint8_t> ItemBytes(CPackage& package, const std::string& name)
{
    CStorage* item = nullptr;
    if (package.OpenItem(name, item) != 0) return {};
    std::vector<uint8_t> bytes = ReadItem(*item);
    package.CloseItem(item);
    return bytes;
}

std::vector<PackWriterItem> ThreeItems()
{
    return {{"A", PatternBytes(100, 1), 0x1111, 0},
            {"Dir\\B", PatternBytes(5000, 2), 0x2222, 0},
            {"C", PatternBytes(2, 3), 0x3333, 0}};
}

std::vector<uint8_t> Build(const std::vector<PackWriterItem>& items, const PackWriterOptions& options,
                           std::vector<PackWriterPlacement>* placements = nullptr)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildPackFile(items, options, bytes, &error, placements)) << error;
    return bytes;
}

// A pack on the development host, read through the store factory.
struct HostPackTest : testing::Test {
    TempDir host{"zov-pack"};
    void SetUp() override
    {
        SetStorageMedium(kMediumHost);
        SetHostRoot(host.Path());
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Reading every accepted version
// ---------------------------------------------------------------------------

struct WriterCase {
    uint8_t version;
    bool blockAligned;
    uint32_t blockSize;
    uint8_t indexKind;
};

// One name for a case, for the test's name and for GoogleTest's printout of
// the parameter (which would otherwise dump the struct's bytes, padding and
// all, and so change the listed test names from run to run).
static std::string WriterCaseName(const WriterCase& c)
{
    return "Version" + std::to_string(c.version) +
           (c.blockAligned ? "Blocks" + std::to_string(c.blockSize) : std::string("Plain"));
}

void PrintTo(const WriterCase& c, std::ostream* os) { *os << WriterCaseName(c); }

class PackFileVersions : public HostPackTest, public testing::WithParamInterface<WriterCase> {};

TEST_P(PackFileVersions, OpensAndHandsOutEveryItemAsAWindow)
{
    const WriterCase c = GetParam();
    PackWriterOptions options;
    options.version = c.version;
    options.blockAligned = c.blockAligned;
    options.blockSize = c.blockSize;
    options.info = 0xABCD;
    const auto items = ThreeItems();
    std::vector<PackWriterPlacement> placed;
    host.WriteFile("Packs/game.pak", Build(items, options, &placed));

    CBinPackage package("packs\\game.pak", true, false);
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.GetIndexKind(), c.indexKind);
    EXPECT_EQ(package.IsBlockAligned(), c.blockAligned);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        CStorage* item = nullptr;
        ASSERT_EQ(package.OpenItem(items[i].name, item), 0);
        EXPECT_NE(dynamic_cast<CSubStorage*>(item), nullptr);
        EXPECT_EQ(item->GetPosition(), 0u);
        EXPECT_EQ(ReadItem(*item), items[i].data);
        EXPECT_EQ(package.CloseItem(item), 0);
        EXPECT_EQ(item, nullptr);

        CPackageItemInfo info;
        ASSERT_EQ(package.GetItemInfo(items[i].name, info), 0);
        EXPECT_EQ(info.offset, placed[i].offset);
        EXPECT_EQ(info.length, placed[i].length);
        EXPECT_EQ(info.block, c.blockAligned ? placed[i].offset / c.blockSize : 0u);
        EXPECT_EQ(info.tag, items[i].tag);
        if (c.blockAligned) {
            EXPECT_EQ(info.offset % c.blockSize, 0u);
        }
    }
    CPackageInfo info;
    ASSERT_EQ(package.GetInfo(info), 0);
    EXPECT_EQ(info.kind, 3u);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.itemCount, 3u);
    EXPECT_EQ(info.info, 0xABCDu);
    EXPECT_EQ(package.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, PackFileVersions,
                         testing::Values(WriterCase{0, false, 0, kPackIndexPlain}, WriterCase{1, false, 0, kPackIndexPlain},
                                         WriterCase{2, false, 0, kPackIndexPlain}, WriterCase{3, false, 0, kPackIndexV3},
                                         WriterCase{4, false, 0, kPackIndexPlain}, WriterCase{5, false, 0, kPackIndexPlain},
                                         WriterCase{0, true, 64, kPackIndexBlock}, WriterCase{2, true, 512, kPackIndexBlock},
                                         WriterCase{5, true, 2048, kPackIndexBlock}),
                         [](const testing::TestParamInfo<WriterCase>& info) { return WriterCaseName(info.param); });

struct HandMadeCase {
    const char* label;
    std::vector<uint8_t> bytes;
    uint32_t dataEnd;
    uint32_t itemOffset;
    uint32_t block;
    uint8_t indexKind;
};

// One item "dir\item" of the bytes "xyz" with the tag 0x11223344, in each
// header and record layout.
std::vector<HandMadeCase> HandMadePacks()
{
    std::vector<HandMadeCase> cases;
    {  // version 5: 30-byte header, 12-byte record
        Bytes b = Magic();
        b.u8(0).u8(5).u8(7).u8(0).u32(50).u32(1 + 9 + 12 + 1).u32(1).u32(0xCAFE).u32(0).u32(0).u8(0).u8(0);
        b.raw("xyz").name("dir\\item").u32(47).u32(3).u32(0x11223344);
        cases.push_back({"v5", b.b, 50, 47, 0, kPackIndexPlain});
    }
    {  // version 5 block-aligned: 16-byte record with the block field
        Bytes b = Magic();
        b.u8(0).u8(5).u8(7).u8(0).u32(67).u32(1 + 9 + 16 + 1).u32(1).u32(0xCAFE).u32(0).u32(64).u8(1).u8(0);
        b.padTo(64).raw("xyz").name("dir\\item").u32(64).u32(3).u32(1).u32(0x11223344);
        cases.push_back({"v5 block", b.b, 67, 64, 1, kPackIndexBlock});
    }
    {  // version 4: 24-byte header
        Bytes b = Magic();
        b.u8(0).u8(4).u8(7).u8(0).u32(44).u32(1 + 9 + 12 + 1).u32(1).u32(0xCAFE).u32(0);
        b.raw("xyz").name("dir\\item").u32(41).u32(3).u32(0x11223344);
        cases.push_back({"v4", b.b, 44, 41, 0, kPackIndexPlain});
    }
    {  // version 3: 23-byte header with its numbers unaligned, 14-byte record
        Bytes b = Magic();
        b.u8(0).u8(3).u8(7).u32(43).u32(1 + 9 + 14 + 1).u32(1).u32(0xCAFE).u32(0);
        b.raw("xyz").name("dir\\item").u32(40).u32(3).u16(0xBEEF).u32(0x11223344);
        cases.push_back({"v3", b.b, 43, 40, 0, kPackIndexV3});
    }
    return cases;
}

TEST(PackFile, ReadsHandMadeHeaderOfEverySize)
{
    for (HandMadeCase& c : HandMadePacks()) {
        SCOPED_TRACE(c.label);
        CMemoryStore store(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), true);
        CBinPackage package(&store, true);
        ASSERT_EQ(package.Open(), 0);
        EXPECT_EQ(package.GetHeaderPosition(), 17u);
        EXPECT_EQ(package.GetDataEnd(), c.dataEnd);
        EXPECT_EQ(package.GetIndexKind(), c.indexKind);
        EXPECT_EQ(package.GetHeader().flags, 7u);
        EXPECT_EQ(package.GetHeader().info, 0xCAFEu);
        EXPECT_EQ(package.GetHeader().blockAligned, c.indexKind == kPackIndexBlock ? 1u : 0u);

        CPackageItemInfo info;
        ASSERT_EQ(package.GetItemInfo("DIR/Item", info), 0);
        EXPECT_EQ(info.offset, c.itemOffset);
        EXPECT_EQ(info.length, 3u);
        EXPECT_EQ(info.block, c.block);
        EXPECT_EQ(info.tag, 0x11223344u);
        EXPECT_EQ(ItemBytes(package, "dir\\item"), (std::vector<uint8_t>{'x', 'y', 'z'}));

        CPackageInfo packInfo;
        ASSERT_EQ(package.GetInfo(packInfo), 0);
        EXPECT_EQ(packInfo.flags, 7u);
        if (c.indexKind == kPackIndexV3) {
            EXPECT_FLOAT_EQ(packInfo.spaceUse, 1.0f);
        }
    }
}

TEST(PackFile, LaterEntryOfANameTakesItsRecordAndPlaceAndNamesEndAtTheirNul)
{
    Bytes b = Magic();
    Bytes index;
    index.name("x").u32(47).u32(3).u32(1);
    index.name("y").u32(47).u32(3).u32(2);
    index.name("x").u32(47).u32(2).u32(3);
    index.name(std::string("cut\0tail", 8)).u32(47).u32(3).u32(4);
    b.u8(0).u8(5).u8(0).u8(0).u32(50).u32(uint32_t(index.size() + 1)).u32(4).u32(0).u32(0).u32(0).u8(0).u8(0);
    b.raw("xyz");
    b.b.insert(b.b.end(), index.b.begin(), index.b.end());
    CMemoryStore store(b.b.data(), static_cast<uint32_t>(b.size()), true);
    CBinPackage package(&store, true);
    ASSERT_EQ(package.Open(), 0);
    CPackageItemInfo info;
    ASSERT_EQ(package.GetItemInfo("X", info), 0);
    EXPECT_EQ(info.length, 2u);
    EXPECT_EQ(info.tag, 3u);
    ASSERT_EQ(package.GetItemInfo("cut", info), 0);
    EXPECT_EQ(info.tag, 4u);
    EXPECT_EQ(package.GetItemInfo(std::string("cut\0tail", 8), info), 1);
    std::vector<std::string> order;
    ASSERT_EQ(package.GetItemOrder(order), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"y", "x", "cut"}));
    CPackageInfo packInfo;
    ASSERT_EQ(package.GetInfo(packInfo), 0);
    EXPECT_EQ(packInfo.itemCount, 3u);
}

// Thousands of stored names of every byte value (some not in normal form,
// so that no lookup can reach them; some alike but for case or separator),
// asked as stored, with capitals, other separators, blanks around them,
// padded past the room a name has on the stack, or cut: every answer is the
// record of the stored name equal to the asked name's normal form as
// NormalizePackageItemName makes it, or none.
TEST(PackFile, LookupsFindTheEntryOfTheNormalisedNameOverRandomNames)
{
    std::mt19937 random(19);
    const std::string alphabet = std::string("aAzZ@[`{/\\. \t\x7f\x80\xc1\xff" "09_", 21);
    auto randomName = [&](size_t length) {
        std::string name;
        for (size_t i = 0; i < length; ++i) {
            char c = random() % 3 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
            name.push_back(c == '\0' ? 'n' : c);
        }
        return name;
    };
    std::vector<std::string> stored;
    for (int i = 0; i < 3000; ++i) {
        const size_t length = i % 50 == 0 ? 200 + random() % 55 : 1 + random() % (i % 3 ? 12 : 40);
        std::string name = randomName(length);
        // Most as the pack tool writes them; the rest as found.
        if (i % 5) name = NormalizePackageItemName(name);
        if (name.empty()) name = "e";
        stored.push_back(name);
    }
    Bytes index;
    std::map<std::string, uint32_t> tagOf;
    for (uint32_t i = 0; i < stored.size(); ++i) {
        index.name(stored[i]).u32(47).u32(i % 4).u32(i);
        tagOf[stored[i]] = i;  // a later entry of a name wins
    }
    Bytes b = Magic();
    b.u8(0).u8(5).u8(0).u8(0).u32(51).u32(uint32_t(index.size() + 1)).u32(uint32_t(stored.size())).u32(0).u32(0);
    b.u32(0).u8(0).u8(0).raw("data");
    b.b.insert(b.b.end(), index.b.begin(), index.b.end());
    CMemoryStore store(b.b.data(), static_cast<uint32_t>(b.size()), true);
    CBinPackage package(&store, true);
    ASSERT_EQ(package.Open(), 0);

    auto check = [&](const std::string& asked) {
        CPackageItemInfo info;
        const auto expected = tagOf.find(NormalizePackageItemName(asked));
        const int32_t result = package.GetItemInfo(asked, info);
        if (expected == tagOf.end()) {
            ASSERT_EQ(result, 1) << testing::PrintToString(asked);
            return;
        }
        ASSERT_EQ(result, 0) << testing::PrintToString(asked);
        ASSERT_EQ(info.tag, expected->second) << testing::PrintToString(asked);
        ASSERT_EQ(info.length, expected->second % 4);
    };
    for (const std::string& name : stored) {
        check(name);
        std::string changed = name;
        for (char& c : changed) {
            if (c >= 'a' && c <= 'z' && random() % 2) c = static_cast<char>(c - 'a' + 'A');
            if (c == '\\' && random() % 2) c = '/';
        }
        check(changed);
        const std::string blanks = " \t\r\n";
        check(std::string(random() % 4, blanks[random() % 4]) + changed + std::string(random() % 4, blanks[random() % 4]));
        check(std::string(300, ' ') + changed + "\t");
        check(changed.substr(0, changed.size() - 1));
        check(changed + std::string(1, '\0'));
        check(randomName(random() % 30));
    }
}

// The header's index size only says how much to read at first: an index
// longer than it says (or shorter) opens with the same entries, the same
// answers and the same order.
TEST(PackFile, IndexSizeInTheHeaderChangesNoAnswer)
{
    Bytes index;
    std::map<std::string, uint32_t> tagOf;
    const uint32_t count = 4000;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = "dir\\item" + std::to_string(i % 3700) + (i % 7 ? ".tga" : ".a-longer-extension");
        index.name(name).u32(47).u32(1 + i % 4).u32(i);
        tagOf[name] = i;
    }
    const auto exact = static_cast<uint32_t>(index.size() + 1);
    auto pack = [&](uint32_t indexSize) {
        Bytes b = Magic();
        b.u8(0).u8(5).u8(0).u8(0).u32(51).u32(indexSize).u32(count).u32(0).u32(0).u32(0).u8(0).u8(0).raw("data");
        b.b.insert(b.b.end(), index.b.begin(), index.b.end());
        return b;
    };
    std::vector<std::string> expectedOrder;
    for (const uint32_t indexSize : {exact, 1u, 2u, exact / 3, exact - 1, exact + 100000}) {
        SCOPED_TRACE(indexSize);
        Bytes b = pack(indexSize);
        CMemoryStore store(b.b.data(), static_cast<uint32_t>(b.size()), true);
        CBinPackage package(&store, true);
        ASSERT_EQ(package.Open(), 0);
        CPackageInfo packInfo;
        ASSERT_EQ(package.GetInfo(packInfo), 0);
        EXPECT_EQ(packInfo.itemCount, tagOf.size());
        for (const auto& [name, tag] : tagOf) {
            CPackageItemInfo info;
            ASSERT_EQ(package.GetItemInfo(name, info), 0) << name;
            ASSERT_EQ(info.tag, tag);
        }
        std::vector<std::string> order;
        ASSERT_EQ(package.GetItemOrder(order), 0);
        if (expectedOrder.empty()) expectedOrder = order;
        EXPECT_EQ(order, expectedOrder);
    }
    // Every entry still has to be there, whatever the header says.
    Bytes cut = pack(exact);
    cut.b.resize(cut.size() - 3);
    CMemoryStore store(cut.b.data(), static_cast<uint32_t>(cut.size()), true);
    CBinPackage package(&store, true);
    EXPECT_EQ(package.Open(), 1);
}

TEST_F(HostPackTest, FindsItemsGivenWithSlashesCapitalsAndBlanks)
{
    host.WriteFile("game.pak", Build({{"Textures\\Ship.TGA", PatternBytes(40, 4), 0, 0}}, {}));
    CBinPackage package("game.pak", true, false);
    ASSERT_EQ(package.Open(), 0);
    for (const char* name : {"textures\\ship.tga", "TEXTURES/SHIP.TGA", "  Textures/Ship.tga\r\n"})
        EXPECT_EQ(ItemBytes(package, name), PatternBytes(40, 4)) << name;
    CStorage* item = nullptr;
    EXPECT_EQ(package.OpenItem("textures\\ship", item), 1);
    EXPECT_EQ(package.OpenItem("ship.tga", item), 1);
    EXPECT_EQ(item, nullptr);
}

TEST_F(HostPackTest, EmptyPackOpensWithDataEndAfterTheHeaderAndFindsNothing)
{
    host.WriteFile("empty.pak", Build({}, {}));
    CBinPackage package("empty.pak", true, false);
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.GetDataEnd(), 47u);
    CStorage* item = nullptr;
    EXPECT_EQ(package.OpenItem("anything", item), 1);
    CPackageItemInfo info;
    EXPECT_EQ(package.GetItemInfo("anything", info), 1);
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(package.GetItemNames(names), 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(HostPackTest, MissingPackFileCannotBeOpened)
{
    CBinPackage package("nowhere.pak", true, false);
    EXPECT_NE(package.Open(), 0);
    EXPECT_FALSE(package.IsOpen());
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

TEST(PackFile, WindowPoolKeepsFifteenWindowsAndDestroysTheRest)
{
    std::vector<PackWriterItem> items;
    for (int i = 0; i < 16; ++i) items.push_back({"item" + std::to_string(i), PatternBytes(8, i), 0, 0});
    std::vector<uint8_t> bytes = Build(items, {});
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    CBinPackage package(&store, true);
    ASSERT_EQ(package.Open(), 0);
    const CWindowPool* pool = package.GetWindowPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetCount(), 15u);

    std::vector<CStorage*> open;
    for (int i = 0; i < 16; ++i) {
        CStorage* item = nullptr;
        ASSERT_EQ(package.OpenItem("item" + std::to_string(i), item), 0);
        open.push_back(item);
    }
    EXPECT_EQ(pool->GetCount(), 0u);
    // Each window reads its own item although all share one parent.
    for (int i = 15; i >= 0; --i) EXPECT_EQ(ReadItem(*open[i]), PatternBytes(8, i));
    for (CStorage*& item : open) EXPECT_EQ(package.CloseItem(item), 0);
    EXPECT_EQ(pool->GetCount(), 15u);
    EXPECT_EQ(pool->GetDiscarded(), 1u);
    EXPECT_EQ(pool->GetHighWater(), 15u);
}

TEST(PackFile, PackageWithoutPoolMakesAWindowForEachItem)
{
    std::vector<uint8_t> bytes = Build(ThreeItems(), {});
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    CBinPackage package(&store, false);
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.GetWindowPool(), nullptr);
    EXPECT_EQ(ItemBytes(package, "dir/b"), PatternBytes(5000, 2));
    EXPECT_TRUE(package.IsReadOnly());
    EXPECT_TRUE(package.GetName().empty());
}

TEST(PackFile, ItemsShorterThanTwoBytesCannotBeOpened)
{
    std::vector<uint8_t> bytes = Build({{"none", {}, 0, 0}, {"one", {1}, 0, 0}, {"two", {1, 2}, 0, 0}}, {});
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    CBinPackage package(&store, true);
    ASSERT_EQ(package.Open(), 0);
    CStorage* item = nullptr;
    EXPECT_EQ(package.OpenItem("none", item), 1);
    EXPECT_EQ(package.OpenItem("one", item), 1);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(package.GetWindowPool()->GetCount(), 15u);
    ASSERT_EQ(package.OpenItem("two", item), 0);
    EXPECT_EQ(item->GetSize(), 2u);
    package.CloseItem(item);
}

TEST(PackFile, CloseItemDestroysAStorageThatIsNoWindow)
{
    std::vector<uint8_t> bytes = Build(ThreeItems(), {});
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    CBinPackage package(&store, true);
    CStorage* other = new CMemoryStore();
    EXPECT_EQ(package.CloseItem(other), 0);
    EXPECT_EQ(other, nullptr);
    CStorage* none = nullptr;
    EXPECT_EQ(package.CloseItem(none), 0);
}

TEST(PackFile, ItemOrderSortsByOffsetAndNamesKeepOnePerOffset)
{
    // Index order B, A, C at offsets 100, 47 and 100.
    Bytes b = Magic();
    b.u8(0).u8(5).u8(0).u8(0).u32(104).u32(1).u32(3).u32(0).u32(0).u32(0).u8(0).u8(0);
    b.padTo(104);
    b.name("b").u32(100).u32(4).u32(0);
    b.name("a").u32(47).u32(53).u32(0);
    b.name("c").u32(100).u32(4).u32(0);
    CMemoryStore store(b.b.data(), static_cast<uint32_t>(b.size()), true);
    CBinPackage package(&store, true);
    ASSERT_EQ(package.Open(), 0);
    std::vector<std::string> order;
    ASSERT_EQ(package.GetItemOrder(order), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    std::vector<std::string> names;
    ASSERT_EQ(package.GetItemNames(names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
}

TEST_F(HostPackTest, QueriesOpenAClosedPackageAndCloseItAgain)
{
    host.WriteFile("game.pak", Build(ThreeItems(), {}));
    CBinPackage package("game.pak", true, false);
    std::vector<std::string> names;
    ASSERT_EQ(package.GetItemOrder(names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "dir\\b", "c"}));
    CPackageInfo info;
    ASSERT_EQ(package.GetInfo(info), 0);
    EXPECT_EQ(info.itemCount, 3u);
    EXPECT_FLOAT_EQ(info.spaceUse, 1.0f);  // the data fills the file up to the index
    EXPECT_FALSE(package.IsOpen());
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

TEST(PackFile, SpaceUseOfABlockAlignedPackCountsBlocks)
{
    PackWriterOptions options;
    options.blockAligned = true;
    options.blockSize = 64;
    // Items at 64 (100 bytes: 2 blocks) and 192 (2 bytes: 1 block); data end
    // 194 is 3 whole blocks; the header needs 1 block.
    std::vector<uint8_t> bytes = Build({{"x", PatternBytes(100, 1), 0, 0}, {"y", {1, 2}, 0, 0}}, options);
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    CBinPackage package(&store, true);
    CPackageInfo info;
    ASSERT_EQ(package.GetInfo(info), 0);
    EXPECT_FLOAT_EQ(info.spaceUse, 4.0f / 3.0f);
}

// ---------------------------------------------------------------------------
// Broken files
// ---------------------------------------------------------------------------

TEST(PackFile, RejectsTruncatedAndCorruptPacks)
{
    const std::vector<uint8_t> good = Build(ThreeItems(), {});
    const uint32_t indexOffset = Le32(good, 21);
    struct Case {
        const char* label;
        void (*damage)(std::vector<uint8_t>&, uint32_t indexOffset);
    };
    const Case cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b, uint32_t) { b[0] = 'X'; }},
        {"magic only", [](std::vector<uint8_t>& b, uint32_t) { b.resize(17); }},
        {"header cut short", [](std::vector<uint8_t>& b, uint32_t) { b.resize(17 + 20); }},
        {"version 6", [](std::vector<uint8_t>& b, uint32_t) { b[18] = 6; }},
        {"version 7", [](std::vector<uint8_t>& b, uint32_t) { b[18] = 7; }},
        {"block size 0", [](std::vector<uint8_t>& b, uint32_t) { b[17 + 28] = 1; }},
        {"index cut short", [](std::vector<uint8_t>& b, uint32_t) { b.resize(b.size() - 5); }},
        {"index offset past the file", [](std::vector<uint8_t>& b, uint32_t) { SetLe32(b, 21, uint32_t(b.size()) + 10); }},
        {"index offset inside the header", [](std::vector<uint8_t>& b, uint32_t) { SetLe32(b, 21, 20); }},
        {"item count beyond the index", [](std::vector<uint8_t>& b, uint32_t) { SetLe32(b, 29, 0x10000000u); }},
        {"item count one too many", [](std::vector<uint8_t>& b, uint32_t) { SetLe32(b, 29, 4); }},
        {"name length 0", [](std::vector<uint8_t>& b, uint32_t index) { b[index] = 0; }},
        {"item past the file", [](std::vector<uint8_t>& b, uint32_t index) { SetLe32(b, index + 3 + 4, 0xFFFFFFF0u); }},
        {"item offset past the file", [](std::vector<uint8_t>& b, uint32_t index) { SetLe32(b, index + 3, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, indexOffset);
        CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        CBinPackage package(&store, true);
        EXPECT_EQ(package.Open(), 1);
        EXPECT_FALSE(package.IsOpen());
        CStorage* item = nullptr;
        EXPECT_EQ(package.OpenItem("a", item), 1);
        CPackageInfo info;
        EXPECT_NE(package.GetInfo(info), 0);
    }
}

TEST(PackFile, EveryShorterPrefixOfAPackIsRefused)
{
    for (const uint8_t version : {3, 4, 5}) {
        PackWriterOptions options;
        options.version = version;
        const std::vector<uint8_t> good = Build(ThreeItems(), options);
        for (size_t length = 0; length < good.size(); ++length) {
            std::vector<uint8_t> bytes(good.begin(), good.begin() + length);
            bytes.reserve(1);  // a buffer even for the empty prefix
            CMemoryStore store(bytes.data(), static_cast<uint32_t>(length), true);
            CBinPackage package(&store, true);
            ASSERT_EQ(package.Open(), 1) << "version " << int(version) << ", " << length << " bytes";
        }
    }
}

TEST(PackFile, DamagedPacksThatOpenOnlyHandOutItemsInsideTheFile)
{
    PackWriterOptions options;
    options.blockAligned = true;
    options.blockSize = 32;
    const std::vector<uint8_t> good = Build(ThreeItems(), options);
    uint32_t random = 12345;
    auto next = [&random] { return random = random * 1103515245u + 12345u, random >> 8; };
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good;
        // Damage the header or the index, where the reader must not trust the numbers.
        for (int flips = 1 + next() % 3; flips > 0; --flips) {
            const size_t at = next() % 2 ? 17 + next() % 30 : Le32(good, 21) + next() % (good.size() - Le32(good, 21));
            bytes[at] = static_cast<uint8_t>(next());
        }
        CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        CBinPackage package(&store, true);
        if (package.Open() != 0) continue;
        ++opened;
        std::vector<std::string> names;
        ASSERT_EQ(package.GetItemOrder(names), 0);
        for (const std::string& name : names) {
            // A damaged name that is not in the looked-up form cannot be asked for.
            if (NormalizePackageItemName(name) != name) continue;
            CPackageItemInfo info;
            ASSERT_EQ(package.GetItemInfo(name, info), 0) << name;
            ASSERT_LE(uint64_t(info.offset) + info.length, bytes.size());
            CStorage* item = nullptr;
            if (package.OpenItem(name, item) != 0) continue;
            EXPECT_EQ(ReadItem(*item).size(), info.length);
            package.CloseItem(item);
        }
    }
    EXPECT_GT(opened, 0);  // some damage (a tag, a name byte) leaves a readable pack
}

TEST_F(HostPackTest, RejectsPacksCutShortOnTheHost)
{
    const std::vector<uint8_t> good = Build(ThreeItems(), {});
    host.WriteFile("cut.pak", std::vector<uint8_t>(good.begin(), good.end() - 9));
    host.WriteFile("header.pak", std::vector<uint8_t>(good.begin(), good.begin() + 30));
    for (const char* name : {"cut.pak", "header.pak"}) {
        CBinPackage package(name, true, false);
        EXPECT_EQ(package.Open(), 1) << name;
        EXPECT_EQ(HostOpenHandleCount(), 0u);
    }
}

// ---------------------------------------------------------------------------
// Changes, the index writer and recovery
// ---------------------------------------------------------------------------

namespace {
struct PackChangeTest : testing::Test {
    CMemoryFileSystem fs;
    std::vector<PackWriterPlacement> placed;
    std::vector<uint8_t> original;

    void SetUp() override
    {
        original = Build(ThreeItems(), {}, &placed);
        fs.Put("game.pak", original);
    }
    const std::vector<uint8_t>& Pack() const { return fs.Get("game.pak"); }

    // Removes "a" and puts the files back as they were before the close:
    // the pack marked as changing, its adjunct beside it, as after a crash.
    void LeaveRemovalOfAInterrupted()
    {
        CMemoryBinPackage package(fs, "game.pak");
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("a"), 0);
        const auto crashed = fs.files;
        package.Close();
        fs.files = crashed;
    }
};
}  // namespace

TEST_F(PackChangeTest, RemovingAnItemAndClosingRewritesTheIndex)
{
    {
        CMemoryBinPackage package(fs, "game.pak");
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("DIR/B"), 0);
        EXPECT_TRUE(fs.Exists("game.pak.Recover"));
        EXPECT_EQ(Pack()[17], 1u);  // marked as changing
        CStorage* item = nullptr;
        EXPECT_EQ(package.OpenItem("dir\\b", item), 1);
        EXPECT_EQ(package.RemoveItem("dir\\b"), 1);
        ASSERT_EQ(package.Close(), 0);
    }
    const std::vector<uint8_t>& pack = Pack();
    EXPECT_EQ(pack[17], 0u);
    EXPECT_EQ(pack[18], 5u);
    EXPECT_EQ(Le32(pack, 21), Le32(original, 21));  // the index stays where it was
    EXPECT_EQ(Le32(pack, 29), 2u);
    EXPECT_EQ(Le32(pack, 37), 5000u);  // free bytes: the removed item's length
    // The removed item's bytes stay in the file.
    EXPECT_TRUE(std::equal(original.begin() + 47, original.begin() + Le32(original, 21), pack.begin() + 47));
    // The new index: two entries, then one byte more, as the index size says.
    const uint32_t indexLength = (1 + 2 + 12) * 2;
    EXPECT_EQ(Le32(pack, 25), indexLength + 1);
    EXPECT_EQ(pack.size(), Le32(pack, 21) + indexLength + 1);

    CMemoryBinPackage again(fs, "game.pak");
    ASSERT_EQ(again.Open(), 0);
    EXPECT_EQ(ItemBytes(again, "a"), PatternBytes(100, 1));
    EXPECT_EQ(ItemBytes(again, "c"), PatternBytes(2, 3));
    CPackageItemInfo info;
    EXPECT_EQ(again.GetItemInfo("dir\\b", info), 1);
    EXPECT_EQ(again.GetHeader().freeBytes, 5000u);
    CPackageInfo packInfo;
    ASSERT_EQ(again.GetInfo(packInfo), 0);
    EXPECT_FLOAT_EQ(packInfo.spaceUse, float(100 + 2 + 47) / float(Le32(original, 21)));
}

TEST_F(PackChangeTest, RenamingAnItemKeepsItsRecordUnderTheNewName)
{
    {
        CMemoryBinPackage package(fs, "game.pak");
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RenameItem("a", "New/Name.BIN"), 0);
        EXPECT_EQ(package.RenameItem("missing", "x"), 1);
        EXPECT_EQ(package.RenameItem("c", std::string(255, 'n')), 1);
        ASSERT_EQ(package.Close(), 0);
    }
    CMemoryBinPackage package(fs, "game.pak");
    ASSERT_EQ(package.Open(), 0);
    CPackageItemInfo info;
    EXPECT_EQ(package.GetItemInfo("a", info), 1);
    ASSERT_EQ(package.GetItemInfo("new\\name.bin", info), 0);
    EXPECT_EQ(info.offset, placed[0].offset);
    EXPECT_EQ(info.length, 100u);
    EXPECT_EQ(info.tag, 0x1111u);
    EXPECT_EQ(ItemBytes(package, "new/name.bin"), PatternBytes(100, 1));
}

TEST_F(PackChangeTest, RenamingOverAnExistingItemReplacesIt)
{
    CMemoryBinPackage package(fs, "game.pak");
    ASSERT_EQ(package.Open(), 0);
    ASSERT_EQ(package.RenameItem("a", "c"), 0);
    ASSERT_EQ(package.Flush(), 0);
    EXPECT_TRUE(package.IsOpen());
    EXPECT_EQ(Le32(Pack(), 29), 2u);
    EXPECT_EQ(ItemBytes(package, "c"), PatternBytes(100, 1));
}

// Removals and renames in random order over an index with repeated names
// (a later entry takes the earlier one's record and place), names that fit
// where the old name was and names that do not: after every step each name
// gives its record, and the items keep their order in the index (all lie at
// one offset, so the item order is the index order), also once the index
// is rewritten and read again.
TEST_F(PackChangeTest, RemovalsAndRenamesKeepEachRecordAndItsPlaceInTheIndex)
{
    std::mt19937 random(7);
    auto someName = [&] {
        const uint32_t k = random() % 90;
        return k % 9 == 0 ? "long\\" + std::string(40 + k, 'a' + char(k % 26)) + std::to_string(k) : "n" + std::to_string(k);
    };
    std::vector<std::pair<std::string, uint32_t>> model;  // name and tag, in index order
    auto erase = [&](const std::string& name) {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].first == name) {
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        return false;
    };
    Bytes index;
    const uint32_t count = 120;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = someName();
        index.name(name).u32(47).u32(1 + i % 300).u32(i);
        erase(name);
        model.emplace_back(name, i);
    }
    Bytes b = Magic();
    b.u8(0).u8(5).u8(0).u8(0).u32(447).u32(uint32_t(index.size() + 1)).u32(count).u32(0).u32(0).u32(0).u8(0).u8(0);
    b.padTo(447);
    b.b.insert(b.b.end(), index.b.begin(), index.b.end());
    fs.Put("game.pak", b.b);

    auto check = [&](CBinPackage& package) {
        for (const auto& [name, tag] : model) {
            CPackageItemInfo info;
            ASSERT_EQ(package.GetItemInfo(name, info), 0) << name;
            ASSERT_EQ(info.tag, tag) << name;
            ASSERT_EQ(info.length, 1 + tag % 300);
        }
        std::vector<std::string> order, expected;
        ASSERT_EQ(package.GetItemOrder(order), 0);
        for (const auto& entry : model) expected.push_back(entry.first);
        ASSERT_EQ(order, expected);
    };
    {
        CMemoryBinPackage package(fs, "game.pak");
        ASSERT_EQ(package.Open(), 0);
        check(package);
        // Mostly renames, half of them to names never used, so that removed
        // slots pile up in the table until it is rebuilt.
        for (int step = 0; step < 1500 && !HasFatalFailure(); ++step) {
            const std::string name = random() % 4 ? someName() : model[random() % model.size()].first;
            if (random() % 8 == 0) {
                ASSERT_EQ(package.RemoveItem(name), erase(name) ? 0 : 1) << name;
            } else {
                const std::string fresh = "fresh\\" + std::string(step % 3 ? 1 : 60, 'f') + std::to_string(step);
                const std::string newName = random() % 2 ? someName() : fresh;
                const bool present = std::any_of(model.begin(), model.end(), [&](const auto& e) { return e.first == name; });
                ASSERT_EQ(package.RenameItem(name, newName), present ? 0 : 1) << name << " to " << newName;
                if (present && newName != name) {
                    erase(newName);
                    for (auto& entry : model)
                        if (entry.first == name) entry.first = newName;
                }
            }
            CPackageItemInfo info;
            ASSERT_EQ(package.GetItemInfo(name, info) == 0,
                      std::any_of(model.begin(), model.end(), [&](const auto& e) { return e.first == name; }));
            if (step % 25 == 0) check(package);
            if (model.empty()) break;
        }
        check(package);
        ASSERT_EQ(package.Close(), 0);
    }
    CMemoryBinPackage again(fs, "game.pak");
    ASSERT_EQ(again.Open(), 0);
    check(again);
}

TEST_F(PackChangeTest, TheAdjunctHoldsTheHeaderAndIndexBeforeTheChange)
{
    CMemoryBinPackage package(fs, "game.pak");
    ASSERT_EQ(package.Open(), 0);
    ASSERT_EQ(package.RemoveItem("c"), 0);
    Bytes expected;
    expected.raw("Voskar Packfile Recover Adjunct").u8(0).u8(0x1A);
    expected.raw(std::string(original.begin() + 17, original.begin() + 47));
    expected.name("a").u32(placed[0].offset).u32(100).u32(0x1111);
    expected.name("dir\\b").u32(placed[1].offset).u32(5000).u32(0x2222);
    expected.name("c").u32(placed[2].offset).u32(2).u32(0x3333);
    EXPECT_EQ(fs.Get("game.pak.Recover"), expected.b);

    // A second change keeps that adjunct.
    ASSERT_EQ(package.RemoveItem("a"), 0);
    EXPECT_EQ(fs.writeOpens["game.pak.Recover"], 1u);
    EXPECT_EQ(fs.Get("game.pak.Recover"), expected.b);
}

TEST_F(PackChangeTest, InterruptedChangeIsRecoveredFromTheAdjunct)
{
    PackWriterOptions v4;
    v4.version = 4;
    PackWriterOptions block;
    block.version = 2;
    block.blockAligned = true;
    block.blockSize = 128;
    for (const PackWriterOptions& options : {PackWriterOptions(), v4, block}) {
        SCOPED_TRACE(int(options.version));
        fs.files.clear();
        const std::vector<uint8_t> before = Build(ThreeItems(), options);
        fs.Put("game.pak", before);
        CMemoryFileSystem::Files crashed;
        {
            CMemoryBinPackage package(fs, "game.pak");
            ASSERT_EQ(package.Open(), 0);
            ASSERT_EQ(package.RemoveItem("dir\\b"), 0);
            ASSERT_EQ(package.RenameItem("a", "z"), 0);
            ASSERT_EQ(package.Flush(), 0);  // the index on file now lacks b and a
            ASSERT_EQ(package.RemoveItem("c"), 0);
            crashed = fs.files;  // what a crash here leaves: marked, with an adjunct
        }
        fs.files = crashed;
        ASSERT_EQ(Pack()[17], 1u);

        CMemoryBinPackage package(fs, "game.pak");
        ASSERT_EQ(package.Open(), 0);
        EXPECT_EQ(Pack()[17], 0u);
        EXPECT_EQ(package.GetIndexKind(), options.blockAligned ? kPackIndexBlock : kPackIndexPlain);
        // The state when the last change began: b removed, a renamed, c still there.
        EXPECT_EQ(ItemBytes(package, "c"), PatternBytes(2, 3));
        EXPECT_EQ(ItemBytes(package, "z"), PatternBytes(100, 1));
        CPackageItemInfo info;
        EXPECT_EQ(package.GetItemInfo("dir\\b", info), 1);
        EXPECT_EQ(package.GetItemInfo("a", info), 1);
        EXPECT_EQ(package.GetHeader().itemCount, 2u);
        EXPECT_EQ(package.GetHeader().freeBytes, 5000u);
        // The item data were never touched.
        const uint32_t dataStart = options.version == 4 ? 41 : 47;
        EXPECT_TRUE(std::equal(before.begin() + dataStart, before.begin() + Le32(before, 21), Pack().begin() + dataStart));
    }
}

TEST_F(PackChangeTest, RecoversAHandMadeMarkedPack)
{
    // The file's own index names "wrong"; the adjunct names the items as they were.
    Bytes pack = Magic();
    pack.u8(1).u8(5).u8(0).u8(0).u32(51).u32(1 + 7 + 12 + 1).u32(1).u32(0).u32(0).u32(0).u8(0).u8(0);
    pack.raw("abcd").name("wrong").u32(47).u32(4).u32(0);
    Bytes adjunct;
    adjunct.raw("Voskar Packfile Recover Adjunct").u8(0).u8(0x1A);
    adjunct.u8(0).u8(5).u8(0).u8(0).u32(51).u32(2 * (1 + 3 + 12) + 1).u32(2).u32(0).u32(0).u32(0).u8(0).u8(0);
    adjunct.name("xy").u32(47).u32(2).u32(9).name("zw").u32(49).u32(2).u32(8);
    fs.Put("old.pak", pack.b);
    fs.Put("old.pak.Recover", adjunct.b);

    CMemoryBinPackage package(fs, "old.pak");
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(ItemBytes(package, "xy"), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(ItemBytes(package, "zw"), (std::vector<uint8_t>{'c', 'd'}));
    CPackageItemInfo info;
    EXPECT_EQ(package.GetItemInfo("wrong", info), 1);
    const std::vector<uint8_t>& repaired = fs.Get("old.pak");
    EXPECT_EQ(repaired[17], 0u);
    EXPECT_EQ(repaired.size(), 51u + 2 * (1 + 3 + 12));
}

TEST_F(PackChangeTest, RecoveryRefusesAdjunctOffsetsOutsideTheFileOrOverItemData)
{
    ASSERT_NO_FATAL_FAILURE(LeaveRemovalOfAInterrupted());
    const CMemoryFileSystem::Files crashed = fs.files;
    // The adjunct: magic (33 bytes), header (index offset at 37), then the
    // index, whose first entry is "a" (record offset at 66, length at 70).
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"index offset far past the end", 37, 0x7FFFFFF0u},
        {"index offset just past the end", 37, uint32_t(original.size() + 1)},
        {"index offset inside the header", 37, 20},
        {"index offset inside the item data", 37, placed[1].offset + 10},
        {"item reaching past the index", 70, 0x10000},
    };
    for (const auto& c : cases) {
        fs.files = crashed;
        SetLe32(fs.files["game.pak.Recover"], c.at, c.value);
        const auto before = fs.files;
        CMemoryBinPackage package(fs, "game.pak");
        EXPECT_EQ(package.Open(), 1) << c.what;
        EXPECT_EQ(fs.files, before) << c.what;
    }
}

TEST_F(PackChangeTest, EveryCrashPointOfAChangeAndOfARecoveryLeavesAPackThatOpens)
{
    using Contents = std::map<std::string, std::vector<uint8_t>>;
    const Contents before{{"a", PatternBytes(100, 1)}, {"dir\\b", PatternBytes(5000, 2)}, {"c", PatternBytes(2, 3)}};
    const Contents after{{"z", PatternBytes(100, 1)}, {"c", PatternBytes(2, 3)}};
    auto opened = [](const CMemoryFileSystem::Files& files, Contents& out) {
        CMemoryFileSystem copy;
        copy.files = files;
        CMemoryBinPackage package(copy, "game.pak");
        if (package.Open() != 0) return false;
        std::vector<std::string> names;
        package.GetItemNames(names);
        for (const std::string& name : names) out[name] = ItemBytes(package, name);
        return true;
    };
    PackWriterOptions v4;
    v4.version = 4;
    PackWriterOptions block;
    block.version = 2;
    block.blockAligned = true;
    block.blockSize = 128;
    for (const PackWriterOptions& options : {PackWriterOptions(), v4, block}) {
        SCOPED_TRACE(int(options.version));
        fs.files.clear();
        fs.Put("game.pak", Build(ThreeItems(), options));
        CMemoryFileSystem::Files crashed;
        fs.snapshots.clear();
        fs.recordSnapshots = true;
        {
            CMemoryBinPackage package(fs, "game.pak");
            ASSERT_EQ(package.Open(), 0);
            ASSERT_EQ(package.RemoveItem("dir\\b"), 0);
            ASSERT_EQ(package.RenameItem("a", "z"), 0);
            crashed = fs.files;
            ASSERT_EQ(package.Close(), 0);
        }
        fs.recordSnapshots = false;
        const auto changeSnapshots = fs.snapshots;
        ASSERT_GT(changeSnapshots.size(), 3u);
        for (size_t i = 0; i < changeSnapshots.size(); ++i) {
            Contents contents;
            ASSERT_TRUE(opened(changeSnapshots[i], contents)) << "change write " << i;
            EXPECT_TRUE(contents == before || contents == after) << "change write " << i;
        }
        Contents final;
        ASSERT_TRUE(opened(fs.files, final));
        EXPECT_EQ(final, after);

        // The repair of the crash after the change began, write by write.
        fs.files = crashed;
        fs.snapshots.clear();
        fs.recordSnapshots = true;
        {
            CMemoryBinPackage package(fs, "game.pak");
            ASSERT_EQ(package.Open(), 0);
        }
        fs.recordSnapshots = false;
        ASSERT_GE(fs.snapshots.size(), 3u);
        for (size_t i = 0; i < fs.snapshots.size(); ++i) {
            Contents contents;
            ASSERT_TRUE(opened(fs.snapshots[i], contents)) << "recovery write " << i;
            EXPECT_EQ(contents, before) << "recovery write " << i;
        }
    }
}

TEST_F(PackChangeTest, RewrittenIndexGoesAfterItemsThatLieBeyondTheOldOne)
{
    // "b" lies after the index: rewriting the index where it stood (and
    // ending the file there) would cut it off.
    Bytes pack = Magic();
    pack.u8(0).u8(5).u8(0).u8(0).u32(51).u32(31).u32(2).u32(0).u32(0).u32(0).u8(0).u8(0);
    pack.raw("abcd").name("a").u32(47).u32(4).u32(0).name("b").u32(81).u32(3).u32(0).raw("xyz");
    fs.Put("odd.pak", pack.b);
    {
        CMemoryBinPackage package(fs, "odd.pak");
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("a"), 0);
        ASSERT_EQ(package.Close(), 0);
    }
    CMemoryBinPackage package(fs, "odd.pak");
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(ItemBytes(package, "b"), (std::vector<uint8_t>{'x', 'y', 'z'}));
    EXPECT_EQ(package.GetHeader().indexOffset, 84u);
}

TEST_F(PackChangeTest, MarkedPackWithoutAdjunctFails)
{
    fs.files["game.pak"][17] = 1;
    CMemoryBinPackage package(fs, "game.pak");
    EXPECT_EQ(package.Open(), 1);
    EXPECT_FALSE(package.IsOpen());
}

TEST_F(PackChangeTest, MarkedPackThatCannotBeWrittenIsNotRepairedAgainAndAgain)
{
    ASSERT_NO_FATAL_FAILURE(LeaveRemovalOfAInterrupted());
    {
        CMemoryBinPackage readOnly(fs, "game.pak", true, false);
        EXPECT_NE(readOnly.Open(), 0);
        EXPECT_EQ(Pack()[17], 1u);
    }
    fs.refuseWrites.insert("game.pak");
    {
        // Writes fail although the file was opened for writing.
        CMemoryBinPackage package(fs, "game.pak", true, true);
        EXPECT_NE(package.Open(), 0);
    }
    fs.refuseWrites.clear();
    CMemoryBinPackage writable(fs, "game.pak", true, true);
    ASSERT_EQ(writable.Open(), 0);
    EXPECT_EQ(ItemBytes(writable, "a"), PatternBytes(100, 1));
    EXPECT_EQ(writable.RemoveItem("a"), kPackageReadOnly);
}

TEST_F(PackChangeTest, IndexWriterReportsAFailedWrite)
{
    {
        CMemoryBinPackage package(fs, "game.pak");
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("a"), 0);
        fs.refuseWrites.insert("game.pak");
        EXPECT_EQ(package.Flush(), kStorageUnsupported);
        EXPECT_TRUE(package.IsIndexChanged());
        EXPECT_EQ(package.Close(), kStorageUnsupported);
    }
    // The file is still marked, and its adjunct brings the item back.
    fs.refuseWrites.clear();
    CMemoryBinPackage package(fs, "game.pak");
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(ItemBytes(package, "a"), PatternBytes(100, 1));
}

TEST_F(PackChangeTest, ChangeIsRefusedWhenTheAdjunctCannotBeWritten)
{
    fs.refuseWrites.insert("game.pak.Recover");
    CMemoryBinPackage package(fs, "game.pak");
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.RemoveItem("a"), kStorageUnsupported);
    EXPECT_FALSE(package.IsIndexChanged());
    EXPECT_EQ(Pack()[17], 0u);
    EXPECT_EQ(ItemBytes(package, "a"), PatternBytes(100, 1));
}

TEST_F(PackChangeTest, ChangesAreRefusedOnReadOnlyPackagesAndVersion3)
{
    CMemoryBinPackage readOnly(fs, "game.pak", true, false);
    CStorage* none = nullptr;
    EXPECT_EQ(readOnly.RemoveItem("a"), 1);  // not open
    ASSERT_EQ(readOnly.Open(), 0);
    EXPECT_EQ(readOnly.RemoveItem("a"), kPackageReadOnly);
    EXPECT_EQ(readOnly.RenameItem("a", "b"), kPackageReadOnly);
    EXPECT_EQ(readOnly.Reserved1(), kPackageReadOnly);
    EXPECT_EQ(readOnly.OpenItem("a", none), 0);
    readOnly.CloseItem(none);

    PackWriterOptions v3;
    v3.version = 3;
    fs.Put("old.pak", Build(ThreeItems(), v3));
    CMemoryBinPackage old(fs, "old.pak");
    ASSERT_EQ(old.Open(), 0);
    EXPECT_EQ(old.RemoveItem("a"), 1);
    EXPECT_EQ(old.RenameItem("a", "b"), 1);
    EXPECT_EQ(old.Reserved2(), 1);
    EXPECT_FALSE(fs.Exists("old.pak.Recover"));

    CMemoryBinPackage writable(fs, "game.pak");
    ASSERT_EQ(writable.Open(), 0);
    EXPECT_EQ(writable.Reserved1(), kStorageNotSupported);
}

TEST_F(PackChangeTest, Version4PackKeepsItsHeaderLayoutWhenRewritten)
{
    PackWriterOptions v4;
    v4.version = 4;
    const std::vector<uint8_t> before = Build(ThreeItems(), v4);
    fs.Put("v4.pak", before);
    {
        CMemoryBinPackage package(fs, "v4.pak");
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("c"), 0);
        ASSERT_EQ(package.Close(), 0);
    }
    const std::vector<uint8_t>& after = fs.Get("v4.pak");
    EXPECT_EQ(after[18], 4u);
    EXPECT_EQ(Le32(after, 29), 2u);
    // The first item begins straight after the 24-byte header and is untouched.
    EXPECT_TRUE(std::equal(before.begin() + 41, before.begin() + 141, after.begin() + 41));
    CMemoryBinPackage package(fs, "v4.pak");
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(ItemBytes(package, "a"), PatternBytes(100, 1));
}

TEST_F(PackChangeTest, InterruptedChangeOfAnEmptyPackKeepsItsHeader)
{
    fs.Put("empty.pak", Build({}, {}));
    CMemoryFileSystem::Files crashed;
    {
        CMemoryBinPackage package(fs, "empty.pak");
        ASSERT_EQ(package.Open(), 0);
        EXPECT_EQ(package.RemoveItem("nothing"), 1);  // the change began all the same
        crashed = fs.files;
    }
    fs.files = crashed;
    CMemoryBinPackage package(fs, "empty.pak");
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(fs.Get("empty.pak").size(), 47u);
}

TEST_F(PackChangeTest, CreateWritesTheMagicAndABareHeader)
{
    fs.Put("new.pak", std::vector<uint8_t>(200, 0x55));  // an older, longer file
    CMemoryBinPackage package(fs, "new.pak");
    ASSERT_EQ(package.Create(), 0);
    Bytes expected = Magic();
    expected.u8(0).u8(5);
    expected.padTo(47);
    std::fill(expected.b.begin() + 19, expected.b.end(), 0);
    EXPECT_EQ(fs.Get("new.pak"), expected.b);
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.Create(), 1);
    std::vector<std::string> names;
    EXPECT_EQ(package.GetItemOrder(names), 0);
    EXPECT_TRUE(names.empty());
}

TEST_F(PackChangeTest, DeleteIsNotOfferedAndNeedsAName)
{
    CMemoryBinPackage package(fs, "game.pak");
    EXPECT_EQ(package.Delete(), kStorageNotSupported);
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.Delete(), 1);

    CMemoryStore store(original.data(), static_cast<uint32_t>(original.size()), true);
    CBinPackage unnamed(&store, true);
    EXPECT_EQ(unnamed.Delete(), kStorageNoPackageFileName);
    EXPECT_EQ(unnamed.Create(), kStorageNoPackageFileName);
}

TEST_F(PackChangeTest, AddingItemsIsCheckedButNotOffered)
{
    CMemoryBinPackage package(fs, "game.pak");
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(package.AddItemFromBuffer("new", data, 3), 1);  // not open
    ASSERT_EQ(package.Open(), 0);
    CMemoryStore empty;
    ASSERT_EQ(empty.Open(), 0);
    struct Case {
        int32_t result;
        int32_t expected;
    };
    const Case cases[] = {
        {package.AddItemFromBuffer("new", data, 0), kPackageItemEmpty},
        {package.AddItemFromStorage("new", empty), kPackageItemEmpty},
        {package.AddItemFromBuffer("A", data, 3), kPackageItemExists},
        {package.AddItem("Dir/B", "file.bin"), kPackageItemExists},
        {package.AddItemFromBuffer(std::string(255, 'x'), data, 3), 1},
        {package.AddItemFromBuffer("new", data, 3), kStorageNotSupported},
        {package.AddItem("new", "file.bin"), kStorageNotSupported},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].result, cases[i].expected) << i;
}
