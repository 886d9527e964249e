#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MpegBitWriter.h"
#include "platform/mpeg/MpegHeaders.h"

namespace {

using BitWriter = MpegBitWriter;

// A sequence header's fields after its start code; matrices in zig-zag order.
BitWriter Sequence(uint32_t width, uint32_t height, const std::vector<uint8_t> &intra = {},
                   const std::vector<uint8_t> &nonIntra = {})
{
    BitWriter w;
    w.Put(width, 12).Put(height, 12).Put(1, 4).Put(3, 4).Put(1000, 18).Put(1, 1).Put(112, 10).Put(0, 1);
    w.Put(intra.empty() ? 0 : 1, 1);
    for (uint8_t v : intra)
        w.Put(v, 8);
    w.Put(nonIntra.empty() ? 0 : 1, 1);
    for (uint8_t v : nonIntra)
        w.Put(v, 8);
    return w;
}

BitWriter SequenceExtension(uint32_t chroma, uint32_t widthHigh, uint32_t progressive)
{
    BitWriter w;
    w.Put(1, 4).Put(0x48, 8).Put(progressive, 1).Put(chroma, 2).Put(widthHigh, 2).Put(0, 2);
    w.Put(0, 12).Put(1, 1).Put(0, 8).Put(0, 1).Put(0, 2).Put(0, 5);
    return w;
}

BitWriter PictureCoding(uint32_t structure)
{
    BitWriter w;
    w.Put(8, 4).Put(2, 4).Put(3, 4).Put(4, 4).Put(5, 4).Put(2, 2).Put(structure, 2);
    // top field first, frame prediction and DCT, concealment, q-scale type,
    // intra VLC, alternate scan, repeat, 4:2:0 type, progressive, composite
    w.Put(1, 1).Put(0, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 1).Put(0, 1).Put(0, 1);
    return w;
}

std::vector<uint8_t> Ramp()
{
    std::vector<uint8_t> m(64);
    for (int i = 0; i < 64; ++i)
        m[i] = static_cast<uint8_t>(i + 1);
    return m;
}

}  // namespace

TEST(MpegBitReader, ReadsAcrossBytesAndGivesZerosPastTheEnd)
{
    const uint8_t data[] = {0xA5, 0x0F, 0x00, 0x00, 0x01, 0xB3};
    CMpegBitReader bits(data, 2);
    EXPECT_EQ(bits.Read(3), 5u);
    EXPECT_EQ(bits.Peek(10), 0xA1u);  // bits 3 to 12: 00 1010 0001
    EXPECT_EQ(bits.Read(13), 0x50Fu);
    EXPECT_FALSE(bits.Overrun());
    EXPECT_EQ(bits.Read(32), 0u);
    EXPECT_TRUE(bits.Overrun());

    CMpegBitReader scan(data, sizeof data);
    scan.Skip(1);
    ASSERT_TRUE(scan.NextStartCode());
    EXPECT_EQ(scan.BitPosition(), 16);
    EXPECT_EQ(scan.Read(32), 0x000001B3u);
    EXPECT_FALSE(scan.NextStartCode());
    EXPECT_TRUE(scan.AtEnd());
}

TEST(MpegHeaders, ScanTablesArePermutations)
{
    for (const uint8_t *scan : {kMpegZigZagScan, kMpegAlternateScan}) {
        std::vector<uint8_t> sorted(scan, scan + 64);
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(sorted[i], i);
    }
    EXPECT_EQ(kMpegZigZagScan[2], 8);
    EXPECT_EQ(kMpegZigZagScan[3], 16);
    EXPECT_EQ(kMpegAlternateScan[4], 1);
    EXPECT_EQ(kMpegDefaultIntraMatrix[63], 83);
}

TEST(MpegHeaders, ReadsSequenceWithLoadedMatrixInZigZagOrder)
{
    BitWriter w = Sequence(352, 240, Ramp());
    CMpegBitReader bits = w.Reader();
    MpegSequenceHeader sequence;
    ASSERT_EQ(MpegReadSequenceHeader(bits, sequence, nullptr), MpegHeaderResult::Ok);
    EXPECT_EQ(sequence.width, 352);
    EXPECT_EQ(sequence.height, 240);
    EXPECT_FALSE(sequence.mpeg2);
    EXPECT_EQ(sequence.intraMatrix[0], 1);
    EXPECT_EQ(sequence.intraMatrix[8], 3);   // third in zig-zag order
    EXPECT_EQ(sequence.intraMatrix[63], 64);
    EXPECT_EQ(sequence.nonIntraMatrix[17], 16);

    BitWriter defaults = Sequence(640, 448);
    CMpegBitReader plain = defaults.Reader();
    ASSERT_EQ(MpegReadSequenceHeader(plain, sequence, nullptr), MpegHeaderResult::Ok);
    EXPECT_TRUE(std::equal(sequence.intraMatrix, sequence.intraMatrix + 64, kMpegDefaultIntraMatrix));
}

TEST(MpegHeaders, RefusesSequencesItCannotShow)
{
    std::vector<uint8_t> withZero = Ramp();
    withZero[10] = 0;
    struct Case {
        BitWriter w;
        MpegHeaderResult result;
    };
    BitWriter truncated = Sequence(352, 240);
    truncated.bytes.resize(5);
    const Case cases[] = {
        {Sequence(720, 480), MpegHeaderResult::Unsupported},
        {Sequence(640, 449), MpegHeaderResult::Unsupported},
        {Sequence(0, 240), MpegHeaderResult::Broken},
        {Sequence(352, 240, {}, withZero), MpegHeaderResult::Broken},
        {truncated, MpegHeaderResult::Broken},
    };
    for (const Case &c : cases) {
        CMpegBitReader bits = c.w.Reader();
        MpegSequenceHeader sequence;
        sequence.width = 99;
        const char *reason = nullptr;
        EXPECT_EQ(MpegReadSequenceHeader(bits, sequence, &reason), c.result);
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(sequence.width, 99);  // left as it was
    }
}

TEST(MpegHeaders, SequenceExtensionChecksChromaAndSize)
{
    MpegSequenceHeader sequence;
    sequence.width = 640;
    sequence.height = 448;
    MpegPictureHeader picture;
    struct Case {
        uint32_t chroma, widthHigh;
        MpegHeaderResult result;
    };
    const Case cases[] = {{1, 0, MpegHeaderResult::Ok}, {2, 0, MpegHeaderResult::Unsupported},
                          {1, 1, MpegHeaderResult::Unsupported}};
    for (const Case &c : cases) {
        BitWriter w = SequenceExtension(c.chroma, c.widthHigh, 0);
        CMpegBitReader bits = w.Reader();
        EXPECT_EQ(MpegReadExtension(bits, sequence, picture, nullptr), c.result) << c.chroma << " " << c.widthHigh;
    }
    EXPECT_TRUE(sequence.mpeg2);
    EXPECT_FALSE(sequence.progressive);
    EXPECT_EQ(sequence.width, 640);
}

TEST(MpegHeaders, PictureCodingExtensionAndFieldPictures)
{
    MpegSequenceHeader sequence;
    MpegPictureHeader picture;
    BitWriter frame = PictureCoding(3);
    CMpegBitReader bits = frame.Reader();
    ASSERT_EQ(MpegReadExtension(bits, sequence, picture, nullptr), MpegHeaderResult::Ok);
    EXPECT_EQ(picture.fCode[0][0], 2);
    EXPECT_EQ(picture.fCode[1][1], 5);
    EXPECT_EQ(picture.intraDcPrecision, 2);
    EXPECT_TRUE(picture.topFieldFirst);
    EXPECT_FALSE(picture.framePredFrameDct);
    EXPECT_TRUE(picture.qScaleType);
    EXPECT_TRUE(picture.intraVlcFormat);
    EXPECT_TRUE(picture.alternateScan);
    EXPECT_FALSE(picture.progressiveFrame);

    BitWriter field = PictureCoding(1);
    CMpegBitReader fieldBits = field.Reader();
    const char *reason = nullptr;
    EXPECT_EQ(MpegReadExtension(fieldBits, sequence, picture, &reason), MpegHeaderResult::Unsupported);
    EXPECT_STREQ(reason, "field pictures are not decoded");

    BitWriter scalable;
    scalable.Put(5, 4).Put(0, 12);
    CMpegBitReader scalableBits = scalable.Reader();
    EXPECT_EQ(MpegReadExtension(scalableBits, sequence, picture, nullptr), MpegHeaderResult::Unsupported);
}

TEST(MpegHeaders, QuantiserMatrixExtensionLoadsBothMatrices)
{
    MpegSequenceHeader sequence;
    MpegPictureHeader picture;
    BitWriter w;
    w.Put(3, 4).Put(1, 1);
    for (uint8_t v : Ramp())
        w.Put(v, 8);
    w.Put(1, 1);
    for (uint8_t v : Ramp())
        w.Put(65 - v, 8);
    w.Put(0, 1).Put(0, 1);
    CMpegBitReader bits = w.Reader();
    ASSERT_EQ(MpegReadExtension(bits, sequence, picture, nullptr), MpegHeaderResult::Ok);
    EXPECT_EQ(sequence.intraMatrix[1], 2);
    EXPECT_EQ(sequence.nonIntraMatrix[1], 63);
}

TEST(MpegHeaders, ReadsPictureHeadersByType)
{
    struct Case {
        uint32_t type;
        MpegHeaderResult result;
    };
    const Case cases[] = {{1, MpegHeaderResult::Ok}, {3, MpegHeaderResult::Ok}, {0, MpegHeaderResult::Broken},
                          {4, MpegHeaderResult::Unsupported}};
    for (const Case &c : cases) {
        BitWriter w;
        w.Put(7, 10).Put(c.type, 3).Put(0xFFFF, 16);
        if (c.type == 3)
            w.Put(1, 1).Put(2, 3).Put(0, 1).Put(3, 3);
        w.Put(1, 1).Put(0xAA, 8).Put(0, 1);  // one byte of extra information
        CMpegBitReader bits = w.Reader();
        MpegPictureHeader picture;
        EXPECT_EQ(MpegReadPictureHeader(bits, picture, nullptr), c.result) << c.type;
        if (c.type == 3) {
            EXPECT_EQ(picture.temporalReference, 7);
            EXPECT_TRUE(picture.fullPel[0]);
            EXPECT_EQ(picture.fCode[0][1], 2);
            EXPECT_FALSE(picture.fullPel[1]);
            EXPECT_EQ(picture.fCode[1][0], 3);
        }
    }
}
