#include "soundtool/SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/Adpcm.h"
#include "platform/sound/WavFile.h"

namespace soundtool {
namespace {

bool Fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutLe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void PutSilentBlocks(std::vector<uint8_t>& out, uint32_t count, uint8_t flags = 0)
{
    for (uint32_t b = 0; b < count; ++b) {
        out.push_back(0);
        out.push_back(flags);
        out.insert(out.end(), kBlockBytes - 2, 0);
    }
}

int16_t ToSample(double v)
{
    return int16_t(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

// ------------------------------------------------------------------ WAV

bool ParseWav(const std::vector<uint8_t>& bytes, WavData& wav, std::string* error)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const uint64_t size = Le32(chunk + 4);
        if (size > bytes.size() - at - 8) return Fail(error, "chunk runs past the end of the file");
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return Fail(error, "format chunk too short");
            if (Le16(body) != 1) return Fail(error, "not PCM");
            wav.channels = Le16(body + 2);
            wav.sampleRate = Le32(body + 4);
            if (wav.channels < 1 || wav.channels > 2) return Fail(error, "only mono and stereo are supported");
            if (Le16(body + 14) != 16) return Fail(error, "only 16-bit samples are supported");
            if (wav.sampleRate == 0) return Fail(error, "sample rate 0");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Fail(error, "data before the format chunk");
            const size_t count = size_t(size) / 2 / wav.channels * wav.channels;
            wav.samples.resize(count);
            for (size_t i = 0; i < count; ++i) wav.samples[i] = int16_t(Le16(body + 2 * i));
            return true;
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

std::vector<uint8_t> MakeWavHeader(uint32_t sampleRate, uint16_t channels, uint32_t frames)
{
    return iop::MakeWavHeader(sampleRate, channels, frames);
}

std::vector<uint8_t> MakeWav(const WavData& wav)
{
    std::vector<uint8_t> out = MakeWavHeader(wav.sampleRate, wav.channels, uint32_t(wav.samples.size() / wav.channels));
    for (int16_t s : wav.samples) PutLe16(out, uint16_t(s));
    return out;
}

std::vector<int16_t> MakeTone(uint32_t sampleRate, double frequency, double seconds, double amplitude)
{
    const size_t n = size_t(std::llround(seconds * sampleRate));
    std::vector<int16_t> pcm(n);
    for (size_t i = 0; i < n; ++i) pcm[i] = ToSample(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate));
    return pcm;
}

std::vector<int16_t> MakeSweep(uint32_t sampleRate, double from, double to, double seconds, double amplitude)
{
    const size_t n = size_t(std::llround(seconds * sampleRate));
    std::vector<int16_t> pcm(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        pcm[i] = ToSample(amplitude * std::sin(phase));
        const double f = from + (to - from) * double(i) / double(n);
        phase += 2.0 * M_PI * f / sampleRate;
    }
    return pcm;
}

std::vector<int16_t> MakeSilence(uint32_t sampleRate, double seconds)
{
    return std::vector<int16_t>(size_t(std::llround(seconds * sampleRate)), 0);
}

// ------------------------------------------------------------------ VAG

std::vector<uint8_t> EncodeVagData(const std::vector<int16_t>& pcm, const VagOptions& options)
{
    std::vector<uint8_t> out;
    if (options.streamPad) PutSilentBlocks(out, kStreamPadBefore);
    const size_t blocks = (pcm.size() + kBlockSamples - 1) / kBlockSamples;
    iop::AdpcmHistory history;
    for (size_t b = 0; b < blocks; ++b) {
        int16_t in[kBlockSamples] = {};
        for (size_t i = 0; i < kBlockSamples && b * kBlockSamples + i < pcm.size(); ++i) in[i] = pcm[b * kBlockSamples + i];
        uint8_t block[kBlockBytes];
        iop::EncodeAdpcmBlock(in, 0, block, history);
        out.insert(out.end(), block, block + kBlockBytes);
    }
    if (options.streamPad) PutSilentBlocks(out, kStreamPadAfter);
    if (options.loop) {
        if (out.empty()) PutSilentBlocks(out, 1);
        out[1] = iop::ADPCM_LOOP_START | iop::ADPCM_REPEAT;
        out[out.size() - kBlockBytes + 1] = iop::ADPCM_LOOP_END | iop::ADPCM_REPEAT;
        if (out.size() == kBlockBytes) out[1] = 7;
    } else {
        PutSilentBlocks(out, 1, iop::ADPCM_LOOP_END | iop::ADPCM_REPEAT | iop::ADPCM_LOOP_START);
    }
    return out;
}

std::vector<uint8_t> MakeVagHeader(uint32_t dataSize, uint32_t sampleRate, const std::string& name)
{
    std::vector<uint8_t> out = {'V', 'A', 'G', 'p'};
    PutBe32(out, kVagVersion);
    PutBe32(out, 0);
    PutBe32(out, dataSize);
    PutBe32(out, sampleRate);
    out.insert(out.end(), 12, 0);
    PutText(out, name, 16);
    return out;
}

std::vector<uint8_t> MakeVag(const std::vector<int16_t>& pcm, uint32_t sampleRate, const VagOptions& options)
{
    const std::vector<uint8_t> data = EncodeVagData(pcm, options);
    std::vector<uint8_t> out = MakeVagHeader(uint32_t(data.size()), sampleRate, options.name);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool ParseVag(const std::vector<uint8_t>& bytes, VagFile& vag, std::string* error)
{
    if (bytes.size() < kVagHeaderBytes || std::memcmp(bytes.data(), "VAGp", 4) != 0) return Fail(error, "not a VAG file");
    vag.version = Be32(&bytes[4]);
    vag.dataSize = Be32(&bytes[12]);
    vag.sampleRate = Be32(&bytes[16]);
    const char* name = reinterpret_cast<const char*>(&bytes[32]);
    vag.name.assign(name, strnlen(name, 16));
    if (vag.dataSize > bytes.size() - kVagHeaderBytes) return Fail(error, "data size runs past the end of the file");
    vag.data.assign(bytes.begin() + kVagHeaderBytes, bytes.begin() + kVagHeaderBytes + vag.dataSize);
    return true;
}

std::vector<int16_t> DecodeAdpcm(const std::vector<uint8_t>& data)
{
    std::vector<int16_t> out;
    out.reserve(data.size() / kBlockBytes * kBlockSamples);
    iop::AdpcmHistory history;
    for (size_t at = 0; at + kBlockBytes <= data.size(); at += kBlockBytes) {
        int16_t block[kBlockSamples];
        iop::DecodeAdpcmBlock(&data[at], block, history);
        out.insert(out.end(), block, block + kBlockSamples);
    }
    return out;
}

// ------------------------------------------------------------------ VBX

bool ValidInterleave(uint32_t interleave)
{
    return interleave >= 16 && interleave <= 0x4000 && 0x4000 % interleave == 0;
}

bool MakeVbx(const std::vector<std::vector<uint8_t>>& vags, uint32_t interleave, uint32_t loopStart,
             std::vector<uint8_t>& out, std::string* error)
{
    if (vags.empty() || vags.size() > 2) return Fail(error, "a VBX holds one or two tracks");
    if (!ValidInterleave(interleave)) return Fail(error, "the interleave size must divide 0x4000 (16 to 0x4000)");
    std::vector<VagFile> tracks(vags.size());
    for (size_t t = 0; t < vags.size(); ++t)
        if (!ParseVag(vags[t], tracks[t], error)) return false;
    if (tracks.size() == 2 && tracks[0].sampleRate != tracks[1].sampleRate)
        return Fail(error, "both tracks need the same sample rate");
    size_t length = 0;
    for (const VagFile& t : tracks) length = std::max(length, kVagHeaderBytes + t.data.size());
    length = (length + interleave - 1) / interleave * interleave;
    if (length - kVagHeaderBytes > 0xFFFFFFF0u) return Fail(error, "tracks too long");
    std::vector<std::vector<uint8_t>> streams;
    for (const VagFile& t : tracks) {
        std::vector<uint8_t> s = MakeVagHeader(uint32_t(length - kVagHeaderBytes), t.sampleRate, t.name);
        s.insert(s.end(), t.data.begin(), t.data.end());
        PutSilentBlocks(s, uint32_t((length - s.size()) / kBlockBytes));
        s.resize(length, 0);
        streams.push_back(std::move(s));
    }
    out = {'V', 'B', 'M', 'X', 1, 0, 1, uint8_t(tracks.size())};
    PutLe16(out, uint16_t(interleave));
    PutLe16(out, uint16_t(kVbxHeaderBytes));
    PutLe32(out, loopStart);
    PutLe32(out, uint32_t(length));
    PutLe32(out, 0);
    out.insert(out.end(), {'L', 'E', 'F', 'T'});
    PutLe32(out, uint32_t(length));
    if (tracks.size() == 2) out.insert(out.end(), {'R', 'G', 'H', 'T'});
    else out.insert(out.end(), 4, 0);
    PutLe32(out, tracks.size() == 2 ? uint32_t(length) : 0);
    out.resize(kVbxHeaderBytes, 0);
    for (size_t at = 0; at < length; at += interleave)
        for (const auto& s : streams) out.insert(out.end(), s.begin() + long(at), s.begin() + long(at + interleave));
    return true;
}

bool ParseVbx(const std::vector<uint8_t>& bytes, VbxFile& vbx, std::string* error)
{
    if (bytes.size() < kVbxHeaderBytes || std::memcmp(bytes.data(), "VBMX", 4) != 0) return Fail(error, "not a VBX file");
    vbx.tracks = bytes[7];
    vbx.interleave = Le16(&bytes[8]);
    vbx.loopStart = Le32(&bytes[12]);
    if (vbx.tracks < 1 || vbx.tracks > 2) return Fail(error, "a VBX holds one or two tracks");
    if (!ValidInterleave(vbx.interleave)) return Fail(error, "interleave size does not divide 0x4000");
    const size_t body = bytes.size() - kVbxHeaderBytes;
    const size_t stride = size_t(vbx.interleave) * vbx.tracks;
    if (body == 0 || body % stride != 0) return Fail(error, "data is not whole interleave blocks");
    vbx.track.assign(vbx.tracks, VagFile{});
    for (uint32_t t = 0; t < vbx.tracks; ++t) {
        std::vector<uint8_t> stream;
        stream.reserve(body / vbx.tracks);
        for (size_t at = kVbxHeaderBytes + size_t(t) * vbx.interleave; at < bytes.size(); at += stride)
            stream.insert(stream.end(), bytes.begin() + long(at), bytes.begin() + long(at + vbx.interleave));
        if (!ParseVag(stream, vbx.track[t], error)) {
            if (error) *error = "track " + std::to_string(t) + ": " + *error;
            return false;
        }
    }
    return true;
}

bool DescribeSoundFile(const std::vector<uint8_t>& bytes, std::string& text, std::string* error)
{
    auto describeVag = [](const VagFile& v, const std::string& indent) {
        return indent + "name \"" + v.name + "\", version " + std::to_string(v.version) + ", " +
               std::to_string(v.sampleRate) + " Hz, " + std::to_string(v.dataSize) + " data bytes (" +
               std::to_string(v.dataSize / kBlockBytes) + " blocks)\n";
    };
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "VBMX", 4) == 0) {
        VbxFile vbx;
        if (!ParseVbx(bytes, vbx, error)) return false;
        text = "VBX: " + std::to_string(vbx.tracks) + " track(s), interleave " + std::to_string(vbx.interleave) +
               ", loop start " + std::to_string(vbx.loopStart) + " (per track)\n";
        for (uint32_t t = 0; t < vbx.tracks; ++t) text += describeVag(vbx.track[t], "  track " + std::to_string(t) + ": ");
        return true;
    }
    VagFile vag;
    if (!ParseVag(bytes, vag, error)) return false;
    text = "VAG: " + describeVag(vag, "");
    return true;
}

}  // namespace soundtool
