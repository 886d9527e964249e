#include "platform/host/HostFileIo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cdvd/CdFileSystem.h"

namespace {
struct OpenFile {
    std::filebuf buffer;
    uint64_t offset = 0;
    bool readable = false;
    bool writable = false;
};

struct Host {
    std::mutex lock;
    bool rootSet = false;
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

std::filesystem::path RootLocked(Host& host)
{
    if (!host.rootSet) {
        // By default a directory of its own beside the sample disc, never
        // inside it: what the program writes to "host:" must not become
        // part of the disc. It is made when first needed.
        const char* env = std::getenv("ZOV_HOST_ROOT");
        const bool byDefault = !(env && *env);
        host.root = byDefault ? std::filesystem::path(ZOV_DEFAULT_HOST_ROOT) : std::filesystem::path(env);
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(host.root, ec);
        if (!ec) host.root = absolute;
        if (byDefault) std::filesystem::create_directories(host.root, ec);
        host.rootSet = true;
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

// The entry of dir named part: the exact name when it exists, else the
// first entry that matches without regard to case, else the name as given.
std::filesystem::path MatchEntry(const std::filesystem::path& dir, const std::string& part)
{
    std::error_code ec;
    const std::filesystem::path exact = dir / part;
    if (std::filesystem::exists(exact, ec)) return exact;
    const std::string wanted = Lower(part);
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted) return it->path();
    }
    return exact;
}

bool ResolveUnder(const std::filesystem::path& root, const std::string& name, std::filesystem::path& file)
{
    std::vector<std::string> parts;
    if (!SplitHostName(name, parts)) return false;
    std::filesystem::path path = root;
    for (const std::string& part : parts) path = MatchEntry(path, part);
    file = path;
    return true;
}

bool ResolveLocked(Host& host, const std::string& name, std::filesystem::path& file)
{
    return ResolveUnder(RootLocked(host), name, file);
}

int OpenLocked(Host& host, const std::filesystem::path& file, int flags, bool allowWrite)
{
    const int access = flags & SCE_RDWR;
    const bool wantWrite = access == SCE_WRONLY || access == SCE_RDWR;
    if (wantWrite && !allowWrite) return kHostErrorInvalid;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return kHostErrorNotFound;
    const bool exists = std::filesystem::exists(file, ec);
    if (!exists && !(wantWrite && (flags & SCE_CREAT))) return kHostErrorNotFound;

    auto open = std::make_unique<OpenFile>();
    std::ios::openmode mode = std::ios::binary | std::ios::in;
    if (wantWrite) mode |= std::ios::out;
    if (wantWrite && (!exists || (flags & SCE_TRUNC))) mode |= std::ios::trunc;
    if (!open->buffer.open(file, mode)) return kHostErrorNotFound;
    open->readable = access != SCE_WRONLY;
    open->writable = wantWrite;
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
        if (!ResolveLocked(host, path.substr(prefix), file)) return kHostErrorNotFound;
        return OpenLocked(host, file, flags, true);
    }
    if (StartsWithNoCase(path, "cdrom0:")) {
        // The disc is read-only.
        if (!CdResolveDiscPath(path, file)) return kHostErrorNotFound;
        std::lock_guard<std::mutex> guard(host.lock);
        return OpenLocked(host, file, flags, false);
    }
    return kHostErrorNotFound;
}

int sceClose(int fd)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    auto it = host.files.find(fd);
    if (it == host.files.end()) return kHostErrorBadHandle;
    it->second->buffer.close();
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
        const auto end = open->buffer.pubseekoff(0, std::ios::end, std::ios::in | std::ios::out);
        if (end == std::streampos(-1)) return kHostErrorIo;
        base = static_cast<int64_t>(end);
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
    if (open->buffer.pubseekpos(static_cast<std::streamoff>(open->offset), std::ios::in | std::ios::out) ==
        std::streampos(-1))
        return kHostErrorIo;
    const std::streamsize got = open->buffer.sgetn(static_cast<char*>(buffer), count);
    open->offset += static_cast<uint64_t>(got);
    return static_cast<int>(got);
}

int sceWrite(int fd, const void* buffer, int count)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    OpenFile* open = FindLocked(host, fd);
    if (!open) return kHostErrorBadHandle;
    if (!open->writable || !buffer || count < 0) return kHostErrorInvalid;
    if (open->buffer.pubseekpos(static_cast<std::streamoff>(open->offset), std::ios::in | std::ios::out) ==
        std::streampos(-1))
        return kHostErrorIo;
    const std::streamsize put = open->buffer.sputn(static_cast<const char*>(buffer), count);
    open->buffer.pubsync();
    open->offset += static_cast<uint64_t>(put);
    return put == count ? static_cast<int>(put) : kHostErrorIo;
}

std::filesystem::path GetHostRoot()
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    return RootLocked(host);
}

void SetHostRoot(const std::filesystem::path& root)
{
    Host& host = TheHost();
    std::lock_guard<std::mutex> guard(host.lock);
    host.root = root;
    host.rootSet = true;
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
