#include "psstool/PssVideo.h"

#include <algorithm>
#include <cstdlib>

#include "platform/mpeg/MpegHeaders.h"
#include "platform/mpeg/MpegVlc.h"

namespace psstool {
namespace {

// Writes bits most significant first; start codes sit on byte boundaries
// with zero bits before them.
class CBitWriter {
public:
    explicit CBitWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void Put(uint32_t value, int32_t bits)
    {
        for (int32_t i = bits - 1; i >= 0; --i) {
            m_byte = uint8_t((m_byte << 1) | ((value >> i) & 1));
            if (++m_bits == 8) Flush();
        }
    }
    void Align()
    {
        while (m_bits != 0) Put(0, 1);
    }
    void StartCode(uint8_t code)
    {
        Align();
        for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t(1), code}) m_out.push_back(b);
    }
    int64_t Size() const { return int64_t(m_out.size()); }

private:
    void Flush()
    {
        m_out.push_back(m_byte);
        m_byte = 0;
        m_bits = 0;
    }

    std::vector<uint8_t>& m_out;
    uint8_t m_byte = 0;
    int32_t m_bits = 0;
};

// The decoder's own code tables serve the writer; the value must be in it.
void PutVlc(CBitWriter& w, const MpegVlcTable& table, int16_t value)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.entries[i].value == value) return w.Put(table.entries[i].code, table.entries[i].length);
    std::abort();  // a value the tables lack is a fault of this writer
}

constexpr int32_t kFCode = 1;        // vectors and their differences stay within -16..15 half samples
constexpr int32_t kQuantiserScale = 8;

struct SVector {
    int32_t x = 0, y = 0;
};

struct SPlan {
    std::string types;
    int32_t mbWidth = 0, mbHeight = 0;
};

SPlan MakePlan(const SVideoOptions& options)
{
    return SPlan{PictureTypes(options), options.width / 16, options.height / 16};
}

void MacroblockColour(int32_t d, int32_t x, int32_t y, int32_t colour[3])
{
    colour[0] = 16 + (37 * x + 23 * y + 11 * d) % 220;
    colour[1] = 16 + (13 * x + 29 * d + 5 * y) % 225;
    colour[2] = 16 + (17 * y + 7 * d + 3 * x) % 225;
}

SVector MacroblockVector(const SPlan& plan, int32_t d, int32_t s, int32_t x, int32_t y)
{
    SVector v;
    v.x = 1 + (d + x + 2 * y + s) % 5;
    v.y = (d + 2 * x + y + s) % 4;
    if (x >= plan.mbWidth / 2) v.x = -v.x;
    if (y >= plan.mbHeight / 2) v.y = -v.y;
    return v;
}

// Which references a B macroblock uses: bit 0 forward, bit 1 backward.
int32_t BDirections(int32_t d, int32_t x, int32_t y) { return 1 + (d + x + y) % 3; }

// Directions of a macroblock of the picture: 0 for intra.
int32_t Directions(char type, int32_t d, int32_t x, int32_t y)
{
    if (type == 'I') return 0;
    if (type == 'P') return 1;
    return BDirections(d, x, y);
}

// The anchors a picture predicts from, in display order (-1: none).
void References(const std::string& types, int32_t gop, int32_t d, int32_t& forward, int32_t& backward)
{
    forward = backward = -1;
    const int32_t gopStart = d - d % gop;
    for (int32_t i = d - 1; i >= gopStart; --i)
        if (types[size_t(i)] != 'B') {
            forward = i;
            break;
        }
    for (int32_t i = d + 1; i < int32_t(types.size()); ++i)
        if (types[size_t(i)] != 'B') {
            backward = i;
            break;
        }
}

// Display indices in the order they are coded: each anchor before the B
// pictures shown ahead of it.
std::vector<int32_t> CodedOrder(const std::string& types)
{
    std::vector<int32_t> order, waiting;
    for (int32_t d = 0; d < int32_t(types.size()); ++d) {
        if (types[size_t(d)] == 'B') {
            waiting.push_back(d);
            continue;
        }
        order.push_back(d);
        order.insert(order.end(), waiting.begin(), waiting.end());
        waiting.clear();
    }
    return order;
}

void PutDc(CBitWriter& w, int32_t difference, bool luma)
{
    int32_t size = 0;
    while ((std::abs(difference) >> size) != 0) ++size;
    PutVlc(w, luma ? kMpegDcSizeLuma : kMpegDcSizeChroma, int16_t(size));
    if (size > 0) w.Put(uint32_t(difference > 0 ? difference : difference + (1 << size) - 1), size);
}

void PutMotion(CBitWriter& w, int32_t delta)
{
    const int32_t rSize = kFCode - 1;
    const int32_t f = 1 << rSize;
    if (delta < -16 * f) delta += 32 * f;
    if (delta > 16 * f - 1) delta -= 32 * f;
    if (delta == 0) return PutVlc(w, kMpegMotionCode, 0);
    const int32_t magnitude = std::abs(delta);
    PutVlc(w, kMpegMotionCode, int16_t((magnitude - 1) / f + 1));
    w.Put(delta < 0 ? 1 : 0, 1);
    if (rSize > 0) w.Put(uint32_t((magnitude - 1) % f), rSize);
}

void PutSequenceHeaders(CBitWriter& w, const SVideoOptions& options)
{
    w.StartCode(kMpegSequenceHeader);
    w.Put(uint32_t(options.width), 12);
    w.Put(uint32_t(options.height), 12);
    w.Put(1, 4);       // square samples
    w.Put(5, 4);       // 30 frames a second
    w.Put(20000, 18);  // 8 Mbit/s in 400 bit/s units
    w.Put(1, 1);       // marker
    w.Put(112, 10);    // buffer size in 16 kbit units
    w.Put(0, 3);       // not constrained; default matrices
    w.StartCode(kMpegExtensionStart);
    w.Put(1, 4);       // sequence extension
    w.Put(0x48, 8);    // Main Profile at Main Level
    w.Put(1, 1);       // progressive sequence
    w.Put(1, 2);       // 4:2:0
    w.Put(0, 4);       // size extensions
    w.Put(0, 12);      // bit-rate extension
    w.Put(1, 1);       // marker
    w.Put(0, 8);       // buffer size extension
    w.Put(0, 1);       // not low delay
    w.Put(0, 7);       // frame-rate extension
}

void PutGroupHeader(CBitWriter& w, int32_t firstDisplay)
{
    const int32_t seconds = firstDisplay / 30;
    w.StartCode(kMpegGroupStart);
    w.Put(0, 1);  // no drop frame
    w.Put(uint32_t(seconds / 3600 % 24), 5);
    w.Put(uint32_t(seconds / 60 % 60), 6);
    w.Put(1, 1);
    w.Put(uint32_t(seconds % 60), 6);
    w.Put(uint32_t(firstDisplay % 30), 6);
    w.Put(1, 1);  // closed
    w.Put(0, 1);  // not broken
}

void PutPicture(CBitWriter& w, const SPlan& plan, const SVideoOptions& options, int32_t d)
{
    const char type = plan.types[size_t(d)];
    w.StartCode(kMpegPictureStart);
    w.Put(uint32_t(d % options.gop), 10);
    w.Put(type == 'I' ? kMpegIPicture : type == 'P' ? kMpegPPicture : kMpegBPicture, 3);
    w.Put(0xFFFF, 16);  // variable bit rate
    if (type != 'I') w.Put(0x7, 4);  // not full sample, f_code 7 as MPEG-2 asks
    if (type == 'B') w.Put(0x7, 4);
    w.Put(0, 1);

    w.StartCode(kMpegExtensionStart);
    w.Put(8, 4);  // picture coding extension
    const uint32_t forward = type == 'I' ? 15 : kFCode;
    const uint32_t backward = type == 'B' ? kFCode : 15;
    for (uint32_t f : {forward, forward, backward, backward}) w.Put(f, 4);
    w.Put(0, 2);  // 8-bit DC precision
    w.Put(3, 2);  // frame picture
    w.Put(0, 1);  // top field first
    w.Put(1, 1);  // frame prediction and frame DCT
    w.Put(0, 4);  // concealment vectors, q_scale_type, intra VLC format, alternate scan
    w.Put(0, 1);  // repeat first field
    w.Put(1, 1);  // chroma 4:2:0 type, as the frame is progressive
    w.Put(1, 1);  // progressive frame
    w.Put(0, 1);  // no composite display

    for (int32_t y = 0; y < plan.mbHeight; ++y) {
        w.StartCode(uint8_t(kMpegSliceFirst + y));
        w.Put(kQuantiserScale, 5);
        w.Put(0, 1);
        // Predictors start over with each slice.
        int32_t dc[3] = {128, 128, 128};
        SVector predictor[2];
        for (int32_t x = 0; x < plan.mbWidth; ++x) {
            PutVlc(w, kMpegAddressIncrement, 1);
            const int32_t directions = Directions(type, d, x, y);
            if (directions == 0) {
                PutVlc(w, kMpegMacroblockTypeI, kMpegMbIntra);
                int32_t colour[3];
                MacroblockColour(d, x, y, colour);
                for (int32_t block = 0; block < 6; ++block) {
                    const int32_t c = block < 4 ? 0 : block - 3;
                    PutDc(w, colour[c] - dc[c], c == 0);
                    dc[c] = colour[c];
                    w.Put(0b10, 2);  // end of block
                }
                continue;
            }
            const int16_t flags = int16_t(((directions & 1) ? kMpegMbForward : 0) |
                                          ((directions & 2) ? kMpegMbBackward : 0));
            PutVlc(w, type == 'P' ? kMpegMacroblockTypeP : kMpegMacroblockTypeB, flags);
            for (int32_t s = 0; s < 2; ++s) {
                if (!(directions & (1 << s))) continue;
                const SVector v = MacroblockVector(plan, d, s, x, y);
                PutMotion(w, v.x - predictor[s].x);
                PutMotion(w, v.y - predictor[s].y);
                predictor[s] = v;
            }
        }
    }
}

// One sample of a prediction at a half-sample position.
uint8_t PredictSample(const std::vector<uint8_t>& plane, int32_t width, int32_t x, int32_t y, SVector v)
{
    const int32_t ix = x + (v.x >> 1);
    const int32_t iy = y + (v.y >> 1);
    const bool hx = (v.x & 1) != 0;
    const bool hy = (v.y & 1) != 0;
    auto at = [&](int32_t dx, int32_t dy) { return int32_t(plane[size_t((iy + dy) * width + ix + dx)]); };
    if (hx && hy) return uint8_t((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) >> 2);
    if (hx) return uint8_t((at(0, 0) + at(1, 0) + 1) >> 1);
    if (hy) return uint8_t((at(0, 0) + at(0, 1) + 1) >> 1);
    return uint8_t(at(0, 0));
}

template <typename Picture>
auto& Plane(Picture& p, int32_t c)
{
    return c == 0 ? p.y : c == 1 ? p.cb : p.cr;
}

}  // namespace

bool CheckVideoOptions(const SVideoOptions& options, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (options.width < 32 || options.width > 640 || options.width % 16 != 0)
        return fail("the width must be a multiple of 16 from 32 to 640");
    if (options.height < 32 || options.height > 448 || options.height % 16 != 0)
        return fail("the height must be a multiple of 16 from 32 to 448");
    if (options.frames < 1 || options.frames > 100000) return fail("the frame count must be 1 to 100000");
    if (options.gop < 1 || options.gop > 300) return fail("the group length must be 1 to 300");
    if (options.bFrames < 0 || options.bFrames > 7) return fail("the B pictures between anchors must be 0 to 7");
    return true;
}

std::string PictureTypes(const SVideoOptions& options)
{
    std::string types;
    const int32_t step = options.bFrames + 1;
    for (int32_t i = 0; i < options.frames; ++i) {
        const int32_t j = i % options.gop;
        const int32_t gopEnd = std::min(i - j + options.gop, options.frames);
        const int32_t nextAnchor = i - j + (j / step + 1) * step;
        if (j == 0) types += 'I';
        else if (j % step == 0 || nextAnchor >= gopEnd) types += 'P';
        else types += 'B';
    }
    return types;
}

SVideoStream MakeVideo(const SVideoOptions& options)
{
    const SPlan plan = MakePlan(options);
    SVideoStream stream;
    CBitWriter w(stream.bytes);
    PutSequenceHeaders(w, options);
    for (int32_t d : CodedOrder(plan.types)) {
        if (d % options.gop == 0) PutGroupHeader(w, d);
        w.Align();
        stream.pictures.push_back(SCodedPicture{plan.types[size_t(d)], d, w.Size()});
        PutPicture(w, plan, options, d);
        if (plan.types[size_t(d)] == 'B') stream.reordered = true;
    }
    w.StartCode(kMpegSequenceEnd);
    return stream;
}

std::vector<SYuvPicture> ExpectedPictures(const SVideoOptions& options)
{
    const SPlan plan = MakePlan(options);
    std::vector<SYuvPicture> pictures(plan.types.size());
    for (int32_t d : CodedOrder(plan.types)) {
        SYuvPicture& p = pictures[size_t(d)];
        p.width = options.width;
        p.height = options.height;
        p.y.resize(size_t(p.width * p.height));
        p.cb.resize(size_t(p.width * p.height / 4));
        p.cr.resize(p.cb.size());
        int32_t forward, backward;
        References(plan.types, options.gop, d, forward, backward);
        for (int32_t my = 0; my < plan.mbHeight; ++my)
            for (int32_t mx = 0; mx < plan.mbWidth; ++mx) {
                const char type = plan.types[size_t(d)];
                const int32_t directions = Directions(type, d, mx, my);
                int32_t colour[3];
                MacroblockColour(d, mx, my, colour);
                SVector v[2];
                for (int32_t s = 0; s < 2; ++s) v[s] = MacroblockVector(plan, d, s, mx, my);
                for (int32_t c = 0; c < 3; ++c) {
                    const int32_t size = c == 0 ? 16 : 8;
                    const int32_t width = c == 0 ? p.width : p.width / 2;
                    for (int32_t y = my * size; y < (my + 1) * size; ++y)
                        for (int32_t x = mx * size; x < (mx + 1) * size; ++x) {
                            int32_t sample = colour[c];
                            if (directions != 0) {
                                int32_t sum = 0, count = 0;
                                for (int32_t s = 0; s < 2; ++s) {
                                    if (!(directions & (1 << s))) continue;
                                    // Chroma moves half as far, truncated towards zero.
                                    const SVector cv = c == 0 ? v[s] : SVector{v[s].x / 2, v[s].y / 2};
                                    const SYuvPicture& ref = pictures[size_t(s == 0 ? forward : backward)];
                                    sum += PredictSample(Plane(ref, c), width, x, y, cv);
                                    ++count;
                                }
                                sample = count == 2 ? (sum + 1) >> 1 : sum;
                            }
                            Plane(p, c)[size_t(y * width + x)] = uint8_t(sample);
                        }
                }
            }
    }
    return pictures;
}

}  // namespace psstool
