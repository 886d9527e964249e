// Sound files are outside input: the module's recognition, the sound tool's
// WAV, VAG and VBX readers and the ADPCM decoder, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "iop/audio/StreamFormat.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "soundtool/SoundFiles.h"

namespace soundfilefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t buffer = iop::AllocSysMemory(iop::ALLOC_FIRST, 4096, 0);
    const std::vector<uint8_t> bytes(data, data + size);

    // Recognition sees at most the 4096 bytes a read buffer holds.
    const uint32_t count = uint32_t(size < 4096 ? size : 4096);
    iop::IopMemoryFill(buffer, 0, 4096);
    iop::IopMemoryWrite(buffer, data, count);
    zovaudio::StreamHeaders headers;
    zovaudio::StreamRecognizeHeaders(buffer, count, headers);
    iop::TakeIopConsole();

    std::string error, text;
    soundtool::WavData wav;
    soundtool::ParseWav(bytes, wav, &error);
    soundtool::VagFile vag;
    if (soundtool::ParseVag(bytes, vag, &error)) soundtool::DecodeAdpcm(vag.data);
    soundtool::VbxFile vbx;
    soundtool::ParseVbx(bytes, vbx, &error);
    soundtool::DescribeSoundFile(bytes, text, &error);
    soundtool::DecodeAdpcm(bytes);
    return 0;
}

}  // namespace soundfilefuzz
