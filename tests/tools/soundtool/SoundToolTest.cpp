#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "soundtool/SoundFiles.h"
#include "soundtool/SoundToolIo.h"
#include "support/TempDir.h"

namespace {

using namespace soundtool;

std::vector<uint8_t> Block(const std::vector<uint8_t>& data, size_t index)
{
    return std::vector<uint8_t>(data.begin() + long(index * 16), data.begin() + long(index * 16 + 16));
}

TEST(SoundTool, OneShotVagHasItsHeaderAndSilentEndBlock)
{
    VagOptions options;
    options.name = "beep";
    const auto file = MakeVag(MakeTone(22050, 1000.0, 0.01, 9000.0), 22050, options);
    // 221 samples: 8 blocks of signal, then the end block.
    ASSERT_EQ(file.size(), 48u + 9 * 16);
    const std::vector<uint8_t> header = {'V', 'A', 'G', 'p', 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0x90,
                                         0,   0,   0x56, 0x22, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0,
                                         'b', 'e', 'e', 'p', 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 48), header);
    const std::vector<uint8_t> data(file.begin() + 48, file.end());
    EXPECT_EQ(Block(data, 8), (std::vector<uint8_t>{0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (size_t b = 0; b < 8; ++b) EXPECT_EQ(data[b * 16 + 1], 0) << b;
}

TEST(SoundTool, LoopingStreamVagIsPaddedAndMarked)
{
    VagOptions options;
    options.loop = true;
    options.streamPad = true;
    const auto data = EncodeVagData(MakeTone(48000, 500.0, 28 * 4 / 48000.0, 9000.0), options);
    ASSERT_EQ(data.size(), (11 + 4 + 12) * 16u);
    EXPECT_EQ(data[1], 6);
    for (size_t b = 1; b + 1 < 27; ++b) EXPECT_EQ(data[b * 16 + 1], 0) << b;
    EXPECT_EQ(data[26 * 16 + 1], 3);
    const auto pcm = DecodeAdpcm(data);
    for (size_t i = 0; i < 11 * 28; ++i) ASSERT_EQ(pcm[i], 0) << i;
    for (size_t i = 15 * 28; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 0) << i;
    EXPECT_NE(pcm[11 * 28 + 10], 0);
}

TEST(SoundTool, VbxPadsTracksToWholeInterleaveBlocksAndInterleavesThem)
{
    const auto left = MakeVag(MakeTone(48000, 300.0, 0.01, 9000.0), 48000, {});   // 480 samples: 18 + 1 blocks
    const auto right = MakeVag(MakeTone(48000, 600.0, 0.02, 9000.0), 48000, {});  // 960: 35 + 1 blocks
    std::vector<uint8_t> vbx;
    std::string error;
    ASSERT_TRUE(MakeVbx({left, right}, 0x100, 0x40, vbx, &error)) << error;
    // The right track: 48 + 576 bytes, padded to 0x300; the left to the same.
    ASSERT_EQ(vbx.size(), 128u + 2 * 0x300);
    const std::vector<uint8_t> head = {'V', 'B', 'M', 'X', 1, 0, 1, 2, 0x00, 0x01, 0x80, 0x00, 0x40, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(vbx.begin(), vbx.begin() + 16), head);
    EXPECT_EQ(std::string(vbx.begin() + 128, vbx.begin() + 132), "VAGp");
    EXPECT_EQ(std::string(vbx.begin() + 128 + 0x100, vbx.begin() + 132 + 0x100), "VAGp");
    // ulDataSize (big-endian) counts the pad: 0x300 - 48.
    EXPECT_EQ(vbx[128 + 0x100 + 14], 0x02);
    EXPECT_EQ(vbx[128 + 0x100 + 15], 0xD0);

    VbxFile parsed;
    ASSERT_TRUE(ParseVbx(vbx, parsed, &error)) << error;
    ASSERT_EQ(parsed.track.size(), 2u);
    EXPECT_EQ(parsed.loopStart, 0x40u);
    VagFile r;
    ASSERT_TRUE(ParseVag(right, r, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(parsed.track[1].data.begin(), parsed.track[1].data.begin() + long(r.data.size())),
              r.data);
    for (size_t i = r.data.size(); i < parsed.track[1].data.size(); ++i) ASSERT_EQ(parsed.track[1].data[i], 0);

    for (uint32_t bad : {0u, 8u, 0x300u, 0x8000u})
        EXPECT_FALSE(MakeVbx({left}, bad, 0, vbx, &error)) << bad;
    EXPECT_FALSE(MakeVbx({left, right, left}, 0x800, 0, vbx, &error));
    const auto other = MakeVag(MakeTone(44100, 300.0, 0.01, 9000.0), 44100, {});
    EXPECT_FALSE(MakeVbx({left, other}, 0x800, 0, vbx, &error));
}

TEST(SoundTool, ReadersRefuseDamagedFiles)
{
    const auto wav = MakeWav(WavData{48000, 1, {1, 2, 3}});
    WavData parsed;
    ASSERT_TRUE(ParseWav(wav, parsed, nullptr));
    EXPECT_EQ(parsed.samples, (std::vector<int16_t>{1, 2, 3}));

    auto cut = wav;
    cut.resize(46);  // data chunk claims more than there is
    auto eightBit = wav;
    eightBit[34] = 8;
    auto notPcm = wav;
    notPcm[20] = 3;
    auto threeChannels = wav;
    threeChannels[22] = 3;
    std::string error;
    for (const auto* bad : {&cut, &eightBit, &notPcm, &threeChannels})
        EXPECT_FALSE(ParseWav(*bad, parsed, &error));
    EXPECT_FALSE(ParseWav(std::vector<uint8_t>(8, 0), parsed, &error));

    auto vag = MakeVag(MakeTone(48000, 300.0, 0.01, 9000.0), 48000, {});
    VagFile v;
    vag.resize(vag.size() - 1);
    EXPECT_FALSE(ParseVag(vag, v, &error));
    std::vector<uint8_t> vbx;
    ASSERT_TRUE(MakeVbx({MakeVag(MakeTone(48000, 300.0, 0.01, 9000.0), 48000, {})}, 0x800, 0, vbx, nullptr));
    VbxFile x;
    vbx.resize(vbx.size() - 16);
    EXPECT_FALSE(ParseVbx(vbx, x, &error));
}

TEST(SoundTool, OutputIsWrittenWholeOrNotAtAll)
{
    TempDir dir{"zov-soundtool"};
    const std::string target = (dir / "out.vag").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, {1, 2, 3}, &error)) << error;
    ASSERT_TRUE(WriteFileAtomically(target, {4, 5}, &error)) << error;
    EXPECT_EQ(dir.ReadFile("out.vag"), std::string("\x04\x05"));
    EXPECT_FALSE(WriteFileAtomically((dir / "missing/out.vag").string(), {1}, &error));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

}  // namespace
