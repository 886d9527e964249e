#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "iop/audio/Debug.h"
#include "iop/audio/StreamFormat.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sif/IopBoot.h"
#include "soundtool/SoundFiles.h"
#include "support/SourceTree.h"

namespace {

using namespace zovaudio;

class StreamFormat : public testing::Test {
public:
    void TearDown() override
    {
        gDebugLevel = 0;
        ResetIopForTests();
    }

    // The file's first bytes (at most count) in the arena, recognised.
    int32_t Recognize(const std::vector<uint8_t>& file, uint32_t count = 480)
    {
        std::vector<uint8_t> bytes(file.begin(), file.begin() + std::min<size_t>(count, file.size()));
        const uint32_t addr = iop::AllocSysMemory(iop::ALLOC_FIRST, 0x1000, 0);
        EXPECT_NE(addr, 0u);
        EXPECT_TRUE(iop::IopMemoryWrite(addr, bytes.data(), uint32_t(bytes.size())));
        iop::TakeIopConsole();
        const int32_t result = StreamRecognizeHeaders(addr, uint32_t(bytes.size()), headers);
        console = iop::TakeIopConsole();
        dumpAddr = addr;
        return result;
    }

    static std::vector<uint8_t> Vag(uint32_t rate, size_t samples = 2800, const std::string& name = "tone")
    {
        soundtool::VagOptions options;
        options.name = name;
        return soundtool::MakeVag(soundtool::MakeTone(rate, 440.0, double(samples) / rate, 8000.0), rate, options);
    }

    static std::vector<uint8_t> Vbx(const std::vector<std::vector<uint8_t>>& tracks, uint32_t interleave,
                                    uint32_t loopStart = 0)
    {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(soundtool::MakeVbx(tracks, interleave, loopStart, out, &error)) << error;
        return out;
    }

    StreamHeaders headers;
    std::string console;
    uint32_t dumpAddr = 0;
};

TEST_F(StreamFormat, VagGivesPitchAndStreamValues)
{
    gDebugLevel = kDebugGeneral;
    const auto file = Vag(48000);
    ASSERT_EQ(Recognize(file), 0);
    EXPECT_EQ(console, "Streaming SONY VAG (VAGp) .vag file\n");
    const uint32_t dataSize = uint32_t(file.size() - 48);
    EXPECT_EQ(headers.vag[0].ulDataSize, dataSize);
    EXPECT_EQ(headers.vag[0].ulSampleRate, 48000u);
    EXPECT_EQ(headers.vag[0].ulVersion, 0x20u);
    EXPECT_EQ(std::string(headers.vag[1].ucName), "tone");
    EXPECT_EQ(headers.data.mulStreamFormat, kFormatVag);
    EXPECT_EQ(headers.data.mulPitch, 0x1000u);
    EXPECT_EQ(headers.data.mulInterleaveSize, -1);
    EXPECT_EQ(headers.data.mulNumChannels, 1u);
    EXPECT_EQ(headers.data.mulStreamSize[0], dataSize);
    EXPECT_EQ(headers.data.mulStreamSize[1], dataSize);
    EXPECT_EQ(headers.data.mulFileSize, dataSize + 48);
    EXPECT_EQ(headers.data.offset, 48u);

    ASSERT_EQ(Recognize(Vag(22050)), 0);
    EXPECT_EQ(headers.data.mulPitch, 1881u);
}

TEST_F(StreamFormat, OneTrackVbxKeepsTrackZerosHeaderForBoth)
{
    const auto file = Vbx({Vag(44100, 2800, "left")}, 0x800, 0x1230);
    ASSERT_EQ(Recognize(file), 0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(std::string(headers.vbx.chunkID, 4), "VBMX");
    EXPECT_EQ(headers.vbx.ucNumberChannels, 1);
    EXPECT_EQ(headers.vbx.usInterleaveSize, 0x800);
    EXPECT_EQ(std::memcmp(&headers.vag[0], &headers.vag[1], sizeof(VagHeader)), 0);
    EXPECT_EQ(std::string(headers.vag[1].ucName), "left");
    EXPECT_EQ(headers.data.mulStreamFormat, kFormatVbx);
    EXPECT_EQ(headers.data.mulPitch, 44100u * 4096 / 48000);
    EXPECT_EQ(headers.data.mulFileSize, headers.vag[0].ulDataSize + 48 + 128);
    EXPECT_EQ(headers.data.offset, 128u);
    EXPECT_EQ(headers.loopStartOffset, 0x1230u);
}

TEST_F(StreamFormat, TwoTrackVbxReadsBothHeaders)
{
    const auto file = Vbx({Vag(48000, 2800, "left"), Vag(48000, 5600, "right")}, 0x100);
    ASSERT_EQ(Recognize(file), 0);
    EXPECT_EQ(std::string(headers.vag[0].ucName), "left");
    EXPECT_EQ(std::string(headers.vag[1].ucName), "right");
    EXPECT_EQ(headers.data.mulNumChannels, 2u);
    EXPECT_EQ(headers.data.mulFileSize, 2 * (headers.vag[1].ulDataSize + 48) + 128);
}

TEST_F(StreamFormat, RefusalsPrintTheirLines)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t count;
        const char* lines;
    };
    auto vbx2 = Vbx({Vag(48000), Vag(48000)}, 0x100);
    auto three = vbx2;
    three[7] = 3;
    auto none = vbx2;
    none[7] = 0;
    auto zero = vbx2;
    zero[8] = zero[9] = 0;
    auto notVag = vbx2;
    notVag[128 + 0x100] = 'X';
    const Case cases[] = {
        {"three tracks", three, 480, "ERROR IOP: VBX File > 2 Channels\n"},
        {"no track", none, 480, "ERROR IOP: VBX File has no channel\n"},
        {"interleave 0", zero, 480, "ERROR IOP: VBX File with 2 Channels has interleave size 0\n"},
        {"track not VAG", notVag, 480, "ERROR IOP: VBX Does not contain VAGS. VAG is only supported VBX data\n"},
        // Interleave 0x800: the second header lies past the 480 bytes read.
        {"header beyond the bytes", Vbx({Vag(48000), Vag(48000)}, 0x800), 480,
         "ERROR IOP: VBX track header beyond the bytes read\n"},
        {"short VAG", Vag(48000), 40, "ERROR IOP: VAG header beyond the bytes read\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Recognize(c.file, c.count), 1) << c.name;
        EXPECT_EQ(console, c.lines) << c.name;
    }
}

TEST_F(StreamFormat, UnknownHeaderIsRefusedWithItsDump)
{
    std::vector<uint8_t> file(480);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i);
    ASSERT_EQ(Recognize(file), 1);
    char head[128];
    std::snprintf(head, sizeof head, "ERROR IOP: Unsupported format for stream\n---- Dump IOP Memory 0x%08x ----\n",
                  dumpAddr);
    ASSERT_EQ(console.rfind(head, 0), 0u) << console.substr(0, 200);
    const std::string dump = console.substr(std::strlen(head));
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 256);
    char first[128];
    std::snprintf(first, sizeof first,
                  "0x%08x  00 01 02 03  04 05 06 07  08 09 0a 0b  0c 0d 0e 0f\n0x%08x  10 11 12 13", dumpAddr,
                  dumpAddr + 16);
    EXPECT_EQ(dump.rfind(first, 0), 0u);
}

TEST_F(StreamFormat, DumpNearTheArenaEndReadsOnlyTheArena)
{
    iop::TakeIopConsole();
    UtilDumpIopMem(iop::kIopMemorySize - 32);
    const std::string dump = iop::TakeIopConsole();
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 257);
}

TEST_F(StreamFormat, DifferentSampleRatesPrintTheirLinesAndKeepTheValues)
{
    const auto file = Vbx({Vag(48000), Vag(48000)}, 0x100);
    auto other = file;
    // Track 1's sample rate (big-endian at +16 of its header) to 44100.
    const size_t at = 128 + 0x100 + 16;
    other[at] = 0;
    other[at + 1] = 0;
    other[at + 2] = 0xAC;
    other[at + 3] = 0x44;
    ASSERT_EQ(Recognize(other), 0);
    EXPECT_EQ(console,
              "ERROR IOP: LEFT and RIGHT stream sample rates different.\n"
              "ERROR IOP: Interleaved VAGS must have same sample rates\n"
              "Could not set stream data from headers\n");
    EXPECT_EQ(headers.data.mulStreamFormat, 0u);
    EXPECT_EQ(headers.data.mulPitch, 0u);
    EXPECT_EQ(headers.vag[1].ulSampleRate, 44100u);
}

TEST_F(StreamFormat, SmallInterleaveKeepsItsOverlappingHeaders)
{
    // Interleave 8: the two track headers overlap, 8 bytes apart.
    std::vector<uint8_t> file(480, 0);
    std::memcpy(file.data(), "VBMX", 4);
    file[7] = 2;
    file[8] = 8;
    std::memcpy(&file[128], "VAGp", 4);
    std::memcpy(&file[136], "VAGp", 4);
    ASSERT_EQ(Recognize(file), 0);
    EXPECT_EQ(headers.data.mulInterleaveSize, 8);
}

}  // namespace

namespace {

TEST_F(StreamFormat, SampleDiscSoundsAreRecognised)
{
    struct Case {
        const char* file;
        uint32_t format, tracks;
    };
    for (const Case& c : {Case{"BEEP.VAG", kFormatVag, 1}, Case{"HUM.VAG", kFormatVag, 1},
                          Case{"MUSIC.VBX", kFormatVbx, 2}}) {
        std::ifstream in(SourceDir() / "data/disc/ZOVRNM/SOUND" / c.file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << c.file;
        ASSERT_EQ(Recognize(bytes, 4096), 0) << c.file << console;
        EXPECT_EQ(headers.data.mulStreamFormat, c.format) << c.file;
        EXPECT_EQ(headers.data.mulNumChannels, c.tracks) << c.file;
        EXPECT_EQ(headers.data.mulPitch, 0x1000u) << c.file;
    }
}

}  // namespace
