#include "platform/cdvd/CdFileSystem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/ShownText.h"

namespace {
// Sectors before the first file, as the volume descriptors would take.
constexpr uint32_t kFirstFileSector = 24;
// Sectors past the last file that still read (as zeros) before the disc ends.
constexpr uint32_t kLeadOutSectors = 16;

struct Extent {
    std::filesystem::path file;
    uint32_t lsn;
    uint32_t size;
    uint32_t sectors;
};

struct Disc {
    std::mutex lock;
    bool rootSet = false;
    std::filesystem::path root;
    bool laidOut = false;
    std::vector<Extent> extents;               // by ascending lsn
    std::map<std::string, size_t> byKey;       // upper-cased relative path -> extent
    uint32_t endSector = kFirstFileSector;     // first sector after the disc's end
    int lastError = kCdErrorNone;
    uint32_t failReads = 0;
    uint32_t busyPolls = 0;
    // The last read commands, oldest overwritten first: the log is kept for
    // the whole run, and a run reads the disc all through play.
    std::array<CdReadRecord, kCdReadLogCapacity> readLog{};
    uint64_t reads = 0;   // read commands since the log was cleared
    uint32_t batchDepth = 0;
    bool batchScanned = false;  // the disc was scanned since the batch began
    uint32_t scans = 0;
    uint32_t opens = 0;
    // The file the last read ended in, kept open for the next (under lock):
    // the sound threads read the disc all through play, mostly on from where
    // they left off. A descriptor, read at the place each read asks: opening
    // it takes nothing from the heap (a stream's open takes the C library's),
    // and a file written over in place reads its new bytes. openExtent
    // indexes extents; a new layout closes the file, so a read never reaches
    // a file of a root that was left.
    static constexpr size_t kNoFile = ~size_t(0);
    int file = -1;
    size_t openExtent = kNoFile;

    Disc() = default;
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;
    ~Disc()
    {
        if (file >= 0) ::close(file);
    }
};

Disc& TheDisc()
{
    static Disc disc;
    return disc;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "cdrom0:\ZOVRNM\A.BIN;1" -> "ZOVRNM/A.BIN".
std::string DiscKey(std::string path)
{
    if (path.size() >= 7 && Upper(path.substr(0, 7)) == "CDROM0:") path.erase(0, 7);
    std::replace(path.begin(), path.end(), '\\', '/');
    // The version belongs to the file name, not to a directory.
    const size_t semicolon = path.rfind(';');
    const size_t slash = path.rfind('/');
    if (semicolon != std::string::npos && (slash == std::string::npos || semicolon > slash)) path.erase(semicolon);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    return Upper(path);
}

#ifndef ZOV_DEFAULT_DISC_ROOT
#define ZOV_DEFAULT_DISC_ROOT "data/disc"
#endif

std::filesystem::path RootLocked(Disc& disc)
{
    if (!disc.rootSet) {
        // The sample disc of the source tree wherever the program starts; a
        // relative setting is taken from the directory it starts in.
        const char* env = std::getenv("ZOV_DISC_ROOT");
        disc.root = (env && *env) ? std::filesystem::path(env) : std::filesystem::path(ZOV_DEFAULT_DISC_ROOT);
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(disc.root, ec);
        if (!ec) disc.root = absolute;
        disc.rootSet = true;
    }
    return disc.root;
}

// Every regular file under the root, by upper-cased relative path.
std::vector<std::pair<std::string, std::filesystem::path>> ScanLocked(Disc& disc)
{
    const std::filesystem::path root = RootLocked(disc);
    ++disc.scans;
    if (disc.batchDepth > 0) disc.batchScanned = true;
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // The iterator's paths start with the root: no link needs resolving.
        files.emplace_back(Upper(it->path().lexically_relative(root).generic_string()), it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Gives every file not laid out yet an extent after the last one. Files
// already laid out keep theirs, so a start sector once answered stays true
// for the rest of the run.
void AppendNewFilesLocked(Disc& disc)
{
    uint32_t lsn = disc.extents.empty() ? kFirstFileSector
                                        : disc.extents.back().lsn + disc.extents.back().sectors;
    for (const auto& [key, file] : ScanLocked(disc)) {
        if (disc.byKey.count(key)) continue;  // laid out, or a name differing only in case: the first one wins
        std::error_code sizeError;
        const uintmax_t size = std::filesystem::file_size(file, sizeError);
        if (sizeError || size > 0xFFFFFFFFu) continue;
        const uint32_t bytes = static_cast<uint32_t>(size);
        // Every file takes at least one sector, so no two files share a start.
        const uint32_t sectors = std::max<uint32_t>(1, (bytes + kCdSectorSize - 1) / kCdSectorSize);
        disc.byKey[key] = disc.extents.size();
        disc.extents.push_back(Extent{file, lsn, bytes, sectors});
        lsn += sectors;
    }
    disc.endSector = lsn + kLeadOutSectors;
}

void CloseFileLocked(Disc& disc)
{
    if (disc.file >= 0) ::close(disc.file);
    disc.file = -1;
    disc.openExtent = Disc::kNoFile;
}

void LayOutLocked(Disc& disc)
{
    CloseFileLocked(disc);
    disc.extents.clear();
    disc.byKey.clear();
    AppendNewFilesLocked(disc);
    disc.laidOut = true;
}

const Extent* FindLocked(Disc& disc, const std::string& discPath)
{
    if (!disc.laidOut) LayOutLocked(disc);
    const std::string key = DiscKey(discPath);
    auto it = disc.byKey.find(key);
    if (it == disc.byKey.end()) {
        // Files may have been added since the disc was laid out; within a
        // batch of lookups one scan tells.
        if (disc.batchDepth > 0 && disc.batchScanned) return nullptr;
        AppendNewFilesLocked(disc);
        it = disc.byKey.find(key);
        if (it == disc.byKey.end()) return nullptr;
    }
    return &disc.extents[it->second];
}

// Copies the sectors from lsn on into out, as many as lie in one file or in
// one gap between files (2048 bytes each; zeros where no file lies, and past
// a file's end within its last sector); false when the file cannot be read,
// or not whole (it shrank since the layout), with the bytes not read zeros.
// *done gets the count copied, at least 1.
bool ReadSectorsLocked(Disc& disc, uint32_t lsn, uint32_t sectors, uint8_t* out, uint32_t* done)
{
    auto it = std::upper_bound(disc.extents.begin(), disc.extents.end(), lsn,
                               [](uint32_t s, const Extent& e) { return s < e.lsn; });
    if (it == disc.extents.begin() || lsn >= std::prev(it)->lsn + std::prev(it)->sectors) {
        // Before the first file or past a file's last sector: zeros up to the next file.
        const uint32_t next = it == disc.extents.end() ? disc.endSector : it->lsn;
        *done = std::min(sectors, std::max<uint32_t>(1, next - lsn));
        std::memset(out, 0, size_t(*done) * kCdSectorSize);
        return true;
    }
    const size_t index = size_t(std::prev(it) - disc.extents.begin());
    const Extent& extent = disc.extents[index];
    *done = std::min(sectors, extent.lsn + extent.sectors - lsn);
    const size_t bytes = size_t(*done) * kCdSectorSize;
    const uint64_t offset = uint64_t(lsn - extent.lsn) * kCdSectorSize;
    const uint64_t n = offset < extent.size ? std::min<uint64_t>(bytes, extent.size - offset) : 0;
    std::memset(out + n, 0, bytes - n);
    if (n == 0) return true;
    if (disc.openExtent != index) {
        CloseFileLocked(disc);
        // Only a regular file is read: a named pipe put in a file's place
        // would hold the reading thread for good. It is opened without
        // waiting and looked at before any read; anything else reads as a
        // damaged disc does.
        disc.file = ::open(extent.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (disc.file >= 0 && (::fstat(disc.file, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(disc.file);
            disc.file = -1;
        }
        ++disc.opens;
        if (disc.file < 0) {
            std::memset(out, 0, size_t(n));
            return false;   // tried again at the next read
        }
        disc.openExtent = index;
    }
    uint64_t got = 0;
    while (got < n) {
        const ssize_t part = ::pread(disc.file, out + got, size_t(n - got), off_t(offset + got));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += uint64_t(part);
    }
    if (got == n) return true;
    // A file that shrank since the layout lacks sectors the disc holds: the
    // read fails as a damaged disc's does, and what it could not read is
    // zeros rather than what the caller's buffer held.
    std::memset(out + got, 0, size_t(n - got));
    CloseFileLocked(disc);
    return false;
}
}  // namespace

int sceCdSearchFile(sceCdlFILE* fp, const char* name)
{
    if (!fp || !name) return 0;
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    const Extent* extent = FindLocked(disc, name);
    if (!extent) return 0;
    fp->lsn = extent->lsn;
    fp->size = extent->size;
    const std::string leaf = Upper(extent->file.filename().string()) + ";1";
    std::memset(fp->name, 0, sizeof fp->name);
    std::memcpy(fp->name, leaf.c_str(), std::min(leaf.size(), sizeof fp->name - 1));
    return 1;
}

int sceCdRead(uint32_t lsn, uint32_t sectors, void* buffer, const sceCdRMode*)
{
    if (!buffer) return 0;
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    if (!disc.laidOut) LayOutLocked(disc);
    disc.readLog[disc.reads++ % kCdReadLogCapacity] = CdReadRecord{lsn, sectors};
    if (disc.failReads > 0) {
        --disc.failReads;
        disc.lastError = kCdErrorRead;
        return 1;
    }
    if (uint64_t(lsn) + sectors > disc.endSector) {
        disc.lastError = kCdErrorRead;
        return 1;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0, done = 0; i < sectors; i += done) {
        if (!ReadSectorsLocked(disc, lsn + i, sectors - i, out + size_t(i) * kCdSectorSize, &done)) {
            // Nothing past the failure is left as the caller had it.
            std::memset(out + size_t(i + done) * kCdSectorSize, 0, size_t(sectors - i - done) * kCdSectorSize);
            disc.lastError = kCdErrorRead;
            return 1;
        }
    }
    disc.lastError = kCdErrorNone;
    return 1;
}

int sceCdSync(int mode)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    if (disc.busyPolls == 0) return 0;
    if (mode == 0) {
        disc.busyPolls = 0;
        return 0;
    }
    --disc.busyPolls;
    return 1;
}

int sceCdDiskReady(int)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    if (disc.busyPolls == 0) return kCdReady;
    --disc.busyPolls;
    return kCdNotReady;
}

int sceCdGetError()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    return disc.lastError;
}

std::filesystem::path GetDiscRoot()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    return RootLocked(disc);
}

std::filesystem::path SampleDiscRoot() { return ZOV_DEFAULT_DISC_ROOT; }

std::string DescribeUnmadeDisc(const std::filesystem::path& root, const std::filesystem::path& sample)
{
    const std::filesystem::path top = root / "ZOVRNM";
    std::error_code ec;
    if (!std::filesystem::exists(top / "ZOV.REG", ec) || std::filesystem::exists(top / "BASE.PAK", ec) ||
        std::filesystem::exists(top / "ZUDADUVE.CD", ec))
        return "";
    std::error_code same;
    if (std::filesystem::equivalent(root, sample, same))
        return "the sample disc's generated files (its packs, sounds, movies and index) are missing from " +
               host::ShownText(top.string()) + ": `make disc` makes them";
    return "the disc in " + host::ShownText(top.string()) +
           " has its registry (ZOV.REG) but neither its base pack (BASE.PAK) nor its index (ZUDADUVE.CD): it "
           "cannot boot";
}

void SetDiscRoot(const std::filesystem::path& root)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    disc.root = root;
    disc.rootSet = true;
    disc.laidOut = false;
    CloseFileLocked(disc);
    disc.extents.clear();
    disc.byKey.clear();
}

std::filesystem::path CdHostPathOf(const std::string& discPath)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    return RootLocked(disc) / DiscKey(discPath);
}

bool CdResolveDiscPath(const std::string& discPath, std::filesystem::path& file)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    const Extent* extent = FindLocked(disc, discPath);
    if (!extent) return false;
    file = extent->file;
    return true;
}

void CdFailNextReads(uint32_t count)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    disc.failReads = count;
}

void CdBusyForPolls(uint32_t count)
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    disc.busyPolls = count;
}

std::vector<CdReadRecord> CdGetReadLog()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    const uint64_t kept = std::min<uint64_t>(disc.reads, kCdReadLogCapacity);
    std::vector<CdReadRecord> log;
    log.reserve(size_t(kept));
    for (uint64_t i = disc.reads - kept; i < disc.reads; ++i) log.push_back(disc.readLog[i % kCdReadLogCapacity]);
    return log;
}

void CdClearReadLog()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    disc.reads = 0;
}

uint32_t CdOpenCount()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    return disc.opens;
}

void CdBeginSearchBatch()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    if (disc.batchDepth++ == 0) disc.batchScanned = false;
}

void CdEndSearchBatch()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    if (disc.batchDepth > 0) --disc.batchDepth;
}

uint32_t CdScanCount()
{
    Disc& disc = TheDisc();
    std::lock_guard<std::mutex> guard(disc.lock);
    return disc.scans;
}
