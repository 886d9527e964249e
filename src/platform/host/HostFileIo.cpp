#include "platform/host/HostFileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/ListedTemporary.h"
#include "platform/host/ShownText.h"

namespace {
struct OpenFile {
    int fd = -1;
    uint64_t offset = 0;
    bool readable = false;
    bool writable = false;
};

struct Host {
    std::mutex lock;
    bool rootSet = false;
    bool rootByDefault = false;  // and not made yet
    std::filesystem::path root;
    std::map<int, std::unique_ptr<OpenFile>> files;
    int nextHandle = 3;  // 0 to 2 look like the standard streams to a reader
    uint32_t failReads = 0;
    uint32_t shortReads = 0;
    uint32_t failSeeks = 0;
};

Host& TheHost()
{
    static Host host;
    return host;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::string p(prefix);
    return text.size() >= p.size() && Lower(text.substr(0, p.size())) == p;
}

#ifndef ZOV_DEFAULT_HOST_ROOT
#define ZOV_DEFAULT_HOST_ROOT "host"
#endif

// Removes what runs killed outright left of the outputs' temporaries in the
// root's own directory (below).
void RemoveStaleTemporaries(const std::filesystem::path& root);

// The root as the setting names it, taken once: what runs killed outright
// left in it is removed then.
const std::filesystem::path& TakeRootLocked(Host& host)
{
    if (!host.rootSet) {
        // By default a directory of its own beside the sample disc, never
        // inside it: what the program writes to "host:" must not become
        // part of the disc. It is made when first needed.
        const char* env = std::getenv("ZOV_HOST_ROOT");
        host.rootByDefault = !(env && *env);
        host.root = host.rootByDefault ? std::filesystem::path(ZOV_DEFAULT_HOST_ROOT) : std::filesystem::path(env);
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(host.root, ec);
        if (!ec) host.root = absolute;
        host.rootSet = true;
        RemoveStaleTemporaries(host.root);
    }
    return host.root;
}

const std::filesystem::path& RootLocked(Host& host)
{
    TakeRootLocked(host);
    if (host.rootByDefault) {
        std::error_code ec;
        std::filesystem::create_directories(host.root, ec);
        host.rootByDefault = false;
    }
    return host.root;
}

// Splits a host name into components, refusing any that would climb out.
bool SplitHostName(std::string name, std::vector<std::string>& parts)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/') return false;
    size_t begin = 0;
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(begin, end - begin);
        if (part == "..") return false;
        if (part.find(':') != std::string::npos) return false;  // a drive or a device
        if (!part.empty() && part != ".") parts.push_back(part);
        begin = end + 1;
    }
    return !parts.empty();
}

// A directory handle that closes itself.
class DirHandle {
public:
    explicit DirHandle(int fd = -1) : m_fd(fd) {}
    ~DirHandle() { Reset(); }
    DirHandle(DirHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    DirHandle& operator=(DirHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int Get() const { return m_fd; }
    void Reset()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Removes from the root's own directory what runs killed without a chance
// to clean up (SIGKILL, a power cut) left there: every output temporary (the
// screen shot's, a sound file's written there) that no run holds.
void RemoveStaleTemporaries(const std::filesystem::path& root)
{
    const DirHandle dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    RemoveAbandonedTemporaries(dir.Get(), [](std::string_view name) { return IsOutputTemporaryName(name); });
}

// The entry of the directory named part: the exact name when it exists,
// else the first entry that matches without regard to case, else the name
// as given.
std::string MatchEntryAt(int dirFd, const std::string& part)
{
    struct stat info {};
    if (::fstatat(dirFd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return part;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return part;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return part;
    }
    const std::string wanted = Lower(part);
    std::string found = part;
    while (const dirent* entry = ::readdir(list)) {
        if (Lower(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(list);
    return found;
}

// Appends the '/'-separated components of a link's target ahead of the
// names still to walk (the walk takes them from the back).
void PushLinkTarget(const std::string& target, std::vector<std::string>& pending)
{
    size_t end = target.size();
    while (true) {
        const size_t slash = end == 0 ? std::string::npos : target.rfind('/', end - 1);
        const size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin) pending.push_back(target.substr(begin, end - begin));
        if (slash == std::string::npos) break;
        end = slash;
    }
}

// Where a walk beneath a root ended: the directory that holds the last
// component (opened without following links) and the component's name in
// it (exists tells whether it is there).
struct BeneathEntry {
    DirHandle dir;
    std::string name;
};

// What a walk works in, kept by a caller that walks often so that a walk
// takes nothing from the heap once its lists have grown (names of up to
// 15 characters live in the strings themselves).
struct BeneathWalk {
    std::vector<std::string> parts;
    std::vector<DirHandle> dirs;
    std::vector<std::string> taken;     // the directories walked into
    std::vector<std::string> pending;   // the names still to walk, the next last
    std::string target;                 // a link's
};

// The path a walk took to its entry (for messages and resolved names).
std::filesystem::path WalkedPath(const std::filesystem::path& root, const BeneathWalk& walk,
                                 const BeneathEntry& entry)
{
    std::filesystem::path path = root;
    for (const std::string& step : walk.taken) path /= step;
    return path / entry.name;
}

// Walks a host name beneath the root one component at a time, each opened
// relative to its directory with O_NOFOLLOW, so that no link, however it
// is changed meanwhile, leads out of the root. A link inside the root is
// followed while its target stays there: a relative target is walked in
// place of the link (its ".." steps back, never above the root); an
// absolute target is refused.
// The walk starts in the root's directory, given open (rootDir, which the
// walk takes).
bool WalkBeneath(DirHandle rootDir, const std::string& name, BeneathEntry& out, BeneathWalk& walk)
{
    constexpr int kMaxLinks = 40;
    walk.parts.clear();
    walk.dirs.clear();
    walk.taken.clear();
    walk.pending.clear();
    if (rootDir.Get() < 0 || !SplitHostName(name, walk.parts)) return false;
    walk.dirs.push_back(std::move(rootDir));
    walk.pending.assign(walk.parts.rbegin(), walk.parts.rend());
    int links = 0;
    while (!walk.pending.empty()) {
        const std::string part = std::move(walk.pending.back());
        walk.pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            if (walk.taken.empty()) return false;  // above the root
            walk.dirs.pop_back();
            walk.taken.pop_back();
            continue;
        }
        const int dirFd = walk.dirs.back().Get();
        const std::string entry = MatchEntryAt(dirFd, part);
        struct stat info {};
        const bool exists = ::fstatat(dirFd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks) return false;
            walk.target.assign(4096, '\0');
            const ssize_t length = ::readlinkat(dirFd, entry.c_str(), walk.target.data(), walk.target.size());
            if (length <= 0 || size_t(length) >= walk.target.size()) return false;
            walk.target.resize(size_t(length));
            if (walk.target.front() == '/') return false;
            PushLinkTarget(walk.target, walk.pending);
            continue;
        }
        if (walk.pending.empty()) {
            out.name = entry;
            out.dir = std::move(walk.dirs.back());
            return true;
        }
        if (!exists) return false;
        walk.dirs.emplace_back(::openat(dirFd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (walk.dirs.back().Get() < 0) return false;
        walk.taken.push_back(entry);
    }
    return false;  // the name ended on a directory step ("a/..")
}

bool WalkBeneath(const std::filesystem::path& root, const std::string& name, BeneathEntry& out, BeneathWalk& walk)
{
    return WalkBeneath(DirHandle(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), name, out, walk);
}

bool ResolveUnder(const std::filesystem::path& root, const std::string& name, std::filesystem::path& file)
{
    BeneathEntry entry;
    BeneathWalk walk;
    if (!WalkBeneath(root, name, entry, walk)) return false;
    file = WalkedPath(root, walk, entry);
    return true;
}

bool ResolveLocked(Host& host, const std::string& name, std::filesystem::path& file)
{
    return ResolveUnder(RootLocked(host), name, file);
}

int OpenBeneath(const std::filesystem::path& root, const std::string& name, int openFlags, unsigned mode)
{
    BeneathEntry entry;
    BeneathWalk walk;
    if (!WalkBeneath(root, name, entry, walk)) return -1;
    // O_NOFOLLOW: a link put in the walked name's place meanwhile is refused,
    // and a creating open never goes through a dangling one.
    return ::openat(entry.dir.Get(), entry.name.c_str(), openFlags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The open(2) flags of a host open mode.
int PosixFlags(int flags)
{
    const int access = flags & SCE_RDWR;
    int posix = access == SCE_RDWR ? O_RDWR : access == SCE_WRONLY ? O_WRONLY : O_RDONLY;
    if (access != SCE_RDONLY) {
        if (flags & SCE_CREAT) posix |= O_CREAT;
        if (flags & SCE_TRUNC) posix |= O_TRUNC;
    }
    return posix;
}

// Takes an opened descriptor into the handle table; directories are not
// files to the platform.
int AdoptLocked(Host& host, int fd, int flags)
{
    if (fd < 0) return kHostErrorNotFound;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return kHostErrorNotFound;
    }
    const int access = flags & SCE_RDWR;
    auto open = std::make_unique<OpenFile>();
    open->fd = fd;
    open->readable = access != SCE_WRONLY;
    open->writable = access == SCE_WRONLY || access == SCE_RDWR;
    const int handle = host.nextHandle++;
    host.files[handle] = std::move(open);
    return handle;
}

OpenFile* FindLocked(Host& host, int fd)
{
    auto it = host.files.find(fd);
    return it == host.files.end() ? nullptr : it->second.get();
}
}  // namespace

int sceOpen(const char* name, int flags)
{
    if (!name) return kHostErrorInvalid;
    Host& host = TheHost();
    const std::string path(name);
    std::filesystem::path file;
    if (StartsWithNoCase(path, "host0:") || StartsWithNoCase(path, "host:")) {
        std::lock_guard<std::mutex> guard(host.lock);
        const size_t prefix = path.find(':') + 1;
        return AdoptLocked(host, OpenBeneath(RootLocked(host), path.substr(prefix), PosixFlags(flags), 0666), flags);
    }
    if (StartsWithNoCase(path, "cdrom0:")) {
        // The disc is read-only.
        if ((flags & SCE_RDWR) != SCE_RDONLY) return kHostErrorInvalid;
        if (!CdResolveDiscPath(path, file)) return kHostErrorNotFound;
        std::lock_guard<std::mutex> guard(host.lock);
        return AdoptLocked(host, ::open(file.c_str(), O_RDONLY | O_CLOEXEC), flags);
    }
    return kHostErrorNotFound;
}

int sceClose(int fd)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    auto it = host.files.find(fd);
    if (it == host.files.end()) return kHostErrorBadHandle;
    ::close(it->second->fd);
    host.files.erase(it);
    return 0;
}

int sceLseek(int fd, int offset, int whence)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    OpenFile* open = FindLocked(host, fd);
    if (!open) return kHostErrorBadHandle;
    if (host.failSeeks > 0) {
        --host.failSeeks;
        return kHostErrorIo;
    }
    int64_t base = 0;
    if (whence == SCE_SEEK_CUR) {
        base = static_cast<int64_t>(open->offset);
    } else if (whence == SCE_SEEK_END) {
        struct stat info {};
        if (::fstat(open->fd, &info) != 0) return kHostErrorIo;
        base = static_cast<int64_t>(info.st_size);
    } else if (whence != SCE_SEEK_SET) {
        return kHostErrorInvalid;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > 0x7FFFFFFF) return kHostErrorInvalid;
    open->offset = static_cast<uint64_t>(target);
    return static_cast<int>(target);
}

int sceRead(int fd, void* buffer, int count)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    OpenFile* open = FindLocked(host, fd);
    if (!open) return kHostErrorBadHandle;
    if (!open->readable || !buffer || count < 0) return kHostErrorInvalid;
    if (host.failReads > 0) {
        --host.failReads;
        return kHostErrorIo;
    }
    if (host.shortReads > 0) {
        --host.shortReads;
        count /= 2;
    }
    // Fewer bytes only at the end of the file.
    int got = 0;
    while (got < count) {
        const ssize_t n = ::pread(open->fd, static_cast<char*>(buffer) + got, size_t(count - got),
                                  static_cast<off_t>(open->offset + uint64_t(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kHostErrorIo;
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    open->offset += static_cast<uint64_t>(got);
    return got;
}

int sceWrite(int fd, const void* buffer, int count)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    OpenFile* open = FindLocked(host, fd);
    if (!open) return kHostErrorBadHandle;
    if (!open->writable || !buffer || count < 0) return kHostErrorInvalid;
    int put = 0;
    while (put < count) {
        const ssize_t n = ::pwrite(open->fd, static_cast<const char*>(buffer) + put, size_t(count - put),
                                   static_cast<off_t>(open->offset + uint64_t(put)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += static_cast<int>(n);
    }
    open->offset += static_cast<uint64_t>(put);
    return put == count ? put : kHostErrorIo;
}

std::filesystem::path GetHostRoot()
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    return RootLocked(host);
}

void RemoveAbandonedHostTemporaries()
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    TakeRootLocked(host);
}

void SetHostRoot(const std::filesystem::path& root)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    host.root = root;
    host.rootSet = true;
    host.rootByDefault = false;
    RemoveStaleTemporaries(host.root);
}

bool HostResolvePath(const std::string& name, std::filesystem::path& file)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    return ResolveLocked(host, name, file);
}

bool HostResolvePathUnder(const std::filesystem::path& root, const std::string& name, std::filesystem::path& file)
{
    return ResolveUnder(root, name, file);
}

int HostOpenBeneath(const std::filesystem::path& root, const std::string& name, int openFlags, unsigned mode)
{
    return OpenBeneath(root, name, openFlags, mode);
}

namespace {
// The whole-file writer's: one write at a time, through the same walk each
// time. Made when the program starts, with room for a walk a few
// directories deep, so that the first write (a screen shot in a frame)
// finds it; never destroyed, since an object destroyed at exit may still
// write its file.
struct WholeFileWriter {
    WholeFileWriter()
    {
        constexpr size_t kDepth = 8;
        walk.parts.reserve(kDepth);
        walk.dirs.reserve(kDepth + 1);
        walk.taken.reserve(kDepth);
        walk.pending.reserve(kDepth);
    }
    std::mutex lock;
    BeneathWalk walk;
};

WholeFileWriter& TheWholeFileWriter()
{
    static WholeFileWriter* const writer = new WholeFileWriter;
    return *writer;
}
[[maybe_unused]] WholeFileWriter& g_wholeFileWriterMade = TheWholeFileWriter();

// A whole file through a temporary beside the target; writeAll(fd) writes
// its bytes and answers 0 or the errno of the write that failed.
template <class TWriteAll>
bool WriteWholeFile(const std::string& name, std::string& error, TWriteAll writeAll)
{
    WholeFileWriter& writer = TheWholeFileWriter();
    const std::lock_guard<std::mutex> writing(writer.lock);
    // The root is opened under the host's lock and named only in messages
    // (a copy of its path made then).
    struct stat rootInfo {};
    int rootErrno = 0;
    std::error_code made;
    DirHandle rootDir;
    {
        Host& host = TheHost();
        const std::lock_guard<std::mutex> guard(host.lock);
        const std::filesystem::path& root = RootLocked(host);
        // A root that is missing is made, as the card root is, with the
        // directories above it: the setting's path, links and all (beneath
        // it the walk follows none). A file in the way is refused below.
        if (::stat(root.c_str(), &rootInfo) != 0 && errno == ENOENT) std::filesystem::create_directories(root, made);
        if (::stat(root.c_str(), &rootInfo) != 0) rootErrno = errno;
        else if (S_ISDIR(rootInfo.st_mode)) rootDir = DirHandle(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    auto fail = [&error](const std::filesystem::path& path, const std::string& why) {
        error = host::ShownText(path.string()) + ": " + why;
        return false;
    };
    if (rootErrno != 0 && made)
        return fail(GetHostRoot(), "the host root (ZOV_HOST_ROOT) cannot be made: " + made.message());
    if (rootErrno != 0)
        return fail(GetHostRoot(), std::string("the host root (ZOV_HOST_ROOT) cannot be used: ") +
                                       std::strerror(rootErrno));
    if (!S_ISDIR(rootInfo.st_mode)) return fail(GetHostRoot(), "the host root (ZOV_HOST_ROOT) is not a directory");
    BeneathEntry entry;
    if (!WalkBeneath(std::move(rootDir), name, entry, writer.walk))
        return fail(GetHostRoot() / name, "not beneath the host root (a missing directory on the way, or a name or "
                                          "link that leads out of it)");
    struct stat targetInfo {};
    if (::fstatat(entry.dir.Get(), entry.name.c_str(), &targetInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(targetInfo.st_mode))
        return fail(WalkedPath(GetHostRoot(), writer.walk, entry),
                    "exists and is not a regular file; it is left as it is");

    // A name nobody can know ahead: a file or link planted under it would
    // only make the exclusive create fail, and the next name is tried.
    // The temporary is listed for the signals' clean-up while it exists (a
    // run stopped mid-write leaves nothing), and held while it is written,
    // so a run starting on the same root meanwhile leaves it be.
    char temporary[NAME_MAX + CListedTemporary::kNameExtra + 1];
    CListedTemporary listed;
    const int fd = listed.MakeBeside(entry.dir.Get(), entry.name, temporary, sizeof temporary);
    if (fd < 0)
        return fail(WalkedPath(GetHostRoot(), writer.walk, entry).parent_path(),
                    std::string("cannot create a file there: ") + std::strerror(errno));
    int writeError = writeAll(fd);
    if (::close(fd) != 0 && writeError == 0) writeError = errno;
    if (writeError == 0 && ::renameat(entry.dir.Get(), temporary, entry.dir.Get(), entry.name.c_str()) == 0) {
        listed.Unlist();
        return true;
    }
    const std::string why = writeError ? std::string("cannot write it: ") + std::strerror(writeError)
                                       : std::string("cannot replace it: ") + std::strerror(errno);
    ::unlinkat(entry.dir.Get(), temporary, 0);
    listed.Unlist();
    return fail(WalkedPath(GetHostRoot(), writer.walk, entry), why);
}

// Writes size bytes from data to fd; 0 or the errno of the failure.
int WriteAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : ENOSPC;
        done += size_t(put);
    }
    return 0;
}
}  // namespace

bool HostWriteWholeFile(const std::string& name, const void* data, size_t size, std::string& error)
{
    return WriteWholeFile(name, error, [&](int fd) { return WriteAll(fd, static_cast<const uint8_t*>(data), size); });
}

bool HostWriteWholeFile(const std::string& name, size_t size, PFNHostFillPiece fill, void* context,
                        std::string& error)
{
    return WriteWholeFile(name, error, [&](int fd) {
        uint8_t piece[kHostWholeFilePiece];
        for (size_t offset = 0; offset < size; offset += sizeof piece) {
            const size_t count = std::min(sizeof piece, size - offset);
            fill(context, offset, piece, count);
            if (const int failed = WriteAll(fd, piece, count)) return failed;
        }
        return 0;
    });
}

void HostFailNextReads(uint32_t count)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    host.failReads = count;
}

void HostShortenNextReads(uint32_t count)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    host.shortReads = count;
}

void HostFailNextSeeks(uint32_t count)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    host.failSeeks = count;
}

uint32_t HostOpenHandleCount()
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    return static_cast<uint32_t>(host.files.size());
}
