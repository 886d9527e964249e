#include "media/video/PS2MpegPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "core/Log.h"
#include "core/StorageMedium.h"
#include "gl/GL.h"
#include "media/video/AudioDecoder.h"
#include "media/video/PS2VideoManager.h"
#include "media/video/ViBuf.h"
#include "media/video/VoBuf.h"
#include "platform/cdvd/CdStream.h"
#include "platform/host/FrameClock.h"
#include "platform/host/HostFileIo.h"
#include "platform/host/ShownText.h"
#include "platform/kernel/EeKernel.h"
#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/DmaController.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"

namespace {

constexpr std::align_val_t kBufferAlignment{64};
constexpr int32_t kBufferSizes[] = {
    kVoBufFrames * kVoBufFrameBytes,                          // output frames
    kVoBufFrames * kVoBufDescriptorBytes,                     // their display descriptors
    kVideoInputBlocks * kViBufBlockBytes,                     // the video input data
    16 * (kVideoInputBlocks + 1),                             // its DMA tags
    kVideoWorkAreaSize,                                       // the MPEG decoder's work area
    kAudioRingBytes,                                          // the audio ring
    kVideoTimestamps * int32_t(sizeof(SViBufTimestamp)),      // timestamps
    16384,                                                    // the decoder thread's stack
};
constexpr uint32_t kDiscIopBytes = CPssReader::kDiscSectors * kCdSectorSize + 16;
// A stream shorter than this holds no packet.
constexpr int32_t kLeastPacket = 5;
// The decoder's turns without input and without a picture after which the
// end of a movie is not waited for any longer.
constexpr int32_t kEndTurns = 1000;

CPS2MpegPlayer* spPlayer = nullptr;
void (*spPassHook)(int32_t) = nullptr;
uint32_t sStallLimitMs = CPS2MpegPlayer::kStallMs;

}  // namespace

// Watches a loop for progress in real time: Stalled once the mark has not
// changed for the limit.
class CStallWatch {
public:
    explicit CStallWatch(uint64_t mark) : mMark(mark), mSince(Clock::now()) {}
    bool Stalled(uint64_t mark)
    {
        const auto now = Clock::now();
        if (mark != mMark) {
            mMark = mark;
            mSince = now;
            return false;
        }
        return now - mSince >= std::chrono::milliseconds(sStallLimitMs);
    }

private:
    using Clock = std::chrono::steady_clock;
    uint64_t mMark;
    Clock::time_point mSince;
};

// ---------------------------------------------------------------------------
// The read ring
// ---------------------------------------------------------------------------

void CPssRingBuffer::Create()
{
    Free();
    mpData = static_cast<uint8_t*>(::operator new(size_t(mSize), kBufferAlignment));
    mWrite = mCount = 0;
}

void CPssRingBuffer::Free()
{
    ::operator delete(mpData, kBufferAlignment);
    mpData = nullptr;
    mWrite = mCount = 0;
}

uint8_t* CPssRingBuffer::FreeSpace(int32_t* bytes)
{
    *bytes = mSize - mCount;
    return mpData + mWrite;
}

void CPssRingBuffer::CommitWrite(int32_t bytes)
{
    bytes = std::clamp(bytes, 0, mSize - mCount);
    mWrite = (mWrite + bytes) % mSize;
    mCount += bytes;
}

uint8_t* CPssRingBuffer::Readable(int32_t* bytes)
{
    *bytes = mCount;
    return mpData + (mSize + mWrite - mCount) % mSize;
}

void CPssRingBuffer::CommitRead(int32_t bytes) { mCount -= std::clamp(bytes, 0, mCount); }

// ---------------------------------------------------------------------------
// The stream's source
// ---------------------------------------------------------------------------

int32_t CPssReader::OpenHost(const char* path)
{
    const char* colon = std::strchr(path, ':');
    const std::string name = "host0:" + std::string(colon ? colon + 1 : path);
    mFd = sceOpen(name.c_str(), SCE_RDONLY);
    if (mFd < 0) {
        Log(kLogError, "Cannot open '%s'(sceOpen)\n", host::CShownText(name).c_str());
        return 0;
    }
    const int end = sceLseek(mFd, 0, SCE_SEEK_END);
    if (end < 0) {
        Log(kLogError, "sceLseek() fails (%s): %d\n", name.c_str(), end);
        Close();
        return 0;
    }
    if (sceLseek(mFd, 0, SCE_SEEK_SET) < 0) {
        Log(kLogError, "sceLseek() fails (%s)\n", name.c_str());
        Close();
        return 0;
    }
    mSize = end;
    return 1;
}

int32_t CPssReader::OpenDisc(uint32_t sector, uint32_t size)
{
    mIopBuffer = sceSifAllocIopHeap(kDiscIopBytes);
    if (!mIopBuffer) {
        LogString("Could not alloc IOP buf for cd stream.", kLogError);
        return 0;
    }
    if (!sceCdStInit(kDiscSectors, kDiscBanks, (mIopBuffer + 15) & ~15u)) {
        LogString("sceCdStInit failed", kLogError);
        return 0;
    }
    mSize = int32_t(size);
    while (sceCdDiskReady(0) != kCdReady) {
    }
    sceCdRMode mode;
    mode.trycount = 0;
    mode.spindlctrl = 0;
    mode.datapattern = 0;
    if (!sceCdStStart(sector, &mode)) {
        LogString("sceCdStStart failed", kLogError);
        return 0;
    }
    return 1;
}

int32_t CPssReader::Read(uint8_t* buffer, int32_t bytes)
{
    if (mFd >= 0) return std::max(0, sceRead(mFd, buffer, bytes));
    if (!mIopBuffer) return 0;
    // Whole sectors: the last read of a stream takes its last sector whole.
    const uint32_t sectors = (uint32_t(bytes) + kCdSectorSize - 1) / kCdSectorSize;
    uint32_t got = 0;
    while (got < sectors) {
        uint32_t error = kCdErrorNone;
        const int n = sceCdStRead(sectors - got, reinterpret_cast<uint32_t*>(buffer + size_t(got) * kCdSectorSize),
                                  STMNBLK, &error);
        if (error != kCdErrorNone) Log(kLogError, "sceCdStRead: %d\n", int(error));
        // A read that delivers nothing ends this one: the play loop stops
        // reading rather than asking for ever.
        if (n <= 0) break;
        got += uint32_t(n);
    }
    return int32_t(got * kCdSectorSize);
}

void CPssReader::Close()
{
    if (mIopBuffer) {
        while (!sceCdStStop()) LogString("sceCdStStop failed!\n", kLogError);
        sceSifFreeIopHeap(mIopBuffer);
        mIopBuffer = 0;
    }
    if (mFd >= 0) {
        sceClose(mFd);
        mFd = -1;
    }
    mSize = 0;
}

// ---------------------------------------------------------------------------
// The player
// ---------------------------------------------------------------------------

CPS2MpegPlayer::CPS2MpegPlayer() = default;

CPS2MpegPlayer::~CPS2MpegPlayer()
{
    if (mbInitialised) TerminateAll();
    if (spPlayer == this) spPlayer = nullptr;
}

CPS2MpegPlayer* CPS2MpegPlayer::GetInstance()
{
    if (!spPlayer) {
        spPlayer = new (std::nothrow) CPS2MpegPlayer;
        ZOV_ASSERT(spPlayer, "PS2MpegPlayer");
    }
    return spPlayer;
}

CPS2MpegPlayer* CPS2MpegPlayer::Live() { return spPlayer; }

void CPS2MpegPlayer::SetPassHook(void (*hook)(int32_t)) { spPassHook = hook; }

void CPS2MpegPlayer::SetStallLimitMs(uint32_t ms) { sStallLimitMs = ms != 0 ? ms : kStallMs; }

void CPS2MpegPlayer::SetDisplayTransfer(bool on)
{
    // The decoder sets it as each picture goes to the display.
    if (on) mPicturesShown = mPicturesShown + 1;
    mbDisplayTransfer = on;
}

void CPS2MpegPlayer::ClearScreen()
{
    glClear(GL_COLOR_BUFFER_BIT);
    zglSwapBuffers();
}

int32_t CPS2MpegPlayer::OpenFile(const char* path) { return Open(path, 0, 0, path); }

int32_t CPS2MpegPlayer::OpenSector(uint32_t sector, uint32_t size, const char* name)
{
    return Open(nullptr, sector, size, name);
}

int32_t CPS2MpegPlayer::Open(const char* path, uint32_t sector, uint32_t size, const char* name)
{
    if (mbInitialised) {
        TerminateAll();
        ClearScreen();
        mbInitialised = mbPlaying = false;
        mbHasAudio = false;
    }
    if (InitializeAll(path, sector, size) != 0) {
        LogString("Could not InitializeAll", kLogError);
        TerminateAll();
        return 1;
    }
    mbInitialised = true;
    mStreamSize = mStreamSizeCopy = mReader.Size();
    mName = name ? name : "sector " + std::to_string(sector);
    return 0;
}

int32_t CPS2MpegPlayer::InitializeAll(const char* path, uint32_t sector, uint32_t size)
{
    // 1, 2: the DMA controller on, the graphics channel's completion
    // acknowledged; the ring and the MPEG library.
    WriteHardwareRegister(D_CTRL, ReadHardwareRegister(D_CTRL) | 0x3);
    WriteHardwareRegister(D_STAT, 4);
    mbAudioStarted = false;
    mRing.Create();
    sceMpegInit();
    // The parts, each a single instance the library callbacks reach.
    mpVideo = GetVideoDecoder();
    mpAudio = GetAudioDecoder();
    mpOut = GetVoBuf();

    // 3: the work buffers, the video input's in the DMA arena.
    for (int32_t i = 0; i < kBufferCount; ++i) {
        bool ok;
        if (i == kInputData || i == kInputTags) {
            uint32_t& offset = i == kInputData ? mInputData : mInputTags;
            offset = DmaArenaAlloc(uint32_t(kBufferSizes[i]));
            mpBuffers[i] = offset ? DmaArenaPointer(offset, uint32_t(kBufferSizes[i])) : nullptr;
            ok = mpBuffers[i] != nullptr;
        } else {
            // The player's fixed needs: memory the system will not give stops
            // the program with its one line, not the intro with several.
            mpBuffers[i] = static_cast<uint8_t*>(::operator new(size_t(kBufferSizes[i]), kBufferAlignment));
            ok = true;
        }
        if (!ok) return -1;
    }

    // 4: the video decoder over its buffers.
    auto* timestamps = reinterpret_cast<SViBufTimestamp*>(mpBuffers[kTimestamps]);
    if (mpVideo->Create(mpBuffers[kWorkArea], kVideoWorkAreaSize, mInputData, mInputTags, kVideoInputBlocks,
                        timestamps, kVideoTimestamps) != 0)
        return -1;
    mpVideo->SetMovieFlags(this);
    mpViBuf->Reset();
    mpOut->Reset();

    // 5: the audio decoder.
    if (!mpAudio->audioDecCreate(mpBuffers[kAudioBuffer], kAudioRingBytes, kAudioIopBytes)) {
        Log(kLogError, "cannot create video audio buffers: %d", int(sector));
        return -1;
    }
    mpAudio->SetVolume(mfVolume);

    // 6, 7: the stream callbacks; the output buffer.
    sceMpegAddStrCallback(mpVideo->Mpeg(), MpegStreamKind::Video, 0, VideoCallback, this);
    sceMpegAddStrCallback(mpVideo->Mpeg(), MpegStreamKind::Pcm, 0, AudioCallback, this);
    mpOut->Setup(mpBuffers[kFrames], mpBuffers[kFrameTags], kVoBufFrames);

    // 8: the decoder thread at the main thread's priority.
    mMainThread = ee::GetThreadId();
    ee::ee_thread_status_t status;
    const int32_t priority = ee::ReferThreadStatus(mMainThread, &status) >= 0 ? status.currentPriority
                                                                              : ee::kMainThreadPriority;
    ee::ee_thread_t thread;
    thread.func = VideoDecoderThreadMain;
    thread.stack = mpBuffers[kStack];
    thread.stackSize = kBufferSizes[kStack];
    thread.initialPriority = priority;
    mDecoderThread = ee::CreateThread(&thread);
    if (mDecoderThread < 0 || ee::StartThread(mDecoderThread, mpVideo) < 0) return -1;

    // 9: the stream.
    switch (GetStorageMedium()) {
    case kMediumCD:
    case kMediumDVD:
        if (!mReader.OpenDisc(sector, size)) {
            Log(kLogError, "cannot open video stream at sector: %d", int(sector));
            return -1;
        }
        break;
    case kMediumHost:
        if (!path || !mReader.OpenHost(path)) {
            if (path) Log(kLogError, "Can't Open file %s", path);
            return -1;
        }
        break;
    default:
        return -1;
    }

    // 10: the display's completion handler.
    mDmaHandler = ee::AddDmacHandler(ee::kDmacGif, OnDisplayDone, -1);
    if (mDmaHandler < 0) mDmaHandler = 0;
    return 0;
}

void CPS2MpegPlayer::TerminateAll()
{
    if (mDecoderThread >= 0) {
        ee::TerminateThread(mDecoderThread);
        ee::DeleteThread(mDecoderThread);
        mDecoderThread = -1;
    }
    if (mDmaHandler) {
        ee::RemoveDmacHandler(ee::kDmacGif, mDmaHandler);
        mDmaHandler = 0;
    }
    mRing.Free();
    // The parts go with the movie: the video decoder stops its input and
    // deletes the MPEG decoder, the audio decoder releases its memory.
    delete mpVideo;
    delete mpAudio;
    delete mpOut;
    mpVideo = nullptr;
    mpAudio = nullptr;
    mpOut = nullptr;
    mReader.Close();
    for (int32_t i = 0; i < kBufferCount; ++i) {
        if (i == kInputData || i == kInputTags) continue;
        ::operator delete(mpBuffers[i], kBufferAlignment);
        mpBuffers[i] = nullptr;
    }
    if (mInputData) DmaArenaFree(mInputData);
    if (mInputTags) DmaArenaFree(mInputTags);
    mInputData = mInputTags = 0;
    mpBuffers[kInputData] = mpBuffers[kInputTags] = nullptr;
}

int32_t CPS2MpegPlayer::Play()
{
    if (!mbInitialised) {
        LogString("cannot play pss stream without initialization", kLogError);
        return 1;
    }
    mbPlaying = true;
    ClearScreen();
    return 0;
}

int32_t CPS2MpegPlayer::Stop()
{
    if (mbInitialised) {
        TerminateAll();
        ClearScreen();
    }
    mbPlaying = mbInitialised = false;
    mbHasAudio = false;
    mStreamSize = mStreamSizeCopy = 0;
    return 0;
}

int32_t CPS2MpegPlayer::SetVolume(float volume)
{
    if (!(volume >= 0.0f && volume <= 1.0f)) return 1;
    mfVolume = volume;
    return mpAudio ? mpAudio->SetVolume(volume) : 0;
}

int32_t CPS2MpegPlayer::OnDisplayDone(int32_t)
{
    if (spPlayer) spPlayer->mbDisplayTransfer = false;
    ee::EI();
    return 0;
}

int32_t CPS2MpegPlayer::VideoCallback(const MpegStreamPacket& packet, void* player)
{
    const int32_t taken = CVideoDecoder::VideoStreamCallback(packet, mpVideoDecoder);
    if (!taken) static_cast<CPS2MpegPlayer*>(player)->mRefused |= kVideoRefused;
    return taken;
}

int32_t CPS2MpegPlayer::AudioCallback(const MpegStreamPacket& packet, void* player)
{
    auto* self = static_cast<CPS2MpegPlayer*>(player);
    const int32_t taken = mpAudioDecoder->TakePacket(packet);
    self->mbHasAudio = true;
    if (!taken) self->mRefused |= kAudioRefused;
    return taken;
}

uint32_t CPS2MpegPlayer::ReadNewButtons()
{
    const int32_t state = scePadGetState(0, 0);
    if (state != kPadStateStable && state != kPadStateFindController) return 0;
    uint8_t data[kPadDataSize] = {};
    const uint32_t buttons = scePadRead(0, 0, data) > 0 ? 0xFFFFu - (uint32_t(data[2]) * 256 + data[3]) : 0;
    const uint32_t pressed = buttons & (mPreviousButtons ^ buttons);
    mPreviousButtons = buttons;
    return pressed;
}

void CPS2MpegPlayer::StartAudioAndDisplay()
{
    mbAudioStarted = true;
    if (mbHasAudio) mpAudio->StartOutput();
}

bool CPS2MpegPlayer::IsStalled(CStallWatch& watch, uint64_t mark)
{
    if (!watch.Stalled(mark)) return false;
    Log(kLogError, "PS2MpegPlayer: no picture and no sound for %u ms; movie %s ended", unsigned(sStallLimitMs),
        mName.c_str());
    mpVideo->RequestAbort();
    return true;
}

uint64_t CPS2MpegPlayer::ProgressMark() const
{
    return uint64_t(mBytesTaken) + uint64_t(mpAudio->IopBytesSent()) + uint64_t(mpVideo->Mpeg()->frameCount) +
           uint64_t(mPicturesShown);
}

int32_t CPS2MpegPlayer::RunPlayLoop()
{
    int32_t remaining = mStreamSize;
    int32_t toRead = mStreamSize;
    mPreviousButtons = 0;
    mPasses = 0;
    mPicturesShown = 0;
    mBytesTaken = 0;
    if (!mbInitialised) {
        CPS2VideoManager::RequestEndOfLive();
        return 1;
    }
    const bool fixedStep = host::GetFrameStepMs() != 0;
    CStallWatch watch(ProgressMark());
    bool stalled = false;
    while (remaining >= kLeastPacket && mpVideo->GetState() != kVideoFinished) {
        const uint64_t passStart = ProgressMark();
        // a: the skip, from the fourth pass on.
        ++mPasses;
        if (spPassHook) spPassHook(mPasses);
        if (ReadNewButtons() != 0 && mPasses >= 4) mpVideo->RequestAbort();

        // b: the next 64 KB of the stream.
        int32_t room = 0;
        uint8_t* into = mRing.FreeSpace(&room);
        if (toRead > 0 && room >= kReadBytes) {
            const int32_t got = mReader.Read(into, std::min(kReadBytes, toRead));
            if (got > 0) {
                mRing.CommitWrite(got);
                toRead -= got;
                mBytesTaken += got;
            } else {
                // Nothing came (a file shorter than its size, a disc
                // error): what the ring holds is all there will be.
                toRead = 0;
                remaining = std::min(remaining, mRing.Count());
            }
        }

        // c, d: the decoder's turn, then the demultiplexer.
        ee::RotateThreadReadyQueue(0);
        int32_t held = 0;
        const uint8_t* data = mRing.Readable(&held);
        int32_t consumed = 0;
        mRefused = 0;
        if (held > 0) {
            consumed = sceMpegDemuxPssRing(mpVideo->Mpeg(), data, held, mRing.Data(), CPssRingBuffer::kSize);
            if (consumed > 0) {
                mRing.CommitRead(consumed);
                remaining -= consumed;
                mBytesTaken += consumed;
            }
        }
        // All read, and nothing taken although no stream refused: the rest
        // is no whole packet and never will be.
        if (toRead <= 0 && consumed <= 0 && mRefused == 0 && remaining >= kLeastPacket) {
            Log(kLogError, "PS2MpegPlayer: the movie ends inside a packet; %d bytes dropped", int(remaining));
            remaining = 0;
        }

        // e, f: the sound on to the I/O processor; the start once five
        // frames wait and the sound has filled the I/O processor's ring.
        // When the demultiplexer is stuck on a packet that only the start
        // can make room for (sound, or video with five frames waiting), it
        // starts then: waiting for the other condition would wait for ever.
        mpAudio->SendToIop();
        const bool stuck = consumed <= 0 && ((mRefused & kAudioRefused) != 0 ||
                                             ((mRefused & kVideoRefused) != 0 && mpOut->IsFull()));
        if (!mbAudioStarted && ((mpOut->IsFull() && (!mbHasAudio || mpAudio->IsIopBufferFull())) || stuck))
            StartAudioAndDisplay();

        // A pass that moved nothing waits for time to pass (the sound to
        // play): under a fixed step only a frame passing moves it, so one
        // refresh passes with the picture standing; paced, real time moves
        // it anyway. A movie that stays without progress is ended.
        const uint64_t passEnd = ProgressMark();
        if (passEnd == passStart && fixedStep) host::NotifyFrameShown();
        if ((stalled = IsStalled(watch, passEnd))) break;
    }
    // The whole stream is in and the start never came (little or no sound,
    // or fewer than five frames): start now, or the decoder waits for ever.
    if (!mbAudioStarted && !stalled) StartAudioAndDisplay();

    // 2: the end code, then the decoder's last pictures (none for a movie
    // that stalled: its decoder may never ask again).
    while (!stalled && mpVideo->GetState() != kVideoFinished && mpVideo->PutEndCode() == 0) {
        ee::RotateThreadReadyQueue(0);
        stalled = IsStalled(watch, ProgressMark());
    }
    // A decoder that has taken every byte and still finds no end (the end
    // code swallowed by a broken picture) would be waited for for ever: once
    // its input has stayed empty with no picture coming out for many turns,
    // the movie is over.
    int32_t idleTurns = 0;
    int32_t pictures = mpVideo->Mpeg()->frameCount;
    while (!stalled && mpVideo->GetState() != kVideoFinished && !mpVideo->IsDone()) {
        ee::RotateThreadReadyQueue(0);
        if (mpViBuf->DataCount() != 0 || mpVideo->Mpeg()->frameCount != pictures) {
            idleTurns = 0;
            pictures = mpVideo->Mpeg()->frameCount;
        } else if (++idleTurns == kEndTurns) {
            LogString("PS2MpegPlayer: the decoder found no end after the movie's last data", kLogError);
            break;
        }
    }

    // 3: the sound off, everything released, the manager told.
    if (mbHasAudio) mpAudio->StopOutput();
    Stop();
    CPS2VideoManager::RequestEndOfLive();
    return 1;
}
