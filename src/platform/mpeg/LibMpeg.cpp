#include "platform/mpeg/LibMpeg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mpeg/Ipu.h"
#include "platform/mpeg/MpegHeaders.h"

namespace {

bool gMpegInitialised = false;

// A unit of the stream (a start code and what follows up to the next one)
// longer than this is garbage: no header or slice of a 640 x 448 picture
// comes near it. Dropping it bounds the input held.
constexpr size_t kMaxUnit = 1u << 20;
// Compact the input once this much of it was consumed.
constexpr size_t kCompactAt = 1u << 16;

constexpr int32_t kCallbackTypes = 6;

enum class UnitResult { Complete, NeedData };

// What the last header was, so an extension knows what it extends.
enum class HeaderContext { None, Sequence, Picture };

}  // namespace

struct MpegDecoderState {
    explicit MpegDecoderState(uint8_t *stores) : pictures(stores) {}

    CMpegPictureDecoder pictures;
    MpegStreamCallbacks streams;
    sceMpegCallback callback[kCallbackTypes] = {};
    void *userData[kCallbackTypes] = {};

    std::vector<uint8_t> input;
    size_t head = 0;      // first byte not consumed
    size_t scanFrom = 0;  // where the search for the unit's end goes on

    MpegSequenceHeader sequence;
    bool sequenceOk = false;
    bool sequenceRefusalReported = false;
    MpegPictureHeader picture;
    HeaderContext context = HeaderContext::None;
    bool pictureActive = false;   // a picture header was read and its slices may follow
    bool pictureSkipped = false;  // refused: its slices are passed over
    bool pictureBroken = false;   // reported once
    int64_t picturePts = -1;
    int64_t pictureDts = -1;

    // The stores to hand out, in order: at most a B picture and the last
    // reference at the end of a sequence.
    int32_t show[2] = {-1, -1};
    int32_t showCount = 0;
    int32_t shown = -1; // the store the last call handed out
    bool ended = false;
    bool dmaStopped = false;
};

namespace {

MpegDecoderState *State(const sceMpeg *mp) { return mp == nullptr ? nullptr : static_cast<MpegDecoderState *>(mp->sys); }

int32_t Call(sceMpeg *mp, MpegDecoderState &state, sceMpegCbType type, sceMpegCbData &data)
{
    data.type = type;
    sceMpegCallback callback = state.callback[type];
    return callback == nullptr ? 0 : callback(mp, &data, state.userData[type]);
}

void ReportError(sceMpeg *mp, MpegDecoderState &state, const char *message)
{
    sceMpegCbData data{sceMpegCbError, message, -1, -1};
    Call(mp, state, sceMpegCbError, data);
}

bool IsStartCode(const std::vector<uint8_t> &input, size_t at)
{
    return input[at] == 0 && input[at + 1] == 0 && input[at + 2] == 1;
}

// Lets go of the bytes consumed once they are many.
void Compact(MpegDecoderState &state)
{
    if (state.head >= kCompactAt && state.head * 2 >= state.input.size()) {
        state.input.erase(state.input.begin(), state.input.begin() + static_cast<std::ptrdiff_t>(state.head));
        state.scanFrom -= state.head;
        state.head = 0;
    }
}

// The next unit of the input: [begin, end) from its start code on. Bytes
// before the first start code are dropped.
UnitResult NextUnit(MpegDecoderState &state, size_t &begin, size_t &end)
{
    Compact(state);
    std::vector<uint8_t> &input = state.input;
    size_t at = state.head;
    while (at + 3 <= input.size() && !IsStartCode(input, at))
        ++at;
    if (at + 3 > input.size()) {
        // Keep what may be the start of a start code.
        state.head = input.size() >= 2 ? std::max(state.head, input.size() - 2) : state.head;
        state.scanFrom = state.head;
        return UnitResult::NeedData;
    }
    if (at != state.head) {
        state.head = at;
        state.scanFrom = at;
    }
    if (at + 4 > input.size())
        return UnitResult::NeedData;
    begin = at;
    if (input[at + 3] == kMpegSequenceEnd) {
        end = at + 4;
        return UnitResult::Complete;
    }
    size_t scan = std::max(state.scanFrom, at + 4);
    while (scan + 3 <= input.size()) {
        if (IsStartCode(input, scan)) {
            end = scan;
            return UnitResult::Complete;
        }
        ++scan;
    }
    state.scanFrom = scan;
    if (input.size() - at > kMaxUnit) {
        // Garbage that never reaches a start code: drop it but the tail.
        state.head = input.size() - 2;
        state.scanFrom = state.head;
    }
    return UnitResult::NeedData;
}


// Ends the picture being decoded, if any; its store or the reference it
// lets go becomes the one to show.
void FinishPicture(MpegDecoderState &state)
{
    if (state.pictures.InPicture()) {
        int32_t show = state.pictures.EndPicture(false);
        if (show >= 0)
            state.show[state.showCount++] = show;
    }
    state.pictureActive = false;
}

void HandleSlice(sceMpeg *mp, MpegDecoderState &state, CMpegBitReader &bits, uint8_t code)
{
    if (!state.pictureActive || state.pictureSkipped)
        return;
    const char *reason = "broken picture";
    if (!state.pictures.InPicture() &&
        !state.pictures.BeginPicture(state.sequence, state.picture, state.picturePts, state.pictureDts, &reason)) {
        // A B picture at an open group's start has no forward reference:
        // passed over without a report, as its group was meant to be cut.
        if (state.picture.type != kMpegBPicture)
            ReportError(mp, state, reason);
        state.pictureSkipped = true;
        return;
    }
    state.sequenceRefusalReported = false;
    bool unsupported = false;
    if (!state.pictures.DecodeSlice(bits, code, unsupported, &reason)) {
        if (unsupported) {
            ReportError(mp, state, reason);
            state.pictures.EndPicture(true);
            state.pictureSkipped = true;
            return;
        }
        if (!state.pictureBroken)
            ReportError(mp, state, reason);
        state.pictureBroken = true;
    }
    if (state.pictures.PictureComplete())
        FinishPicture(state);
}

void HandleUnit(sceMpeg *mp, MpegDecoderState &state, const uint8_t *data, int64_t size)
{
    uint8_t code = data[3];
    CMpegBitReader bits(data + 4, size - 4);
    const char *reason = "broken stream";
    if (code >= kMpegSliceFirst && code <= kMpegSliceLast) {
        HandleSlice(mp, state, bits, code);
        return;
    }
    if (code == kMpegExtensionStart) {
        if (state.context == HeaderContext::None)
            return;
        bool inSequence = state.context == HeaderContext::Sequence;
        if (inSequence ? !state.sequenceOk : state.pictureSkipped)
            return;
        MpegHeaderResult result = MpegReadExtension(bits, state.sequence, state.picture, &reason);
        if (result == MpegHeaderResult::Ok) {
            mp->width = state.sequence.width;
            mp->height = state.sequence.height;
            return;
        }
        if (inSequence) {
            if (!state.sequenceRefusalReported)
                ReportError(mp, state, reason);
            state.sequenceRefusalReported = true;
            state.sequenceOk = false;
        } else {
            ReportError(mp, state, reason);
            state.pictureSkipped = true;
        }
        return;
    }
    if (code == 0xB2)  // user data
        return;
    // Any other start code ends the picture before it.
    FinishPicture(state);
    state.context = HeaderContext::None;
    switch (code) {
    case kMpegSequenceHeader: {
        state.ended = false;
        MpegHeaderResult result = MpegReadSequenceHeader(bits, state.sequence, &reason);
        state.sequenceOk = result == MpegHeaderResult::Ok;
        state.context = HeaderContext::Sequence;
        if (state.sequenceOk) {
            mp->width = state.sequence.width;
            mp->height = state.sequence.height;
        } else if (!state.sequenceRefusalReported) {
            // A refused sequence's repeated headers say it once, until a
            // picture decodes again.
            ReportError(mp, state, reason);
            state.sequenceRefusalReported = true;
        }
        return;
    }
    case kMpegPictureStart: {
        if (!state.sequenceOk)
            return;
        state.pictureActive = true;
        state.pictureBroken = false;
        state.context = HeaderContext::Picture;
        MpegHeaderResult result = MpegReadPictureHeader(bits, state.picture, &reason);
        state.pictureSkipped = result != MpegHeaderResult::Ok;
        if (state.pictureSkipped) {
            ReportError(mp, state, reason);
            return;
        }
        sceMpegCbData data{sceMpegCbTimeStamp, nullptr, -1, -1};
        Call(mp, state, sceMpegCbTimeStamp, data);
        state.picturePts = data.pts;
        state.pictureDts = data.dts;
        return;
    }
    case kMpegSequenceEnd: {
        int32_t last = state.pictures.Flush();
        if (last >= 0)
            state.show[state.showCount++] = last;
        state.ended = true;
        return;
    }
    default:
        return;  // group of pictures and anything else: nothing to show changes
    }
}

// Takes the next quadword of the stream (fewer bytes when the image unit
// holds fewer) from the image unit, which channel 4 fills from its chain.
// False when it holds no whole byte: the chain ran dry or is stopped.
bool PullFromImageUnit(MpegDecoderState &state)
{
    int32_t bytes = std::min(IpuAvailableBits() / 8, 16);
    if (bytes == 0)
        return false;
    for (; bytes >= 4; bytes -= 4) {
        const uint32_t word = IpuShowBits(32);
        IpuFlushBits(32);
        state.input.insert(state.input.end(), {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
    }
    for (; bytes > 0; --bytes) {
        state.input.push_back(uint8_t(IpuShowBits(8)));
        IpuFlushBits(8);
    }
    return true;
}

}  // namespace

int32_t sceMpegInit()
{
    gMpegInitialised = true;
    return 0;
}

int32_t sceMpegCreate(sceMpeg *mp, uint8_t *workArea, int32_t workAreaSize)
{
    if (!gMpegInitialised || mp == nullptr || workArea == nullptr || workAreaSize < kMpegWorkAreaSize)
        return -1;
    *mp = sceMpeg{};
    mp->sys = new MpegDecoderState(workArea);
    return 0;
}

int32_t sceMpegDelete(sceMpeg *mp)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr)
        return -1;
    delete state;
    mp->sys = nullptr;
    return 0;
}

int32_t sceMpegReset(sceMpeg *mp)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr)
        return -1;
    state->pictures.Reset();
    state->input.clear();
    state->head = 0;
    state->scanFrom = 0;
    state->sequenceOk = false;
    state->sequenceRefusalReported = false;
    state->context = HeaderContext::None;
    state->pictureActive = false;
    state->showCount = 0;
    state->shown = -1;
    state->ended = false;
    state->dmaStopped = false;
    mp->frameCount = 0;
    mp->pts = -1;
    mp->dts = -1;
    return 0;
}

int32_t sceMpegAddCallback(sceMpeg *mp, sceMpegCbType type, sceMpegCallback callback, void *userData)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr || type < sceMpegCbError || type > sceMpegCbTimeStamp)
        return -1;
    state->callback[type] = callback;
    state->userData[type] = userData;
    return 0;
}

int32_t sceMpegGetPicture(sceMpeg *mp, uint32_t *frame, int32_t macroblocks)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr || frame == nullptr)
        return -1;
    if (state->dmaStopped) {
        state->dmaStopped = false;
        sceMpegCbData data{sceMpegCbRestartDMA, nullptr, -1, -1};
        Call(mp, *state, sceMpegCbRestartDMA, data);
    }
    state->shown = -1;
    while (state->showCount == 0) {
        if (state->ended)
            return 1;
        size_t begin = 0;
        size_t end = 0;
        if (NextUnit(*state, begin, end) == UnitResult::NeedData) {
            if (PullFromImageUnit(*state))
                continue;
            sceMpegCbData data{sceMpegCbNodata, nullptr, -1, -1};
            if (Call(mp, *state, sceMpegCbNodata, data) == 0)
                return -1;
            continue;
        }
        // The unit is handled from a copy's position: a callback it calls
        // may feed bytes and move the input.
        std::vector<uint8_t> unit(state->input.begin() + static_cast<std::ptrdiff_t>(begin),
                                  state->input.begin() + static_cast<std::ptrdiff_t>(end));
        state->head = end;
        state->scanFrom = end;
        IpuSetBusy(true);
        HandleUnit(mp, *state, unit.data(), static_cast<int64_t>(unit.size()));
        IpuSetBusy(false);
    }
    int32_t store = state->show[0];
    state->show[0] = state->show[1];
    state->showCount -= 1;
    MpegPicturePlanes planes = state->pictures.Planes(store);
    int32_t needed = ((planes.width + 15) / 16) * ((planes.height + 15) / 16);
    if (macroblocks < needed || !MpegConvertPicture(planes, frame)) {
        ReportError(mp, *state, "picture larger than the frame given");
        return -1;
    }
    state->shown = store;
    mp->frameCount += 1;
    mp->pts = state->pictures.Pts(store);
    mp->dts = state->pictures.Dts(store);
    state->dmaStopped = true;
    sceMpegCbData data{sceMpegCbStopDMA, nullptr, -1, -1};
    Call(mp, *state, sceMpegCbStopDMA, data);
    return 0;
}

int32_t sceMpegIsEnd(const sceMpeg *mp)
{
    const MpegDecoderState *state = State(mp);
    return state != nullptr && state->ended && state->showCount == 0 ? 1 : 0;
}

int32_t sceMpegIsRefBuffEmpty(const sceMpeg *mp)
{
    const MpegDecoderState *state = State(mp);
    return state == nullptr || (state->showCount == 0 && !state->pictures.HasPending()) ? 1 : 0;
}

int32_t sceMpegAddStrCallback(sceMpeg *mp, MpegStreamKind kind, int32_t channel, MpegStreamCallback callback,
                              void *userData)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr)
        return -1;
    return MpegAddStreamCallback(state->streams, kind, channel, callback, userData);
}

int32_t sceMpegDemuxPssRing(sceMpeg *mp, const uint8_t *data, int32_t count, const uint8_t *ringBase,
                            int32_t ringSize)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr)
        return -1;
    return MpegDemuxPssRing(state->streams, data, count, ringBase, ringSize);
}

int32_t MpegFeedDecoder(sceMpeg *mp, const uint8_t *data, int32_t count)
{
    MpegDecoderState *state = State(mp);
    if (state == nullptr || count < 0 || (data == nullptr && count > 0))
        return -1;
    state->input.insert(state->input.end(), data, data + count);
    return 0;
}

MpegPicturePlanes MpegLastPicture(const sceMpeg *mp)
{
    const MpegDecoderState *state = State(mp);
    if (state == nullptr || state->shown < 0)
        return {0, 0, nullptr, 0, nullptr, nullptr, 0};
    return state->pictures.Planes(state->shown);
}
