#include "platform/cdvd/CdStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/iop/IopMemory.h"

namespace {

struct Stream {
    std::mutex lock;
    bool initialised = false;
    bool running = false;
    uint32_t iopBuffer = 0;
    uint32_t sectorCount = 0;
    uint32_t next = 0;  // the next sector to deliver
    uint32_t shortReads = 0;
    uint32_t shortSectors = 0;
    uint32_t failReads = 0;
    uint32_t failStops = 0;
};

Stream& TheStream()
{
    static Stream stream;
    return stream;
}

// One sector from the disc into the ring's first slot and on to the
// caller; false when the drive cannot read it.
bool ReadOneSector(const Stream& s, uint32_t lsn, uint8_t* out)
{
    uint8_t* slot = iop::IopMemoryPointer(s.iopBuffer, kCdSectorSize);
    if (!slot) return false;
    if (sceCdRead(lsn, 1, slot, nullptr) != 1) return false;
    sceCdSync(0);
    if (sceCdGetError() != kCdErrorNone) return false;
    std::memcpy(out, slot, kCdSectorSize);
    return true;
}

}  // namespace

int sceCdStInit(uint32_t sectorCount, uint32_t bankCount, uint32_t iopBuffer)
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    if (sectorCount == 0 || bankCount == 0 || sectorCount % bankCount != 0 || iopBuffer % 16 != 0) return 0;
    if (!iop::IopMemoryPointer(iopBuffer, sectorCount * kCdSectorSize)) return 0;
    s.initialised = true;
    s.running = false;
    s.iopBuffer = iopBuffer;
    s.sectorCount = sectorCount;
    return 1;
}

int sceCdStStart(uint32_t lsn, const sceCdRMode*)
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.initialised) return 0;
    s.running = true;
    s.next = lsn;
    return 1;
}

int sceCdStRead(uint32_t sectors, uint32_t* buffer, uint32_t, uint32_t* error)
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    uint32_t code = kCdErrorNone;
    uint32_t delivered = 0;
    if (!s.running || !buffer) {
        code = kCdErrorRead;
    } else if (s.failReads > 0) {
        --s.failReads;
        code = kCdErrorRead;
    } else {
        uint32_t want = std::min(sectors, s.sectorCount);
        if (s.shortReads > 0) {
            --s.shortReads;
            want = std::min(want, s.shortSectors);
        }
        uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
        for (; delivered < want; ++delivered) {
            if (!ReadOneSector(s, s.next, out + size_t(delivered) * kCdSectorSize)) {
                code = kCdErrorRead;
                break;
            }
            ++s.next;
        }
    }
    if (error) *error = code;
    return int(delivered);
}

int sceCdStStop()
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.failStops > 0) {
        --s.failStops;
        return 0;
    }
    s.running = false;
    return 1;
}

void CdStreamShortenNextReads(uint32_t count, uint32_t sectors)
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    s.shortReads = count;
    s.shortSectors = sectors;
}

void CdStreamFailNextReads(uint32_t count)
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failReads = count;
}

void CdStreamFailNextStops(uint32_t count)
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failStops = count;
}

bool CdStreamIsRunning()
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.running;
}

void ResetCdStream()
{
    Stream& s = TheStream();
    std::lock_guard<std::mutex> guard(s.lock);
    s.initialised = s.running = false;
    s.iopBuffer = s.sectorCount = s.next = 0;
    s.shortReads = s.shortSectors = s.failReads = s.failStops = 0;
}
