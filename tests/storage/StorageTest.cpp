#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Value.h"
#include "storage/MemoryStore.h"
#include "storage/Storage.h"

namespace {
// A storage with nothing but the required operations, so that every default
// of the interface is exercised, and without a direct pointer.
class ByteStream : public CStorage {
public:
    explicit ByteStream(std::vector<uint8_t> bytes = {}) : m_bytes(std::move(bytes)) {}
    int32_t SeekToStart() override { m_position = 0; return 0; }
    int32_t Seek(uint32_t position) override { m_position = position; return 0; }
    int32_t SeekToEnd() override { m_position = static_cast<uint32_t>(m_bytes.size()); return 0; }
    int32_t Read(void* buffer, uint32_t& count) override
    {
        ++reads;
        if (stall) { count = 0; return 0; }
        const uint32_t left = m_position < m_bytes.size() ? uint32_t(m_bytes.size()) - m_position : 0;
        count = std::min(count, left);
        if (count) std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return 0;
    }
    int32_t SetSize(uint32_t size) override { m_bytes.resize(size); if (m_position > size) m_position = size; return 0; }
    int32_t Write(const void* data, uint32_t count) override
    {
        if (m_position + count > m_bytes.size()) m_bytes.resize(m_position + count);
        std::memcpy(m_bytes.data() + m_position, data, count);
        m_position += count;
        return 0;
    }
    uint32_t GetSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t GetPosition() const override { return m_position; }
    bool IsOpen() const override { return true; }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    bool stall = false;  // Read delivers nothing and reports success
    int reads = 0;

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Written(void (*write)(CStorage&))
{
    ByteStream stream;
    write(stream);
    return stream.Bytes();
}
}  // namespace

TEST(Storage, ReadsLittleEndianWordsThroughRead)
{
    ByteStream stream({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAB});
    uint16_t word = 0;
    uint32_t dword = 0;
    uint8_t byte = 0;
    EXPECT_EQ(stream.ReadWord(word), 0);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(stream.ReadDword(dword), 0);
    EXPECT_EQ(dword, 0x12345678u);
    EXPECT_EQ(stream.ReadWord(word), 1);  // one byte left: a short read fails
    stream.Seek(6);
    EXPECT_EQ(stream.ReadByte(byte), 0);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(stream.ReadByte(byte), 1);
}

TEST(Storage, ReadLineStopsAtNulOrFailsAtEndKeepingText)
{
    ByteStream stream(Bytes(std::string("abc\0def", 7)));
    std::string line;
    EXPECT_EQ(stream.ReadLine(line), 0);
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_EQ(stream.ReadLine(line), 1);
    EXPECT_EQ(line, "def");
}

TEST(Storage, ReadUntilHandsOverLongLinesInChunks)
{
    const std::string longLine(300, 'x');
    ByteStream stream(Bytes(longLine + "\rnext"));
    std::string out = "old";
    EXPECT_EQ(stream.ReadUntil(out, '\r', true), 0);
    EXPECT_EQ(out, longLine);
    EXPECT_EQ(stream.ReadUntil(out, '\r', false), 0);  // end of data is not reported
    EXPECT_EQ(out, longLine + "next");
}

// A store with its bytes in memory takes a shorter way; the lines, and
// where the next read starts, must be the same as byte by byte.
TEST(Storage, ReadUntilFromMemoryGivesTheLinesAByteStreamGives)
{
    for (const std::string& text : {std::string("one\ntwo\n\nlast"), std::string("a\0b\nc", 5), std::string("\n\n"),
                                   std::string("no end"), std::string(300, 'y') + "\n"}) {
        ByteStream stream(Bytes(text));
        CMemoryStore memory(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                            static_cast<uint32_t>(text.size()), true);
        ASSERT_NE(memory.GetDirectPointer(), nullptr);
        std::string fromStream = "x", fromMemory = "x";
        while (!stream.IsEndOfData()) {
            stream.ReadUntil(fromStream, '\n', true);
            ASSERT_FALSE(memory.IsEndOfData());
            memory.ReadUntil(fromMemory, '\n', true);
            EXPECT_EQ(fromMemory, fromStream);
            EXPECT_EQ(memory.GetPosition(), stream.GetPosition());
        }
        EXPECT_TRUE(memory.IsEndOfData());
        memory.ReadUntil(fromMemory, '\n', false);
        EXPECT_EQ(fromMemory, fromStream);
    }
}

TEST(Storage, ReadUntilOnAnEmptyLineReplacesOrKeeps)
{
    ByteStream stream(Bytes("\r\r"));
    std::string out = "kept";
    stream.ReadUntil(out, '\r', false);
    EXPECT_EQ(out, "kept");
    stream.ReadUntil(out, '\r', true);
    EXPECT_EQ(out, "");
}

TEST(Storage, DefaultReadUntilStopsAtNul)
{
    ByteStream stream(Bytes(std::string("ab\0cd\r", 6)));
    std::string out;
    stream.ReadUntil(out, '\r', true);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(stream.GetPosition(), 3u);
}

TEST(Storage, WriteValueOfFloatWritesKindAndLittleEndianBits)
{
    const std::vector<uint8_t> expected = {0x0A, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(Written([](CStorage& s) { EXPECT_EQ(s.WriteValue(CValue(1.5f)), 0); }), expected);
}

TEST(Storage, WriteValueEncodesEveryStorableKind)
{
    struct Case {
        const char* name;
        void (*set)(CValue&);
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", [](CValue& v) { v.Clear(); }, {0x00}},
        {"string", [](CValue& v) { v.SetString("hi"); }, {0x01, 'h', 'i', 0x00}},
        {"bool", [](CValue& v) { v.SetBool(true); }, {0x03, 0x01}},
        {"char", [](CValue& v) { v.SetChar(-2); }, {0x04, 0xFE}},
        {"uchar", [](CValue& v) { v.SetUChar(200); }, {0x05, 0xC8}},
        {"short", [](CValue& v) { v.SetShort(-2); }, {0x06, 0xFE, 0xFF}},
        {"ushort", [](CValue& v) { v.SetUShort(0x1234); }, {0x07, 0x34, 0x12}},
        {"long", [](CValue& v) { v.SetLong(-2); }, {0x08, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"ulong", [](CValue& v) { v.SetULong(0x12345678); }, {0x09, 0x78, 0x56, 0x34, 0x12}},
        {"invalid", [](CValue& v) { v.SetInvalid(); }, {0x0F}},
    };
    for (const Case& c : cases) {
        CValue value;
        c.set(value);
        ByteStream stream;
        EXPECT_EQ(stream.WriteValue(value), 0) << c.name;
        EXPECT_EQ(stream.Bytes(), c.bytes) << c.name;

        // And back: the same kind and text.
        stream.SeekToStart();
        CValue read;
        read.SetString("stale");
        EXPECT_EQ(stream.ReadValue(read), 0) << c.name;
        const uint8_t kind = value.GetType() == kValueInvalid ? uint8_t(kValueEmpty) : value.GetType();
        EXPECT_EQ(read.GetType(), kind) << c.name;
        EXPECT_EQ(read.ToString(), value.GetType() == kValueInvalid ? std::string() : value.ToString()) << c.name;
    }
}

TEST(Storage, ReadValueOfFloatBytesGivesTheFloat)
{
    ByteStream stream({0x0A, 0x00, 0x00, 0xC0, 0x3F});
    CValue value;
    EXPECT_EQ(stream.ReadValue(value), 0);
    EXPECT_EQ(value.GetType(), kValueFloat);
    EXPECT_EQ(value.AsFloat(), 1.5f);
}

TEST(Storage, ReadValueWithShortPayloadFailsAndLeavesValueEmpty)
{
    ByteStream stream({0x08, 0x01, 0x02});
    CValue value(7u);
    EXPECT_EQ(stream.ReadValue(value), 1);
    EXPECT_EQ(value.GetType(), kValueEmpty);
}

TEST(Storage, WriteValueRefusesEnumeratedValues)
{
    CValue value;
    value.SetEnum(3, "three");
    ByteStream stream;
    EXPECT_EQ(stream.WriteValue(value), 1000);
    EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>({0x0E}));
}

TEST(Storage, CopyFromCopiesTheRestAndLeavesSourcePosition)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
    for (bool direct : {false, true}) {
        ByteStream plain(bytes);
        CMemoryStore memory(bytes.data(), 100, true);
        CStorage& source = direct ? static_cast<CStorage&>(memory) : plain;
        source.Seek(10);
        ByteStream target;
        EXPECT_EQ(target.CopyFrom(source, kCopyAll), 0);
        EXPECT_EQ(source.GetPosition(), 10u);
        EXPECT_EQ(target.Bytes(), std::vector<uint8_t>(bytes.begin() + 10, bytes.end())) << direct;
        EXPECT_EQ(target.GetPosition(), 90u);
    }
}

TEST(Storage, CopyFromEndsWhenTheSourceDeliversNothing)
{
    ByteStream source(std::vector<uint8_t>(50, 1));
    source.stall = true;
    ByteStream target;
    EXPECT_EQ(target.CopyFrom(source, 50), 1);
    EXPECT_EQ(source.reads, 1);
    EXPECT_TRUE(target.Bytes().empty());
}

TEST(Storage, CopyFromDirectSourceNeverReadsPastItsData)
{
    std::vector<uint8_t> bytes(20, 7);
    CMemoryStore source(bytes.data(), 20, true);
    ByteStream target;
    EXPECT_EQ(target.CopyFrom(source, 64), 1);
    EXPECT_EQ(target.Bytes().size(), 20u);
}

TEST(Storage, CopyContentsReplacesAndCutsTheTarget)
{
    ByteStream source(Bytes("new"));
    source.Seek(2);
    ByteStream target(Bytes("old contents"));
    target.Seek(5);
    EXPECT_EQ(target.CopyContents(source), 0);
    EXPECT_EQ(target.Bytes(), Bytes("new"));
    EXPECT_EQ(source.GetPosition(), 2u);
}

TEST(Storage, ChecksumAddsWordsAndSignExtendedTail)
{
    ByteStream stream({0x01, 0, 0, 0, 0x02, 0, 0, 0, 0xFF});
    EXPECT_EQ(stream.Checksum(0), 2u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    stream.Seek(4);
    EXPECT_EQ(stream.Checksum(4), 2u);
    EXPECT_EQ(stream.GetPosition(), 4u);
    ByteStream tail({0x01, 0x80, 0x00});
    EXPECT_EQ(tail.Checksum(0), 0xFFFF8001u);  // 0x01 + (0x80 sign-extended << 8)
}

TEST(Storage, FormattedWritersAndWriteLine)
{
    ByteStream stream;
    stream.Printf("a%d", 1);
    stream.PrintfWithNul("b%s", "c");
    stream.PrintLine("%u", 7u);
    stream.WriteLine("end");
    EXPECT_EQ(stream.Bytes(), Bytes(std::string("a1bc\0" "7\nend\n", 11)));
}

TEST(Storage, FormattedTextIsCutAtItsBuffer)
{
    ByteStream stream;
    const std::string huge(3000, 'z');
    stream.Printf("%s", huge.c_str());
    EXPECT_EQ(stream.Bytes().size(), 1023u);
}

TEST(Storage, IsEndOfDataComparesPositionAndSize)
{
    ByteStream stream(Bytes("ab"));
    EXPECT_FALSE(stream.IsEndOfData());
    stream.Seek(2);
    EXPECT_TRUE(stream.IsEndOfData());
}

TEST(ReadKeyValueLines, ReadsCrLfLinesSkippingCommentsAndBadLines)
{
    ByteStream stream(Bytes("  Name = Value \r\n// x=1\r\na=b=c\r\nCount=12"));
    CKeyValueMap map;
    map.emplace("stale", CValue("x"));
    EXPECT_EQ(ReadKeyValueLines(stream, map), 0);
    ASSERT_EQ(map.size(), 2u);
    ASSERT_EQ(map.count("name"), 1u);
    EXPECT_EQ(map.find("name")->second.ToString(), "Value");
    ASSERT_EQ(map.count("count"), 1u);
    EXPECT_EQ(map.find("count")->second.GetType(), kValueULong);
    EXPECT_EQ(map.find("count")->second.AsULong(), 12u);
}

TEST(ReadKeyValueLines, KeepsRepeatedKeysInFileOrderAndBareCrLines)
{
    // A bare CR ends a line as well; the byte after it starts the next one.
    ByteStream stream(Bytes("k=1\r\nk=2\rk=\"3,4\"\r\n"));
    CKeyValueMap map;
    EXPECT_EQ(ReadKeyValueLines(stream, map), 0);
    auto [first, last] = map.equal_range("k");
    std::vector<std::string> values;
    for (auto it = first; it != last; ++it) values.push_back(it->second.ToString());
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3,4"}));
}

TEST(ReadKeyValueLines, RefusesAClosedSource)
{
    CMemoryStore closed;
    CKeyValueMap map;
    EXPECT_EQ(ReadKeyValueLines(closed, map), 1);
}

TEST(ReadKeyValueLines, StopsOnASourceThatNeverMoves)
{
    ByteStream stream(Bytes("a=1\r\n"));
    stream.stall = true;
    CKeyValueMap map;
    EXPECT_EQ(ReadKeyValueLines(stream, map), 1);
}
