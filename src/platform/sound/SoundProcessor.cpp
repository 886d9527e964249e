#include "platform/sound/SoundProcessor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/host/ZeroedPages.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/iop/IopModules.h"
#include "platform/sound/Adpcm.h"
#include "platform/sound/LibSd.h"

namespace iop {
namespace {

// Counted apart from the processor's state: a reset does not turn sound
// time back.
std::atomic<uint64_t> g_soundSteps{0};

constexpr uint32_t kBlockUnit = 512;          // one block-transfer unit: 128 frames
constexpr uint32_t kBlockHalf = kBlockUnit / 2;
constexpr uint32_t kBlockFrames = kBlockHalf / 2;
constexpr uint32_t kPitchMax = 0x3FFF;
constexpr uint32_t kBlockPositions = kAdpcmBlockSamples << 12;
// The most block ends a voice passes in one step (it starts inside its
// block), and its window: those blocks, the one it ends in and the one
// decoded ahead of that.
constexpr uint32_t kMaxBlockEnds = (kBlockPositions - 1 + kSoundSamplesPerStep * kPitchMax) / kBlockPositions;
constexpr uint32_t kWindowSamples = (kMaxBlockEnds + 2) * kAdpcmBlockSamples;

struct Voice {
    uint16_t voll = 0, volr = 0, pitch = 0, adsr1 = 0, adsr2 = 0;
    uint32_t ssa = 0, lsax = 0, nax = 0;
    bool sounding = false;
    bool needBlock = false;   // the next sample enters the block at NAX
    uint8_t flags = 0;        // flags of the block being played
    uint32_t pos = 0;         // position in the block, 12 fraction bits
    AdpcmHistory history;
    // The block that follows (the loop jump's target after a loop end),
    // decoded ahead so that the pitch interpolates across the boundary. It
    // is taken on entry only when the voice really goes there and the
    // block's bytes are still those decoded.
    bool aheadValid = false;
    uint32_t aheadAddr = 0;
    uint8_t aheadBytes[kAdpcmBlockBytes] = {};
    AdpcmHistory aheadHistory;
    // The decoded blocks a step walks through, one after the other, so that
    // the step's samples interpolate in one pass. Between steps it starts
    // with the block being played (or, while the voice waits to enter a
    // block, the block decoded ahead), then the block decoded ahead. A
    // block's last sample leans towards the next slot's first: the block
    // that follows, or the last again where nothing follows.
    int16_t window[kWindowSamples] = {};
};

struct Core {
    Voice voices[kSoundVoicesPerCore];
    uint16_t mvoll = 0, mvolr = 0, evoll = 0, evolr = 0, bvoll = 0, bvolr = 0;
    uint32_t eea = 0, irqa = 0;
    uint32_t kon = 0, koff = 0, endx = 0;
    uint16_t effectEnable = 0, irqEnable = 0, spdif = 0;
    SdEffectAttr effect;
};

struct BlockTransfer {
    bool active = false;
    bool loop = false;
    uint32_t base = 0;     // arena address of the ring
    uint32_t size = 0;     // whole units
    uint32_t offset = 0;   // the unit being played
    uint32_t frame = 0;    // frame within the unit
    uint32_t address = 0;  // the current transfer address, kept after a stop
};

struct TransferSeam {
    int32_t polls = 0;
    bool fail = false;
};

struct Spu {
    std::mutex mu;                 // registers, memory, voices
    std::mutex stepMu;             // one stepping thread at a time
    // The audio module fills it whole at its start.
    CZeroedPages memory{kSoundMemorySize, CZeroedPages::EUse::Whole};
    // Something was written into memory since it was last all zero: a reset
    // that finds nothing written (the first boot) has nothing to clear.
    bool written = false;
    Core cores[kSoundCores];
    BlockTransfer block;
    TransferSeam nextSeam;
    int32_t pendingPolls[2] = {0, 0};
    SdSpu2IntrHandler handler = nullptr;
    void* handlerData = nullptr;
    uint32_t interrupts = 0;
    uint32_t voiceTransfers = 0;
    SoundSink sink;
    bool capture = false;
    uint64_t captured = 0;  // frames since the capture began
    std::vector<int16_t> mix;
    // A tap holds the frames from its base (its last take) on; the silent
    // ones are filled in only when the voice sounds again or is taken.
    std::vector<int16_t> taps[kSoundCores][kSoundVoicesPerCore];
    uint64_t tapBase[kSoundCores][kSoundVoicesPerCore] = {};
};

Spu& S()
{
    static Spu* spu = new Spu;  // lives to process exit, like the other stand-ins
    return *spu;
}

// Runs fn(state) between two samples.
template <typename F>
auto Locked(F&& fn)
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return fn(s);
}

int32_t CoreOf(uint32_t code) { return int32_t(code & 1); }
int32_t VoiceOf(uint32_t code) { return int32_t((code >> 1) & 0x1F); }

Voice* VoiceFor(Spu& s, uint32_t code)
{
    const int32_t voice = VoiceOf(code);
    return voice < kSoundVoicesPerCore ? &s.cores[CoreOf(code)].voices[voice] : nullptr;
}

void KeyOn(Core& core, int32_t v)
{
    Voice& voice = core.voices[v];
    voice.nax = voice.ssa;
    voice.history = AdpcmHistory{};
    voice.sounding = true;
    voice.needBlock = true;
    voice.aheadValid = false;
    voice.pos = 0;
    core.endx &= ~(1u << v);
}

void KeyOff(Core& core, int32_t v)
{
    core.voices[v].sounding = false;
    core.endx |= 1u << v;
}

// ----------------------------------------------------- register access

void SetParamLocked(Spu& s, uint32_t code, uint16_t value)
{
    Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_P_MVOLL: core.mvoll = value; return;
    case SD_P_MVOLR: core.mvolr = value; return;
    case SD_P_EVOLL: core.evoll = value; return;
    case SD_P_EVOLR: core.evolr = value; return;
    case SD_P_BVOLL: core.bvoll = value; return;
    case SD_P_BVOLR: core.bvolr = value; return;
    default: break;
    }
    Voice* voice = VoiceFor(s, code);
    if (!voice) return;
    switch (code & 0xFF00u) {
    case SD_VP_VOLL: voice->voll = value; break;
    case SD_VP_VOLR: voice->volr = value; break;
    case SD_VP_PITCH: voice->pitch = value; break;
    case SD_VP_ADSR1: voice->adsr1 = value; break;
    case SD_VP_ADSR2: voice->adsr2 = value; break;
    default: break;
    }
}

uint16_t GetParamLocked(Spu& s, uint32_t code)
{
    const Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_P_MVOLL: return core.mvoll;
    case SD_P_MVOLR: return core.mvolr;
    case SD_P_EVOLL: return core.evoll;
    case SD_P_EVOLR: return core.evolr;
    case SD_P_BVOLL: return core.bvoll;
    case SD_P_BVOLR: return core.bvolr;
    default: break;
    }
    const Voice* voice = VoiceFor(s, code);
    if (!voice) return 0;
    switch (code & 0xFF00u) {
    case SD_VP_VOLL: return voice->voll;
    case SD_VP_VOLR: return voice->volr;
    case SD_VP_PITCH: return voice->pitch;
    case SD_VP_ADSR1: return voice->adsr1;
    case SD_VP_ADSR2: return voice->adsr2;
    case SD_VP_ENVX: return voice->sounding ? 0x7FFF : 0;
    default: return 0;
    }
}

void SetAddrLocked(Spu& s, uint32_t code, uint32_t value)
{
    value %= kSoundMemorySize;
    Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_A_EEA: core.eea = value; return;
    case SD_A_IRQA: core.irqa = value; return;
    default: break;
    }
    Voice* voice = VoiceFor(s, code);
    if (!voice) return;
    switch (code & 0xFFC0u) {
    case SD_VA_SSA: voice->ssa = value; break;
    case SD_VA_LSAX: voice->lsax = value; break;
    case SD_VA_NAX:
        // A jump at once, from the block that holds the address.
        voice->nax = value;
        voice->needBlock = true;
        voice->aheadValid = false;
        voice->pos &= 0xFFF;
        break;
    default: break;
    }
}

uint32_t GetAddrLocked(Spu& s, uint32_t code)
{
    const Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_A_EEA: return core.eea;
    case SD_A_IRQA: return core.irqa;
    default: break;
    }
    const Voice* voice = VoiceFor(s, code);
    if (!voice) return 0;
    switch (code & 0xFFC0u) {
    case SD_VA_SSA: return voice->ssa;
    case SD_VA_LSAX: return voice->lsax;
    case SD_VA_NAX: return voice->nax & ~(kAdpcmBlockBytes - 1);
    default: return 0;
    }
}

void SetSwitchLocked(Spu& s, uint32_t code, uint32_t value)
{
    Core& core = s.cores[CoreOf(code)];
    value &= (1u << kSoundVoicesPerCore) - 1;
    switch (code & ~1u) {
    case SD_S_KON:
        core.kon = value;
        for (int32_t v = 0; v < kSoundVoicesPerCore; ++v)
            if (value & (1u << v)) KeyOn(core, v);
        break;
    case SD_S_KOFF:
        core.koff = value;
        for (int32_t v = 0; v < kSoundVoicesPerCore; ++v)
            if (value & (1u << v)) KeyOff(core, v);
        break;
    case SD_S_ENDX: core.endx = value; break;
    default: break;
    }
}

uint32_t GetSwitchLocked(Spu& s, uint32_t code)
{
    const Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_S_KON: return core.kon;
    case SD_S_KOFF: return core.koff;
    case SD_S_ENDX: return core.endx;
    default: return 0;
    }
}

void SetCoreAttrLocked(Spu& s, uint32_t code, uint16_t value)
{
    Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_C_EFFECT_ENABLE: core.effectEnable = value; break;
    case SD_C_IRQ_ENABLE: core.irqEnable = value; break;
    case SD_C_SPDIF_MODE: core.spdif = value; break;
    default: break;
    }
}

uint16_t GetCoreAttrLocked(Spu& s, uint32_t code)
{
    const Core& core = s.cores[CoreOf(code)];
    switch (code & ~1u) {
    case SD_C_EFFECT_ENABLE: return core.effectEnable;
    case SD_C_IRQ_ENABLE: return core.irqEnable;
    case SD_C_SPDIF_MODE: return core.spdif;
    default: return 0;
    }
}

void PowerOnLocked(Spu& s)
{
    for (Core& core : s.cores) core = Core{};
    s.block = BlockTransfer{};
}

// ----------------------------------------------------------------- voices

// No block: none follows a one-shot end.
constexpr uint32_t kNoBlock = ~0u;

// A block decoded ahead in an earlier step is taken when the voice enters
// it only if the voice really went there and its bytes are still those
// decoded.
bool AheadHolds(const Spu& s, const Voice& voice)
{
    const uint32_t addr = voice.nax & (kSoundMemorySize - kAdpcmBlockBytes);
    return voice.aheadValid && voice.aheadAddr == addr &&
           std::memcmp(voice.aheadBytes, s.memory.data() + addr, kAdpcmBlockBytes) == 0;
}

// The voice enters the block at NAX, into the window's slot: the core's
// interrupt, the loop start, and the block's samples, unless they are
// decoded ahead in this step (aheadInStep) or were in an earlier one and
// still hold (aheadHolds, AheadHolds' answer). Answers the block that
// follows (the loop jump's target after a loop end) to be decoded ahead
// into the next slot, or kNoBlock after a one-shot end.
uint32_t EnterBlock(Spu& s, Core& core, Voice& voice, int32_t coreIndex, int32_t& coreBits, uint32_t slot, bool aheadInStep,
                    bool aheadHolds)
{
    const uint32_t addr = voice.nax & (kSoundMemorySize - kAdpcmBlockBytes);
    voice.nax = addr;
    voice.needBlock = false;
    if (core.irqEnable == 1 && (core.irqa & ~(kAdpcmBlockBytes - 1)) == addr) coreBits |= 1 << coreIndex;
    const uint8_t* block = s.memory.data() + addr;
    voice.flags = block[1];
    if (voice.flags & ADPCM_LOOP_START) voice.lsax = addr;
    // A block decoded ahead lies in its slot already.
    if (!aheadInStep) {
        if (aheadHolds)
            voice.history = voice.aheadHistory;
        else
            DecodeAdpcmBlock(block, voice.window + slot * kAdpcmBlockSamples, voice.history);
    }
    voice.aheadValid = false;
    if ((voice.flags & ADPCM_LOOP_END) && !(voice.flags & ADPCM_REPEAT)) return kNoBlock;
    return (voice.flags & ADPCM_LOOP_END) ? voice.lsax & (kSoundMemorySize - kAdpcmBlockBytes)
                                          : (addr + kAdpcmBlockBytes) % kSoundMemorySize;
}

void FinishBlock(Core& core, Voice& voice, int32_t v)
{
    voice.needBlock = true;
    if (voice.flags & ADPCM_LOOP_END) {
        core.endx |= 1u << v;
        voice.nax = voice.lsax;
        if (!(voice.flags & ADPCM_REPEAT)) voice.sounding = false;
    } else {
        voice.nax = (voice.nax + kAdpcmBlockBytes) % kSoundMemorySize;
    }
}

// Output samples before the position passes the block's end (pitch 0 never
// does).
uint32_t FramesLeftInBlock(uint32_t pos, uint32_t step, uint32_t limit)
{
    if (!step) return limit;
    return std::min(limit, (kBlockPositions - pos + step - 1) / step);
}

// Writes m samples stepping from pos through the decoded samples d; answers
// the position after them. Without a fraction the lean is zero: the sample
// itself. The result lies between the two neighbours, so it fits 16 bits.
// Eight at a time on SSE2: here + ((next - here) f >> 12) is
// (here (4096 - f) + next f) >> 12, a 16-bit multiply-add of the pair
// (here, next) with (4096 - f, f); the eight fractions move on together.
uint32_t Interpolate(const int16_t* d, uint32_t pos, uint32_t step, int16_t* tap, uint32_t m)
{
    uint32_t i = 0;
#ifdef __SSE2__
    if (m >= 8) {
        const __m128i fraction = _mm_set1_epi16(0xFFF), whole = _mm_set1_epi16(0x1000);
        const __m128i advance = _mm_set1_epi16(int16_t((8 * step) & 0xFFF));
        __m128i f = _mm_and_si128(_mm_add_epi16(_mm_set1_epi16(int16_t(pos)),
                                                _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(int16_t(step)))),
                                  fraction);
        for (; i + 8 <= m; i += 8) {
            __m128i pairs[8];
            for (uint32_t j = 0; j < 8; ++j) {
                int32_t pair;
                std::memcpy(&pair, d + ((pos + j * step) >> 12), 4);
                pairs[j] = _mm_cvtsi32_si128(pair);
            }
            const __m128i sides03 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pairs[0], pairs[1]), _mm_unpacklo_epi32(pairs[2], pairs[3]));
            const __m128i sides47 = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pairs[4], pairs[5]), _mm_unpacklo_epi32(pairs[6], pairs[7]));
            const __m128i rest = _mm_sub_epi16(whole, f);
            const __m128i low = _mm_srai_epi32(_mm_madd_epi16(sides03, _mm_unpacklo_epi16(rest, f)), 12);
            const __m128i high = _mm_srai_epi32(_mm_madd_epi16(sides47, _mm_unpackhi_epi16(rest, f)), 12);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tap + i), _mm_packs_epi32(low, high));
            f = _mm_and_si128(_mm_add_epi16(f, advance), fraction);
            pos += 8 * step;
        }
    }
#endif
    for (; i < m; ++i, pos += step) {
        const uint32_t index = pos >> 12;
        const int32_t here = d[index];
        tap[i] = int16_t(here + (((d[index + 1] - here) * int32_t(pos & 0xFFF)) >> 12));
    }
    return pos;
}

// A voice's way through a step: its position at the start (in the window's
// first slot), the slot it has come to, the samples it plays, and the blocks
// to decode ahead, in order, each into the slot after the one entered with
// it.
struct VoiceWalk {
    uint32_t start = 0;
    uint32_t slot = 0;
    uint32_t played = 0;
    uint32_t aheads = 0;
    uint32_t aheadAddr[kMaxBlockEnds + 1];
    uint32_t aheadSlot[kMaxBlockEnds + 1];
    uint32_t oneShotSlot = kNoBlock;  // the one-shot end block's slot, if entered
    // The samples played, the first early of them made during the walk.
    uint32_t early = 0;
    int16_t tap[kSoundSamplesPerStep];
};
using VoiceWalks = VoiceWalk[kSoundCores][kSoundVoicesPerCore];

// Walks voice v of core c through up to n samples: the blocks it enters and
// leaves, and where playing the samples leaves its position (fewer samples
// when the voice stops). The blocks it reaches are decoded afterwards.
void WalkVoice(Spu& s, int32_t c, int32_t v, uint32_t n, int32_t& coreBits, VoiceWalk& walk)
{
    Core& core = s.cores[c];
    Voice& voice = core.voices[v];
    const uint32_t step = std::min<uint32_t>(voice.pitch, kPitchMax);
    walk.start = voice.pos;
    // Where the step's end and its last sample fall (the positions count on
    // from the window's first slot).
    const uint32_t end = walk.start + n * step, last = end - step;
    for (;;) {
        if (voice.needBlock) {
            // One decoded ahead in this step always holds.
            const bool holds = !walk.aheads && AheadHolds(s, voice);
            if (!walk.aheads && walk.slot && !holds) {
                // The samples before this block lean towards what was
                // decoded ahead of it, which its decode is about to replace:
                // they are made now.
                walk.early = (walk.slot * kBlockPositions - walk.start + step - 1) / step;
                Interpolate(voice.window, walk.start, step, walk.tap, walk.early);
            }
            const uint32_t next = EnterBlock(s, core, voice, c, coreBits, walk.slot, walk.aheads > 0, holds);
            if (next == kNoBlock) {
                walk.oneShotSlot = walk.slot;
            } else {
                walk.aheadAddr[walk.aheads] = next;
                walk.aheadSlot[walk.aheads++] = walk.slot + 1;
            }
        }
        const uint32_t blockEnd = (walk.slot + 1) * kBlockPositions;
        if (end < blockEnd) {
            walk.played = n;
            break;
        }
        FinishBlock(core, voice, v);
        ++walk.slot;
        if (!voice.sounding) {
            walk.played = (blockEnd - walk.start + step - 1) / step;  // the first sample past the end
            break;
        }
        if (last < blockEnd) {
            walk.played = n;  // the next block is entered by the next sample, in the next step
            break;
        }
    }
    voice.pos = walk.start + walk.played * step - walk.slot * kBlockPositions;
}

// Walks every sounding voice through up to n samples (WalkVoice), then
// decodes the blocks they reached. A voice's blocks form one chain, each
// decoded from the history the one before left; the chains of the voices go
// side by side in rounds of one block each, so that a round's blocks are
// decoded together. The voices share nothing that their order could change
// (the interrupt and end bits are only ever set).
void PlayVoices(Spu& s, uint32_t n, VoiceWalks& walks, int32_t& coreBits)
{
    if (!n) return;
    constexpr uint32_t kVoices = kSoundCores * kSoundVoicesPerCore;
    Voice* walked[kVoices];
    VoiceWalk* walkOf[kVoices];
    uint32_t count = 0, rounds = 0;
    // Each round's blocks, and their voices, gathered as the voices are walked.
    AdpcmJob jobs[kMaxBlockEnds + 1][kVoices];
    Voice* voiceOf[kMaxBlockEnds + 1][kVoices];
    uint32_t batch[kMaxBlockEnds + 1] = {};
    for (int32_t c = 0; c < kSoundCores; ++c) {
        for (int32_t v = 0; v < kSoundVoicesPerCore; ++v) {
            Voice& voice = s.cores[c].voices[v];
            if (!voice.sounding) continue;
            VoiceWalk& walk = walks[c][v];
            WalkVoice(s, c, v, n, coreBits, walk);
            walked[count] = &voice;
            walkOf[count++] = &walk;
            rounds = std::max(rounds, walk.aheads);
            for (uint32_t r = 0; r < walk.aheads; ++r) {
                voiceOf[r][batch[r]] = &voice;
                jobs[r][batch[r]++] = AdpcmJob{s.memory.data() + walk.aheadAddr[r],
                                               voice.window + walk.aheadSlot[r] * kAdpcmBlockSamples, &voice.aheadHistory};
            }
        }
    }
    for (uint32_t r = 0; r < rounds; ++r) {
        for (uint32_t i = 0; i < batch[r]; ++i) {
            Voice& voice = *voiceOf[r][i];
            // Entering the block decoded last round took its history.
            if (r) voice.history = voice.aheadHistory;
            else voice.aheadHistory = voice.history;
        }
        DecodeAdpcmBlocks(jobs[r], batch[r]);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const VoiceWalk& walk = *walkOf[i];
        Voice& voice = *walked[i];
        if (walk.oneShotSlot != kNoBlock) {
            // Nothing follows: the last sample leans towards itself.
            int16_t* block = voice.window + walk.oneShotSlot * kAdpcmBlockSamples;
            block[kAdpcmBlockSamples] = block[kAdpcmBlockSamples - 1];
            if (walk.aheads) voice.history = voice.aheadHistory;  // it was decoded last round
        } else if (walk.aheads) {
            // The block last entered keeps its block ahead for the next step.
            voice.aheadValid = true;
            voice.aheadAddr = walk.aheadAddr[walk.aheads - 1];
            std::memcpy(voice.aheadBytes, s.memory.data() + voice.aheadAddr, kAdpcmBlockBytes);
        }
    }
}

// The first of the next n samples at which voice v would enter the block
// that raises its core's interrupt, or n: the voice's way through memory
// without playing it.
uint32_t FramesBeforeInterrupt(const Spu& s, const Core& core, const Voice& voice, uint32_t n)
{
    const uint32_t irqBlock = core.irqa & ~(kAdpcmBlockBytes - 1);
    const uint32_t step = std::min<uint32_t>(voice.pitch, kPitchMax);
    uint32_t pos = voice.pos, nax = voice.nax, lsax = voice.lsax;
    uint8_t flags = voice.flags;
    bool needBlock = voice.needBlock;
    uint32_t frame = 0;
    while (frame < n) {
        if (needBlock) {
            nax &= kSoundMemorySize - kAdpcmBlockBytes;
            if (nax == irqBlock) return frame;
            flags = s.memory.data()[nax + 1];
            if (flags & ADPCM_LOOP_START) lsax = nax;
        }
        const uint32_t m = FramesLeftInBlock(pos, step, n - frame);
        frame += m;
        pos += m * step;
        if (pos < kBlockPositions) break;
        pos -= kBlockPositions;
        needBlock = true;
        if (flags & ADPCM_LOOP_END) {
            if (!(flags & ADPCM_REPEAT)) break;
            nax = lsax;
        } else {
            nax = (nax + kAdpcmBlockBytes) % kSoundMemorySize;
        }
    }
    return n;
}

// One frame of the block transfer's input, advancing it.
void BlockInput(Spu& s, int32_t& left, int32_t& right)
{
    BlockTransfer& b = s.block;
    left = right = 0;
    if (!b.active) return;
    const uint8_t* unit = IopMemoryPointer(b.base + b.offset, kBlockUnit);
    if (unit) {
        int16_t l, r;
        std::memcpy(&l, unit + b.frame * 2, 2);
        std::memcpy(&r, unit + kBlockHalf + b.frame * 2, 2);
        left = l;
        right = r;
    }
    if (++b.frame == kBlockFrames) {
        b.frame = 0;
        b.offset += kBlockUnit;
        if (b.offset >= b.size) {
            b.offset = 0;
            if (!b.loop) b.active = false;
        }
        b.address = b.base + b.offset;
    }
}

// sample x volume / 0x3FFF rounded toward zero, for a 16-bit sample and a
// volume up to 0x3FFF, without a division: 1 / (2^14 - 1) is
// 2^-14 (1 + 2^-14 + 2^-28 + ...), and with the magnitude plus one the
// series' first three terms floor to the quotient for every product in range
// (below 2^29; checked against the division for each one).
inline int32_t VolumeTerm(int16_t sample, int16_t volume)
{
    const int32_t p = int32_t(sample) * volume;
    const int32_t sign = p >> 31;
    const int32_t b = ((p ^ sign) - sign) + 1;
    const int32_t q = (b + (b >> 14) + (b >> 28)) >> 14;
    return (q ^ sign) - sign;
}

#ifdef __SSE2__
// VolumeTerm of eight samples, given their magnitudes and signs and the
// volume times four (it fits 16 bits unsigned), in 16-bit lanes: the
// quotient fits (32768 at most, for -32768 at full volume, which the sign
// turns back into -32768). With the magnitude's product p = 2^14 a + lo,
// p / (2^14 - 1) is a + (a + lo) / (2^14 - 1), and the second quotient,
// below 3, floors as (s + (s >> 14) + 1) >> 14 for s = a + lo (checked
// against the division for every sample and volume). The high half of the
// product with four times the volume is a, its low half four times lo.
inline __m128i VolumeTerms(__m128i magnitude, __m128i sign, __m128i volume4)
{
    const __m128i a = _mm_mulhi_epu16(magnitude, volume4);
    const __m128i sum = _mm_add_epi16(a, _mm_srli_epi16(_mm_mullo_epi16(magnitude, volume4), 2));
    const __m128i rest = _mm_add_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 14)), _mm_set1_epi16(1));
    const __m128i q = _mm_add_epi16(a, _mm_srli_epi16(rest, 14));
    return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
}
#endif

// l[i] and r[i], for the first n samples: the sum over the voices of
// VolumeTerm(taps[v][i], volumes[v][0]) and of the same with volumes[v][1].
// The taps hold kSoundSamplesPerStep samples, zero past those played. On
// SSE2 eight samples at a time for a pair of voices: their terms
// interleaved, one multiply-add by ones sums each pair in 32 bits, and the
// sums stay in registers across the voices.
void SumVolumeTerms(const int16_t* const* taps, const int16_t (*volumes)[2], uint32_t voices, uint32_t n, int32_t* l, int32_t* r)
{
#ifdef __SSE2__
    static_assert(kSoundSamplesPerStep % 8 == 0);
    __m128i vl[kSoundVoicesPerCore + 1], vr[kSoundVoicesPerCore + 1];
    for (uint32_t v = 0; v < voices; ++v) {
        vl[v] = _mm_set1_epi16(int16_t(volumes[v][0] << 2));
        vr[v] = _mm_set1_epi16(int16_t(volumes[v][1] << 2));
    }
    vl[voices] = vr[voices] = _mm_setzero_si128();  // an odd voice's partner: silence
    const __m128i ones = _mm_set1_epi16(1);
    for (uint32_t i = 0; i < n; i += 8) {
        __m128i l0 = _mm_setzero_si128(), l1 = l0, r0 = l0, r1 = l0;
        for (uint32_t v = 0; v < voices; v += 2) {
            __m128i termsL[2], termsR[2];
            for (uint32_t k = 0; k < 2; ++k) {
                const __m128i t = v + k < voices ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[v + k] + i))
                                                 : _mm_setzero_si128();
                const __m128i sign = _mm_srai_epi16(t, 15);
                const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(t, sign), sign);
                termsL[k] = VolumeTerms(magnitude, sign, vl[v + k]);
                termsR[k] = VolumeTerms(magnitude, sign, vr[v + k]);
            }
            l0 = _mm_add_epi32(l0, _mm_madd_epi16(_mm_unpacklo_epi16(termsL[0], termsL[1]), ones));
            l1 = _mm_add_epi32(l1, _mm_madd_epi16(_mm_unpackhi_epi16(termsL[0], termsL[1]), ones));
            r0 = _mm_add_epi32(r0, _mm_madd_epi16(_mm_unpacklo_epi16(termsR[0], termsR[1]), ones));
            r1 = _mm_add_epi32(r1, _mm_madd_epi16(_mm_unpackhi_epi16(termsR[0], termsR[1]), ones));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l + i), l0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l + i + 4), l1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i), r0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i + 4), r1);
    }
#else
    for (uint32_t i = 0; i < n; ++i) {
        l[i] = r[i] = 0;
        for (uint32_t v = 0; v < voices; ++v) {
            l[i] += VolumeTerm(taps[v][i], volumes[v][0]);
            r[i] += VolumeTerm(taps[v][i], volumes[v][1]);
        }
    }
#endif
}

// Mixes up to n output frames, voice by voice, stopping after the frame that
// raises an interrupt (the cores it raised go to coreBits); answers the
// frames mixed. A voice term fits 32 bits (32767 x 0x3FFF), and so do 24 of
// them.
int32_t MixFrames(Spu& s, int16_t* frames, int32_t n, int32_t& coreBits)
{
    uint32_t count = uint32_t(n);
    for (const Core& core : s.cores) {
        if (core.irqEnable != 1) continue;
        for (const Voice& voice : core.voices)
            if (voice.sounding) count = std::min(count, FramesBeforeInterrupt(s, core, voice, count) + 1);
    }
    const bool capture = s.capture;
    bool sounding[kSoundCores][kSoundVoicesPerCore];
    for (int32_t c = 0; c < kSoundCores; ++c)
        for (int32_t v = 0; v < kSoundVoicesPerCore; ++v) sounding[c][v] = s.cores[c].voices[v].sounding;
    VoiceWalks walks;
    PlayVoices(s, count, walks, coreBits);
    int64_t outL[kSoundSamplesPerStep] = {}, outR[kSoundSamplesPerStep] = {};
    for (int32_t c = 0; c < kSoundCores; ++c) {
        Core& core = s.cores[c];
        const int16_t* taps[kSoundVoicesPerCore];
        int16_t volumes[kSoundVoicesPerCore][2];
        uint32_t voices = 0;
        for (int32_t v = 0; v < kSoundVoicesPerCore; ++v) {
            if (!sounding[c][v]) continue;
            Voice& voice = core.voices[v];
            VoiceWalk& walk = walks[c][v];
            const uint32_t n = walk.played, step = std::min<uint32_t>(voice.pitch, kPitchMax);
            int16_t* tap = walk.tap;
            Interpolate(voice.window, walk.start + walk.early * step, step, tap + walk.early, n - walk.early);
            std::fill(tap + n, tap + kSoundSamplesPerStep, int16_t(0));
            taps[voices] = tap;
            // The window starts again from the slot the walk came to (read
            // whole before it is written: the two may overlap).
            if (walk.slot) {
                int16_t kept[2 * kAdpcmBlockSamples];
                std::memcpy(kept, voice.window + walk.slot * kAdpcmBlockSamples, sizeof kept);
                std::memcpy(voice.window, kept, sizeof kept);
            }
            if (capture) {
                // Taps hold silence implicitly: filled up to this run first.
                std::vector<int16_t>& t = s.taps[c][v];
                const uint64_t frames = s.captured - s.tapBase[c][v];
                if (t.size() < frames) t.resize(frames, 0);
                t.insert(t.end(), tap, tap + n);
            }
            volumes[voices][0] = int16_t(std::min<int32_t>(voice.voll, 0x3FFF));
            volumes[voices][1] = int16_t(std::min<int32_t>(voice.volr, 0x3FFF));
            ++voices;
        }
        int32_t l[kSoundSamplesPerStep], r[kSoundSamplesPerStep];
        SumVolumeTerms(taps, volumes, voices, count, l, r);
        const int32_t mvoll = std::min<int32_t>(core.mvoll, 0x3FFF);
        const int32_t mvolr = std::min<int32_t>(core.mvolr, 0x3FFF);
        const int32_t bvoll = std::min<int32_t>(core.bvoll, 0x7FFF);
        const int32_t bvolr = std::min<int32_t>(core.bvolr, 0x7FFF);
        for (uint32_t i = 0; i < count; ++i) {
            if (c == 0 && s.block.active) {
                int32_t inL, inR;
                BlockInput(s, inL, inR);
                l[i] += inL * bvoll / 0x7FFF;
                r[i] += inR * bvolr / 0x7FFF;
            }
            outL[i] += int64_t(l[i]) * mvoll / 0x3FFF;
            outR[i] += int64_t(r[i]) * mvolr / 0x3FFF;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        frames[2 * i] = ClampSample16(outL[i]);
        frames[2 * i + 1] = ClampSample16(outR[i]);
    }
    if (capture) {
        s.mix.insert(s.mix.end(), frames, frames + 2 * count);
        s.captured += count;
    }
    return int32_t(count);
}

// A range [addr, addr + size) inside a space of the given size, computed
// without wrap-around.
bool InRange(uint32_t addr, uint32_t size, uint32_t space)
{
    return uint64_t(addr) + uint64_t(size) <= uint64_t(space);
}

const CIopResetHook gResetHook(ResetSoundProcessor);

}  // namespace

// ------------------------------------------------------------------ libsd

int32_t sceSdInit(int32_t)
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    PowerOnLocked(s);
    return 0;
}

void sceSdSetParam(uint16_t entry, uint16_t value)
{
    Locked([&](Spu& s) { SetParamLocked(s, entry, value); });
}

uint16_t sceSdGetParam(uint16_t entry)
{
    return Locked([&](Spu& s) { return GetParamLocked(s, entry); });
}

void sceSdSetAddr(uint16_t entry, uint32_t value)
{
    Locked([&](Spu& s) { SetAddrLocked(s, entry, value); });
}

uint32_t sceSdGetAddr(uint16_t entry)
{
    return Locked([&](Spu& s) { return GetAddrLocked(s, entry); });
}

void sceSdSetSwitch(uint16_t entry, uint32_t value)
{
    Locked([&](Spu& s) { SetSwitchLocked(s, entry, value); });
}

uint32_t sceSdGetSwitch(uint16_t entry)
{
    return Locked([&](Spu& s) { return GetSwitchLocked(s, entry); });
}

void sceSdSetCoreAttr(uint16_t entry, uint16_t value)
{
    Locked([&](Spu& s) { SetCoreAttrLocked(s, entry, value); });
}

uint16_t sceSdGetCoreAttr(uint16_t entry)
{
    return Locked([&](Spu& s) { return GetCoreAttrLocked(s, entry); });
}

int32_t sceSdProcBatch(const SdBatch* batch, uint32_t* returns, uint32_t count)
{
    if (!batch) return -1;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    for (uint32_t i = 0; i < count; ++i) {
        const SdBatch& b = batch[i];
        uint32_t value = 0;
        switch (b.func) {
        case SD_BSET_PARAM: SetParamLocked(s, b.entry, uint16_t(b.value)); break;
        case SD_BSET_SWITCH: SetSwitchLocked(s, b.entry, b.value); break;
        case SD_BSET_ADDR: SetAddrLocked(s, b.entry, b.value); break;
        case SD_BSET_CORE: SetCoreAttrLocked(s, b.entry, uint16_t(b.value)); break;
        case SD_BGET_PARAM: value = GetParamLocked(s, b.entry); break;
        case SD_BGET_SWITCH: value = GetSwitchLocked(s, b.entry); break;
        case SD_BGET_ADDR: value = GetAddrLocked(s, b.entry); break;
        case SD_BGET_CORE: value = GetCoreAttrLocked(s, b.entry); break;
        default: return -1;
        }
        if (returns) returns[i] = value;
    }
    return int32_t(count);
}

int32_t sceSdVoiceTrans(int16_t channel, uint16_t mode, uint32_t iopAddr, uint32_t spuAddr, uint32_t size)
{
    if (channel < 0 || channel > 1) return -1;
    if (mode != SD_TRANS_MODE_WRITE && mode != SD_TRANS_MODE_READ) return -1;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    const TransferSeam seam = s.nextSeam;
    s.nextSeam = TransferSeam{};
    if (seam.fail) return -1;
    if (!InRange(spuAddr, size, kSoundMemorySize) || !InRange(iopAddr, size, kIopMemorySize)) return -1;
    bool moved;
    if (mode == SD_TRANS_MODE_WRITE) {
        s.written = true;
        moved = IopMemoryRead(iopAddr, s.memory.data() + spuAddr, size);
    } else {
        moved = IopMemoryWrite(iopAddr, s.memory.data() + spuAddr, size);
    }
    if (!moved) return -1;
    ++s.voiceTransfers;
    s.pendingPolls[channel] = seam.polls;
    return int32_t(size);
}

int32_t sceSdVoiceTransStatus(int16_t channel, int16_t flag)
{
    if (channel < 0 || channel > 1) return -1;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (flag == SD_TRANS_STATUS_WAIT || s.pendingPolls[channel] <= 0) {
        s.pendingPolls[channel] = 0;
        return 1;
    }
    --s.pendingPolls[channel];
    return 0;
}

int32_t sceSdBlockTrans(int16_t channel, uint16_t mode, uint32_t iopAddr, uint32_t size, uint32_t startAddr)
{
    if (channel != 0) return -1;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    BlockTransfer& b = s.block;
    const uint32_t kind = mode & 0x0F;
    if (kind == SD_TRANS_MODE_STOP) {
        b.active = false;
        return int32_t(b.address);
    }
    if (kind != SD_TRANS_MODE_WRITE && kind != SD_TRANS_MODE_WRITE_FROM) return -1;
    const uint32_t units = size / kBlockUnit * kBlockUnit;
    if (units == 0 || !InRange(iopAddr, units, kIopMemorySize)) return -1;
    uint32_t offset = 0;
    if (kind == SD_TRANS_MODE_WRITE_FROM) {
        if (startAddr < iopAddr || startAddr - iopAddr >= units) return -1;
        offset = (startAddr - iopAddr) / kBlockUnit * kBlockUnit;
    }
    b.active = true;
    b.loop = (mode & SD_BLOCK_LOOP) != 0;
    b.base = iopAddr;
    b.size = units;
    b.offset = offset;
    b.frame = 0;
    b.address = iopAddr + offset;
    return 0;
}

uint32_t sceSdBlockTransStatus(int16_t channel, int16_t)
{
    if (channel != 0) return 0;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.block.address;
}

int32_t sceSdSetEffectAttr(int32_t core, const SdEffectAttr* attr)
{
    if (core < 0 || core >= kSoundCores || !attr) return -1;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.cores[core].effect = *attr;
    return 0;
}

void sceSdGetEffectAttr(int32_t core, SdEffectAttr* attr)
{
    if (core < 0 || core >= kSoundCores || !attr) return;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    *attr = s.cores[core].effect;
}

int32_t sceSdClearEffectWorkArea(int32_t core, int32_t channel, int32_t)
{
    if (core < 0 || core >= kSoundCores || channel < 0 || channel > 1) return -1;
    return 0;
}

SdSpu2IntrHandler sceSdSetSpu2IntrHandler(SdSpu2IntrHandler handler, void* data)
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    SdSpu2IntrHandler previous = s.handler;
    s.handler = handler;
    s.handlerData = data;
    return previous;
}

// ------------------------------------------------------------------ clock

uint64_t CountSoundSteps() { return g_soundSteps.load(std::memory_order_relaxed); }

bool StepSoundClock(uint32_t ms, uint32_t settleTimeoutMs)
{
    Spu& s = S();
    std::lock_guard<std::mutex> stepLock(s.stepMu);
    if (ms == 0) return true;
    // Each step moves the clock, then mixes once the I/O processor has
    // settled, running the sound interrupt between frames when the mix
    // raises it (and mixing on once it has settled again). Done a piece at
    // each quiet point, mostly on the host thread of the module thread
    // whose wait settled the processor (the voice loop, each millisecond),
    // so a step hands no host thread over to another.
    enum class EPhase { Advance, Mix, Interrupt };
    // The step's state in one place, so the pieces below capture a single
    // reference: a closure of one pointer is held inside std::function
    // itself, where one of many references would be taken from the heap at
    // every frame's step.
    struct SStep {
        Spu& s;
        uint32_t ms;
        EPhase phase = EPhase::Advance;
        uint32_t step = 0;
        int32_t done = 0;
        int32_t coreBits = 0;
        SdSpu2IntrHandler handler = nullptr;
        void* data = nullptr;
        int16_t frames[kSoundSamplesPerStep * 2] = {};
    } st{s, ms};
    const std::function<bool()> piece = [&st]() -> bool {
        for (;;) {
            switch (st.phase) {
            case EPhase::Advance:
                if (st.step == st.ms) return false;
                AdvanceIopClock(1000);
                st.phase = EPhase::Mix;
                st.done = 0;
                return true;
            case EPhase::Interrupt:
                // The processor was taken meanwhile: the interrupt waits for
                // the next quiet point.
                if (!TryRunIopInterrupt([&st] { st.handler(st.coreBits, st.data); })) return true;
                st.phase = EPhase::Mix;
                return true;
            case EPhase::Mix: {
                bool interrupt = false;
                while (st.done < kSoundSamplesPerStep && !interrupt) {
                    int32_t bits = 0;
                    std::lock_guard<std::mutex> lock(st.s.mu);
                    st.done += MixFrames(st.s, st.frames + st.done * 2, kSoundSamplesPerStep - st.done, bits);
                    if (bits) {
                        ++st.s.interrupts;
                        if (st.s.handler) {
                            interrupt = true;
                            st.coreBits = bits;
                            st.handler = st.s.handler;
                            st.data = st.s.handlerData;
                        }
                    }
                }
                if (interrupt) {
                    st.phase = EPhase::Interrupt;
                    continue;
                }
                if (st.s.sink) st.s.sink(st.frames, kSoundSamplesPerStep);
                g_soundSteps.fetch_add(1, std::memory_order_relaxed);
                ++st.step;
                st.phase = EPhase::Advance;
                continue;
            }
            }
        }
    };
    return RunWhenIopSettles(piece, settleTimeoutMs);
}

void SetSoundSink(SoundSink sink)
{
    Spu& s = S();
    std::lock_guard<std::mutex> stepLock(s.stepMu);
    s.sink = std::move(sink);
}

// ------------------------------------------------------------- test seams

bool ReadSoundMemory(uint32_t addr, void* dst, uint32_t size)
{
    if (!InRange(addr, size, kSoundMemorySize)) return false;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    std::memcpy(dst, s.memory.data() + addr, size);
    return true;
}

bool WriteSoundMemory(uint32_t addr, const void* src, uint32_t size)
{
    if (!InRange(addr, size, kSoundMemorySize)) return false;
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.written = true;
    std::memcpy(s.memory.data() + addr, src, size);
    return true;
}

void StartSoundCapture()
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.capture = true;
    s.captured = 0;
    s.mix.clear();
    for (auto& core : s.taps)
        for (auto& tap : core) tap.clear();
    for (auto& core : s.tapBase)
        for (auto& base : core) base = 0;
}

void StopSoundCapture()
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.capture = false;
}

std::vector<int16_t> TakeSoundMix()
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return std::exchange(s.mix, {});
}

std::vector<int16_t> TakeVoiceTap(int32_t core, int32_t voice)
{
    if (core < 0 || core >= kSoundCores || voice < 0 || voice >= kSoundVoicesPerCore) return {};
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    std::vector<int16_t>& tap = s.taps[core][voice];
    tap.resize(s.captured - s.tapBase[core][voice], 0);
    s.tapBase[core][voice] = s.captured;
    return std::exchange(tap, {});
}

uint32_t CountSoundInterrupts()
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.interrupts;
}

uint32_t CountVoiceTransfers()
{
    return Locked([](Spu& s) { return s.voiceTransfers; });
}

void SetSoundTransferSeam(int32_t polls, bool fail)
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.nextSeam = TransferSeam{polls, fail};
}

void ResetSoundProcessor()
{
    Spu& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.written) s.memory.Zero();
    s.written = false;
    PowerOnLocked(s);
    s.nextSeam = TransferSeam{};
    s.pendingPolls[0] = s.pendingPolls[1] = 0;
    s.handler = nullptr;
    s.handlerData = nullptr;
    s.interrupts = 0;
    s.voiceTransfers = 0;
    s.capture = false;
    s.captured = 0;
    s.mix.clear();
    for (auto& core : s.taps)
        for (auto& tap : core) tap.clear();
    for (auto& core : s.tapBase)
        for (auto& base : core) base = 0;
}

}  // namespace iop
