#include "media/video/VideoDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "gl/GL.h"
#include "media/video/ViBuf.h"
#include "media/video/VoBuf.h"
#include "platform/kernel/EeKernel.h"

CVideoDecoder* mpVideoDecoder = nullptr;

namespace {

int32_t OnError(sceMpeg*, sceMpegCbData* data, void*)
{
    Log(kLogError, "%s\n", data->errMessage ? data->errMessage : "");
    return 1;
}

// The chain ran dry: the main thread gets a turn to demultiplex more, then
// what it wrote joins the chain.
int32_t OnNoData(sceMpeg*, sceMpegCbData*, void*)
{
    ee::RotateThreadReadyQueue(0);
    mpViBuf->AddDma();
    return 1;
}

int32_t OnStopDma(sceMpeg*, sceMpegCbData*, void*)
{
    mpViBuf->StopDma();
    return 1;
}

int32_t OnRestartDma(sceMpeg*, sceMpegCbData*, void*)
{
    mpViBuf->RestartDma();
    return 1;
}

int32_t OnTimestamp(sceMpeg*, sceMpegCbData* data, void*)
{
    mpViBuf->GetTimestamp(&data->pts, &data->dts);
    return 1;
}

// Copies the source parts into the destination parts, in order.
void CopyAcross(const uint8_t* const source[2], const int32_t sourceLength[2], uint8_t* const dest[2],
                const int32_t destLength[2])
{
    int32_t s = 0, sAt = 0, d = 0, dAt = 0;
    while (s < 2 && d < 2) {
        const int32_t n = std::min(sourceLength[s] - sAt, destLength[d] - dAt);
        if (n > 0) std::memcpy(dest[d] + dAt, source[s] + sAt, size_t(n));
        sAt += n;
        dAt += n;
        if (sAt == sourceLength[s]) s += 1, sAt = 0;
        if (dAt == destLength[d]) d += 1, dAt = 0;
    }
}

}  // namespace

CVideoDecoder::CVideoDecoder()
{
    if (mpVideoDecoder) throw 1u;
    mpVideoDecoder = this;
}

CVideoDecoder::~CVideoDecoder()
{
    Delete();
    mpVideoDecoder = nullptr;
}

CVideoDecoder* GetVideoDecoder()
{
    if (!mpVideoDecoder) {
        new (std::nothrow) CVideoDecoder;
        ZOV_ASSERT(mpVideoDecoder, "VideoDecoder");
    }
    return mpVideoDecoder;
}

int32_t CVideoDecoder::Create(uint8_t* workArea, int32_t workAreaSize, uint32_t data, uint32_t tags,
                              int32_t blocks, SViBufTimestamp* timestamps, int32_t capacity)
{
    sceMpegInit();
    if (sceMpegCreate(&mMpeg, workArea, workAreaSize) != 0) return -1;
    mbCreated = true;
    sceMpegAddCallback(&mMpeg, sceMpegCbError, OnError, this);
    sceMpegAddCallback(&mMpeg, sceMpegCbNodata, OnNoData, this);
    sceMpegAddCallback(&mMpeg, sceMpegCbStopDMA, OnStopDma, this);
    sceMpegAddCallback(&mMpeg, sceMpegCbRestartDMA, OnRestartDma, this);
    sceMpegAddCallback(&mMpeg, sceMpegCbTimeStamp, OnTimestamp, this);
    mState = kVideoDecoding;
    if (!mpViBuf) {
        new (std::nothrow) CViBuf(data, tags, blocks, timestamps, capacity);
        ZOV_ASSERT(mpViBuf, "Vibuf");
    }
    return 0;
}

void CVideoDecoder::Delete()
{
    if (mpViBuf) {
        mpViBuf->DeleteDma();
        delete mpViBuf;
    }
    if (mbCreated) sceMpegDelete(&mMpeg);
    mbCreated = false;
}

int32_t CVideoDecoder::SetState(int32_t state)
{
    const int32_t old = mState;
    mState = state;
    return old;
}

int32_t CVideoDecoder::PutEndCode()
{
    uint8_t* part[2];
    int32_t length[2];
    mpViBuf->FreeArea(&part[0], &length[0], &part[1], &length[1]);
    if (length[0] + length[1] < 4) return 0;
    static const uint8_t kEnd[4] = {0x00, 0x00, 0x01, 0xB7};
    const uint8_t* source[2] = {kEnd, nullptr};
    const int32_t sourceLength[2] = {4, 0};
    CopyAcross(source, sourceLength, part, length);
    mpViBuf->Commit(4);
    mpViBuf->Flush();
    if (mState == kVideoDecoding) mState = kVideoEndCodeQueued;
    return 1;
}

bool CVideoDecoder::IsDone() { return mpViBuf->DataCount() == 0 && sceMpegIsRefBuffEmpty(&mMpeg); }

int32_t CVideoDecoder::VideoStreamCallback(const MpegStreamPacket& packet, void*)
{
    const int32_t total = packet.length[0] + packet.length[1];
    uint8_t* part[2];
    int32_t length[2];
    mpViBuf->FreeArea(&part[0], &length[0], &part[1], &length[1]);
    if (total > length[0] + length[1]) return 0;
    CopyAcross(packet.data, packet.length, part, length);
    const SViBufTimestamp timestamp{packet.pts, packet.dts, mpViBuf->WritePosition(), total};
    if (!mpViBuf->PutTimestamp(timestamp)) Log(kLogError, "Video: pts buffer overflow\n");
    mpViBuf->Commit(total);
    return 1;
}

void CVideoDecoder::ShowFrame()
{
    CVoBuf* out = mpVoBuf;
    const uint32_t* frame = out->ReadyFrame();
    if (!frame) {
        Log(kLogError, "VoData NULL");
        return;
    }
    if (mpFlags && mpFlags->IsDisplayTransfer()) return;
    zglDrawImage(frame, 0, kVideoDrawY, 0, 1.0f);
    zglSwapBuffers();
    out->Release();
    if (mpFlags) mpFlags->SetDisplayTransfer(true);
}

void CVideoDecoder::DecodeLoop()
{
    CVoBuf* out = mpVoBuf;
    while (!sceMpegIsEnd(&mMpeg)) {
        if (mState == kVideoAbortRequested) break;
        uint32_t* frame;
        while ((frame = out->FreeFrame()) == nullptr) {
            if (mpFlags && mpFlags->IsAudioStarted()) ShowFrame();
            ee::RotateThreadReadyQueue(0);
        }
        if (sceMpegGetPicture(&mMpeg, frame, kVideoFrameMacroblocks) < 0)
            Log(kLogError, "sceMpegGetPicture() decode error");
        out->Commit();
        if (mpFlags && mpFlags->IsAudioStarted()) ShowFrame();
        ee::RotateThreadReadyQueue(0);
    }
    sceMpegReset(&mMpeg);
}

void VideoDecoderThreadMain(void* decoder)
{
    auto* self = static_cast<CVideoDecoder*>(decoder);
    mpViBuf->Reset();
    mpVoBuf->Reset();
    self->DecodeLoop();
    self->SetState(kVideoFinished);
}
