#pragma once
// The MPEG library stand-in: a video decoder record over a work area with
// its callbacks, get-picture into the 640 x 448 frame of 32-bit pixels
// (MpegColour.h), the end queries, and the program-stream demultiplexer
// (MpegDemux.h) with the decoder's stream callbacks.
//
// What it decodes: MPEG-1 video and MPEG-2 Main Profile at Main Level, 4:2:0
// frame pictures (progressive or interlaced) of I, P and B types, frame and
// field DCT, frame and field prediction, half-sample motion compensation,
// default and loaded quantiser matrices, both intra VLC tables, the
// alternate scan, pictures up to 640 x 448. What it refuses through the
// error callback, going on with the next picture it can decode: field
// pictures, dual-prime prediction, the scalable extensions, chroma formats
// other than 4:2:0, and sequences larger than 640 x 448 (until the next
// sequence header). A picture that breaks part-way is reported there too
// and still shown.
//
// Input: the decoder reads the video elementary stream from bytes handed to
// MpegFeedDecoder first, then from the image unit (Ipu.h), a quadword at a
// time, as channel 4 fills its input FIFO from the DMA chain
// (DmaController.h). When neither holds more and it needs more, it calls
// the no-data callback, which may feed more (as little as one quadword, or
// by adding to the chain and starting the channel) and answers non-zero to
// be asked again, or 0 to make sceMpegGetPicture answer -1 with nothing
// lost: a later call goes on where this one stopped. The image unit shows
// BUSY while the decoder works on what it took; callbacks see it idle
// unless they are the timestamp or error callbacks.
#include <cstdint>

#include "platform/mpeg/MpegColour.h"
#include "platform/mpeg/MpegDemux.h"
#include "platform/mpeg/MpegPictureDecoder.h"

// The work area a decoder needs: its three frame stores.
constexpr int32_t kMpegWorkAreaSize = kMpegFrameStores * kMpegFrameStoreBytes;

struct sceMpeg {
    int32_t width = 0;       // of the sequence being decoded
    int32_t height = 0;
    int32_t frameCount = 0;  // pictures handed out since create or reset
    int64_t pts = -1;        // of the last picture handed out, -1 when none
    int64_t dts = -1;
    void *sys = nullptr;     // the decoder's own state
};

enum sceMpegCbType : int32_t {
    sceMpegCbError = 1,
    sceMpegCbNodata = 2,
    sceMpegCbStopDMA = 3,
    sceMpegCbRestartDMA = 4,
    sceMpegCbTimeStamp = 5,
};

// What a callback is given: the error's message; for the timestamp
// callback, pts and dts to fill in (both -1 on entry).
struct sceMpegCbData {
    sceMpegCbType type;
    const char *errMessage;
    int64_t pts;
    int64_t dts;
};

using sceMpegCallback = int32_t (*)(sceMpeg *mp, sceMpegCbData *data, void *userData);

// Initialises the library; answers 0.
int32_t sceMpegInit();
// Creates a decoder over workArea (at least kMpegWorkAreaSize bytes, kept by
// the caller until sceMpegDelete). Answers 0, or -1 before sceMpegInit, for
// a null record or work area, or a work area too small.
int32_t sceMpegCreate(sceMpeg *mp, uint8_t *workArea, int32_t workAreaSize);
int32_t sceMpegDelete(sceMpeg *mp);
// Drops the input, the reference pictures and the end of sequence.
int32_t sceMpegReset(sceMpeg *mp);
// Sets (a null callback clears) the callback of a type; -1 for an unknown type.
int32_t sceMpegAddCallback(sceMpeg *mp, sceMpegCbType type, sceMpegCallback callback, void *userData);

// Decodes until the next picture in display order is ready and converts it
// into frame (kMpegFrameWidth x kMpegFrameHeight pixels), whose room is
// given in macroblocks (at least the picture's). Calls restart DMA first
// when stop DMA ended the previous call, and stop DMA before it returns a
// picture. Answers 0 with a picture; 1 once the sequence ended with no
// picture left (the frame untouched; so until sceMpegReset); -1 when the
// input ran out (see above) or the arguments are bad.
int32_t sceMpegGetPicture(sceMpeg *mp, uint32_t *frame, int32_t macroblocks);
// Non-zero once the sequence end was read and every picture handed out.
int32_t sceMpegIsEnd(const sceMpeg *mp);
// Non-zero when no decoded picture waits to be handed out.
int32_t sceMpegIsRefBuffEmpty(const sceMpeg *mp);

// The demultiplexer with this decoder's stream callbacks.
int32_t sceMpegAddStrCallback(sceMpeg *mp, MpegStreamKind kind, int32_t channel, MpegStreamCallback callback,
                              void *userData);
int32_t sceMpegDemuxPssRing(sceMpeg *mp, const uint8_t *data, int32_t count, const uint8_t *ringBase,
                            int32_t ringSize);

// The stand-in's input seam: appends count bytes of the video elementary
// stream. Answers 0, or -1 for a bad record or arguments.
int32_t MpegFeedDecoder(sceMpeg *mp, const uint8_t *data, int32_t count);
// The planes of the picture the last successful sceMpegGetPicture handed
// out (valid until the next call); width 0 when there is none.
MpegPicturePlanes MpegLastPicture(const sceMpeg *mp);
