#include "platform/memcard/McCardStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

#ifndef ZOV_DEFAULT_CARD_ROOT
#define ZOV_DEFAULT_CARD_ROOT "memcard"
#endif

namespace mc {
namespace fs = std::filesystem;

namespace {

struct Book {
    int32_t type = kCardNone;
    int32_t formatted = 0;
    uint32_t serial = 0;
    uint32_t reserved = 0;  // clusters held back by the fill seam
};

struct Handle {
    bool used = false;
    int32_t port = 0;
    std::vector<std::string> path;
    uint32_t position = 0;
    int32_t mode = 0;
};

struct Listing {
    std::vector<McDirEntry> entries;
    size_t next = 0;
};

struct PortState {
    std::vector<std::string> cwd;
    Listing listing;
    bool seen = false;
    uint32_t lastSerial = 0;
    bool stopArmed = false;
    uint32_t stopBudget = 0;
};

struct Store {
    std::mutex mu;
    fs::path testRoot;
    bool rootChecked = false;
    bool rootUsable = false;
    fs::path root;
    Handle handles[kMaxHandles];
    PortState ports[kPortCount];
    bool failNext = false;
    uint32_t serialCounter = 0;
};

Store& S()
{
    static Store* store = new Store;
    return *store;
}

void ForgetSessionLocked(Store& s)
{
    for (Handle& h : s.handles) h = Handle{};
    for (PortState& p : s.ports) p = PortState{};
    s.failNext = false;
}

bool ValidPort(int32_t port) { return port >= 0 && port < kPortCount; }

fs::path PortDir(const Store& s, int32_t port) { return s.root / ("port" + std::to_string(port)); }
fs::path BookPath(const Store& s, int32_t port) { return s.root / ("port" + std::to_string(port) + ".card"); }
fs::path TempDir(const Store& s) { return s.root / ".tmp"; }

uint32_t NewSerial(Store& s, uint32_t old)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    uint32_t serial = uint32_t(now) ^ (++s.serialCounter * 0x9E3779B9u);
    if (serial == 0 || serial == old) serial = old + 1 ? old + 1 : 1;
    return serial;
}

bool WriteBookLocked(Store& s, int32_t port, const Book& book)
{
    const std::string text = "type " + std::to_string(book.type) + "\nformatted " + std::to_string(book.formatted) +
                             "\nserial " + std::to_string(book.serial) + "\nreserved " +
                             std::to_string(book.reserved) + "\n";
    return WriteHostFileAtomically(BookPath(s, port), TempDir(s), reinterpret_cast<const uint8_t*>(text.data()),
                                   text.size());
}

// The socket's bookkeeping. A socket never written holds the default:
// port 0 a formatted, empty card (written at once), port 1 nothing.
Book ReadBookLocked(Store& s, int32_t port)
{
    Book book;
    std::ifstream in(BookPath(s, port));
    if (!in) {
        if (port == 0) {
            book = Book{kCardMemory, 1, NewSerial(s, 0), 0};
            std::error_code ec;
            fs::create_directories(PortDir(s, port), ec);
            WriteBookLocked(s, port, book);
        }
        return book;
    }
    std::string key;
    int64_t value = 0;
    Book read;
    int fields = 0;
    while (in >> key >> value) {
        if (value < 0 || value > 0xFFFFFFFFll) return Book{};
        if (key == "type") read.type = int32_t(value), ++fields;
        else if (key == "formatted") read.formatted = value ? 1 : 0, ++fields;
        else if (key == "serial") read.serial = uint32_t(value), ++fields;
        else if (key == "reserved") read.reserved = uint32_t(value), ++fields;
    }
    // Damaged bookkeeping reads as an empty socket.
    if (fields != 4 || read.type < 0 || read.type > kCardOther) return Book{};
    return read;
}

// The root is made and checked at the first request; a root that cannot be
// used is named once and every socket then reads as empty.
bool EnsureRootLocked(Store& s)
{
    if (s.rootChecked) return s.rootUsable;
    s.rootChecked = true;
    s.root = McCardRoot();
    std::error_code ec;
    fs::create_directories(s.root, ec);
    std::string why;
    if (ec) why = ec.message();
    else if (!fs::is_directory(s.root, ec)) why = "not a directory";
    else {
        fs::create_directories(TempDir(s), ec);
        // What a run killed while writing left behind never became a file.
        std::error_code ignored;
        for (fs::directory_iterator it(TempDir(s), ignored), end; !ignored && it != end; it.increment(ignored))
            fs::remove(it->path(), ignored);
        if (ec || ::access(TempDir(s).c_str(), W_OK) != 0 || ::access(s.root.c_str(), W_OK) != 0)
            why = ec ? ec.message() : std::strerror(errno);
    }
    s.rootUsable = why.empty();
    if (!s.rootUsable)
        std::fprintf(stderr, "%s: the memory-card root (ZOV_CARD_ROOT) cannot be used: %s; the game runs without saves\n",
                     s.root.c_str(), why.c_str());
    return s.rootUsable;
}

bool TakeFailure(Store& s)
{
    if (!s.failNext) return false;
    s.failNext = false;
    return true;
}

bool ValidComponent(const std::string& part)
{
    return !part.empty() && part != "." && part != ".." && part.size() <= kMaxNameLength &&
           part.find('\0') == std::string::npos;
}

// A card name as components from the card's top; false for a name that
// would leave the card or names nothing.
bool Resolve(const PortState& p, const std::string& name, std::vector<std::string>& out)
{
    if (name.empty()) return false;
    size_t begin = 0;
    if (name[0] == '/') {
        out.clear();
        begin = 1;
        if (name.size() == 1) return true;
    } else {
        out = p.cwd;
    }
    while (true) {
        const size_t end = name.find('/', begin);
        const std::string part = name.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!ValidComponent(part)) return false;
        out.push_back(part);
        if (end == std::string::npos) return true;
        begin = end + 1;
    }
}

fs::path HostPath(const Store& s, int32_t port, const std::vector<std::string>& parts)
{
    fs::path path = PortDir(s, port);
    for (const std::string& part : parts) path /= part;
    return path;
}

uint32_t FileClusters(uint64_t size) { return std::max<uint32_t>(1, uint32_t((size + kClusterSize - 1) / kClusterSize)); }

uint32_t UsedClusters(const Store& s, int32_t port)
{
    uint32_t used = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(PortDir(s, port), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_directory(sizeError)) used += 1;
        else used += FileClusters(it->file_size(sizeError));
    }
    return used;
}

uint32_t FreeClusters(const Store& s, int32_t port, const Book& book)
{
    if (!book.formatted) return 0;
    const uint64_t held = uint64_t(UsedClusters(s, port)) + book.reserved;
    return held >= kFormattedFreeClusters ? 0 : uint32_t(kFormattedFreeClusters - held);
}

// The socket's card when it is a formatted card of this platform.
int32_t UsableCard(Store& s, int32_t port, Book& book)
{
    if (!ValidPort(port) || !EnsureRootLocked(s)) return kMcErrNoCard;
    book = ReadBookLocked(s, port);
    if (book.type != kCardMemory) return kMcErrNoCard;
    if (!book.formatted) return kMcErrUnformatted;
    return kMcOk;
}

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void CloseHandlesOf(Store& s, int32_t port)
{
    for (Handle& h : s.handles)
        if (h.used && h.port == port) h = Handle{};
    s.ports[port].listing = Listing{};
}

void EmptyCardLocked(Store& s, int32_t port)
{
    std::error_code ec;
    fs::remove_all(PortDir(s, port), ec);
    fs::create_directories(PortDir(s, port), ec);
    CloseHandlesOf(s, port);
    s.ports[port].cwd.clear();
}

Handle* FindHandle(Store& s, int32_t handle)
{
    if (handle < 0 || handle >= kMaxHandles || !s.handles[handle].used) return nullptr;
    return &s.handles[handle];
}

bool Matches(const char* pattern, const char* text)
{
    while (*pattern) {
        if (*pattern == '*') {
            for (const char* t = text;; ++t) {
                if (Matches(pattern + 1, t)) return true;
                if (!*t) return false;
            }
        }
        if (!*text || (*pattern != '?' && *pattern != *text)) return false;
        ++pattern;
        ++text;
    }
    return !*text;
}

// The start of a request on a named entry: the scripted failure, a usable
// card and a name on it. kMcOk with the name's components and host path.
int32_t BeginNamed(Store& s, int32_t port, const std::string& name, Book& book, std::vector<std::string>& parts,
                   fs::path& path)
{
    if (TakeFailure(s)) return kMcErrFailed;
    if (const int32_t r = UsableCard(s, port, book)) return r;
    if (!Resolve(s.ports[port], name, parts) || parts.empty()) return kMcErrNoEntry;
    path = HostPath(s, port, parts);
    return kMcOk;
}

McDirEntry MakeEntry(const std::string& name, bool directory, uint64_t size)
{
    McDirEntry entry{};
    entry.fileSizeByte = directory ? 0 : uint32_t(size);
    entry.attrFile = uint16_t(kAttrExists | (directory ? kAttrDirectory : kAttrFile));
    std::memcpy(entry.entryName, name.data(), std::min<size_t>(name.size(), kMaxNameLength));
    return entry;
}

}  // namespace

namespace {
std::atomic<bool> g_hostSync{true};
}  // namespace

void SetMcHostSync(bool sync) { g_hostSync = sync; }

bool WriteHostFileAtomically(const fs::path& target, const fs::path& tempDirectory, const uint8_t* data, size_t size)
{
    std::string name = (tempDirectory / "w.XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    ok = ok && (!g_hostSync || ::fdatasync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(name.c_str());
    return ok;
}

fs::path McCardRoot()
{
    fs::path root;
    {
        Store& s = S();
        if (!s.testRoot.empty()) return s.testRoot;
    }
    const char* env = std::getenv("ZOV_CARD_ROOT");
    root = (env && *env) ? fs::path(env) : fs::path(ZOV_DEFAULT_CARD_ROOT);
    std::error_code ec;
    const fs::path absolute = fs::absolute(root, ec);
    return ec ? root : absolute;
}

int32_t McCardInfo(int32_t port, McInfo& info)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    info = McInfo{};
    if (TakeFailure(s)) return kMcErrFailed;
    if (!ValidPort(port)) return kMcErrFailed;
    PortState& p = s.ports[port];
    const Book book = EnsureRootLocked(s) ? ReadBookLocked(s, port) : Book{};
    if (book.type == kCardNone) {
        p.seen = false;
        return kInfoNoCard;
    }
    info.type = book.type;
    if (book.type == kCardMemory) {
        info.formatted = book.formatted;
        info.freeClusters = int32_t(FreeClusters(s, port, book));
    }
    const bool same = p.seen && p.lastSerial == book.serial;
    p.seen = true;
    p.lastSerial = book.serial;
    return same ? kInfoSameCard : (info.formatted ? kInfoNewFormatted : kInfoNewUnformatted);
}

int32_t McCardOpen(int32_t port, const std::string& name, int32_t mode)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    Book book;
    std::vector<std::string> parts;
    fs::path path;
    if (const int32_t r = BeginNamed(s, port, name, book, parts, path)) return r;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return kMcErrNoEntry;
    if (!fs::is_directory(path.parent_path(), ec)) return kMcErrNoEntry;
    int32_t slot = -1;
    for (int32_t i = 0; i < kMaxHandles && slot < 0; ++i)
        if (!s.handles[i].used) slot = i;
    if (slot < 0) return kMcErrTooManyFiles;
    const bool exists = fs::is_regular_file(path, ec);
    if (!exists && !(mode & kMcCreate)) return kMcErrNoEntry;
    if (!exists && FreeClusters(s, port, book) < 1) return kMcErrFull;
    // Creating over an existing file empties it: a shorter file written
    // over a longer one must not keep the older tail.
    if ((!exists || (mode & kMcCreate)) && !WriteHostFileAtomically(path, TempDir(s), nullptr, 0))
        return kMcErrFailed;
    s.handles[slot] = Handle{true, port, parts, 0, mode};
    return slot;
}

int32_t McCardClose(int32_t handle)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h) return kMcErrBadHandle;
    *h = Handle{};
    return kMcOk;
}

int32_t McCardRead(int32_t handle, uint8_t* buffer, int32_t size)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h || !(h->mode & kMcRead) || size < 0) return kMcErrBadHandle;
    Book book;
    if (const int32_t r = UsableCard(s, h->port, book)) return r;
    std::ifstream in(HostPath(s, h->port, h->path), std::ios::binary);
    if (!in) return kMcErrNoEntry;
    in.seekg(0, std::ios::end);
    const uint64_t length = uint64_t(in.tellg());
    if (h->position >= length || size == 0) return 0;
    const uint32_t count = uint32_t(std::min<uint64_t>(uint64_t(size), length - h->position));
    in.seekg(std::streamoff(h->position));
    in.read(reinterpret_cast<char*>(buffer), count);
    if (uint32_t(in.gcount()) != count) return kMcErrFailed;
    h->position += count;
    return int32_t(count);
}

int32_t McCardWrite(int32_t handle, const uint8_t* data, int32_t size)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h || !(h->mode & (kMcWrite | kMcCreate)) || size < 0) return kMcErrBadHandle;
    Book book;
    if (const int32_t r = UsableCard(s, h->port, book)) return r;
    const fs::path path = HostPath(s, h->port, h->path);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return kMcErrNoEntry;
    const uint64_t end = uint64_t(h->position) + uint32_t(size);
    const uint32_t before = FileClusters(bytes.size());
    const uint32_t after = FileClusters(std::max<uint64_t>(bytes.size(), end));
    if (after > before && after - before > FreeClusters(s, h->port, book)) return kMcErrFull;
    PortState& p = s.ports[h->port];
    uint32_t count = uint32_t(size);
    bool pulled = false;
    if (p.stopArmed) {
        if (count > p.stopBudget) {
            count = p.stopBudget;
            pulled = true;
        }
        p.stopBudget -= count;
    }
    if (bytes.size() < uint64_t(h->position) + count) bytes.resize(size_t(h->position) + count);
    if (count) std::memcpy(bytes.data() + h->position, data, count);
    if ((count || !pulled) && !WriteHostFileAtomically(path, TempDir(s), bytes.data(), bytes.size()))
        return kMcErrFailed;
    if (pulled) {
        p.stopArmed = false;
        book.type = kCardNone;
        const int32_t port = h->port;
        WriteBookLocked(s, port, book);
        CloseHandlesOf(s, port);
        return kMcErrNoCard;
    }
    h->position += count;
    return int32_t(count);
}

int32_t McCardSeek(int32_t handle, int32_t offset, int32_t origin)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h) return kMcErrBadHandle;
    int64_t base = 0;
    if (origin == 1) base = h->position;
    else if (origin == 2) {
        std::error_code ec;
        const uint64_t size = fs::file_size(HostPath(s, h->port, h->path), ec);
        if (ec) return kMcErrNoEntry;
        base = int64_t(size);
    } else if (origin != 0) return kMcErrFailed;
    const int64_t position = base + offset;
    if (position < 0 || position > 0x7FFFFFFF) return kMcErrFailed;
    h->position = uint32_t(position);
    return int32_t(position);
}

int32_t McCardMakeDirectory(int32_t port, const std::string& name)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    Book book;
    std::vector<std::string> parts;
    fs::path path;
    if (const int32_t r = BeginNamed(s, port, name, book, parts, path)) return r;
    std::error_code ec;
    if (fs::exists(path, ec)) return kMcErrExists;
    if (!fs::is_directory(path.parent_path(), ec)) return kMcErrNoEntry;
    if (FreeClusters(s, port, book) < 1) return kMcErrFull;
    return fs::create_directory(path, ec) && !ec ? kMcOk : kMcErrFailed;
}

int32_t McCardChangeDirectory(int32_t port, const std::string& name, std::string& previous)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (TakeFailure(s)) return kMcErrFailed;
    Book book;
    if (const int32_t r = UsableCard(s, port, book)) return r;
    PortState& p = s.ports[port];
    std::vector<std::string> parts;
    std::error_code ec;
    if (!Resolve(p, name, parts) || !fs::is_directory(HostPath(s, port, parts), ec)) return kMcErrNoEntry;
    previous = "/";
    for (size_t i = 0; i < p.cwd.size(); ++i) previous += (i ? "/" : "") + p.cwd[i];
    p.cwd = parts;
    return kMcOk;
}

int32_t McCardListDirectory(int32_t port, const std::string& pattern, uint32_t mode, int32_t maxEntries,
                            std::vector<McDirEntry>& entries)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    entries.clear();
    if (TakeFailure(s)) return kMcErrFailed;
    Book book;
    if (const int32_t r = UsableCard(s, port, book)) return r;
    PortState& p = s.ports[port];
    if (mode == 0) {
        p.listing = Listing{};
        const size_t slash = pattern.rfind('/');
        const std::string leaf = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        const std::string dirName = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
        std::vector<std::string> dir = p.cwd;
        if (slash == 0) dir.clear();
        else if (!dirName.empty() && !Resolve(p, dirName, dir)) return kMcErrNoEntry;
        if (leaf.empty() || leaf.size() > kMaxNameLength || leaf == "." || leaf == "..") return kMcErrNoEntry;
        std::error_code ec;
        const fs::path host = HostPath(s, port, dir);
        if (!fs::is_directory(host, ec)) return kMcErrNoEntry;
        std::vector<std::string> names;
        for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (Matches(leaf.c_str(), name.c_str())) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::error_code e;
            const bool directory = fs::is_directory(host / name, e);
            p.listing.entries.push_back(MakeEntry(name, directory, directory ? 0 : fs::file_size(host / name, e)));
        }
    }
    const size_t room = size_t(std::max(0, maxEntries));
    while (entries.size() < room && p.listing.next < p.listing.entries.size())
        entries.push_back(p.listing.entries[p.listing.next++]);
    return int32_t(entries.size());
}

int32_t McCardRename(int32_t port, const std::string& oldName, const std::string& newName)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    Book book;
    std::vector<std::string> parts;
    fs::path from;
    if (const int32_t r = BeginNamed(s, port, oldName, book, parts, from)) return r;
    if (!ValidComponent(newName) || newName.find('/') != std::string::npos) return kMcErrNoEntry;
    const fs::path to = from.parent_path() / newName;
    std::error_code ec;
    if (!fs::exists(from, ec)) return kMcErrNoEntry;
    if (fs::exists(to, ec)) return kMcErrExists;
    fs::rename(from, to, ec);
    return ec ? kMcErrFailed : kMcOk;
}

int32_t McCardDelete(int32_t port, const std::string& name)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    Book book;
    std::vector<std::string> parts;
    fs::path path;
    if (const int32_t r = BeginNamed(s, port, name, book, parts, path)) return r;
    std::error_code ec;
    if (!fs::exists(path, ec)) return kMcErrNoEntry;
    if (fs::is_directory(path, ec) && !fs::is_empty(path, ec)) return kMcErrNotEmpty;
    return fs::remove(path, ec) && !ec ? kMcOk : kMcErrFailed;
}

namespace {
int32_t SetFormatLocked(int32_t port, bool formatted)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (TakeFailure(s)) return kMcErrFailed;
    if (!ValidPort(port) || !EnsureRootLocked(s)) return kMcErrNoCard;
    Book book = ReadBookLocked(s, port);
    if (book.type != kCardMemory) return kMcErrNoCard;
    EmptyCardLocked(s, port);
    book.formatted = formatted ? 1 : 0;
    book.reserved = 0;
    return WriteBookLocked(s, port, book) ? kMcOk : kMcErrFailed;
}
}  // namespace

int32_t McCardFormat(int32_t port) { return SetFormatLocked(port, true); }
int32_t McCardUnformat(int32_t port) { return SetFormatLocked(port, false); }

// ------------------------------------------------------------ test seams

void SetMcCardRootForTests(const fs::path& root)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.testRoot = root;
    s.rootChecked = false;
    ForgetSessionLocked(s);
}

void ResetMcCardStore()
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.rootChecked = false;
    ForgetSessionLocked(s);
}

namespace {
// Runs a seam on the socket's bookkeeping (the root made first).
template <class Fn>
void EditBook(int32_t port, Fn fn)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (!ValidPort(port) || !EnsureRootLocked(s)) return;
    Book book = ReadBookLocked(s, port);
    fn(s, book);
    WriteBookLocked(s, port, book);
}
}  // namespace

void InsertMcCard(int32_t port, int32_t type, bool formatted)
{
    EditBook(port, [&](Store& s, Book& book) {
        std::error_code ec;
        fs::create_directories(PortDir(s, port), ec);
        book.type = type;
        book.formatted = formatted ? 1 : 0;
        book.serial = NewSerial(s, book.serial);
        CloseHandlesOf(s, port);
        s.ports[port].cwd.clear();
    });
}

void RemoveMcCard(int32_t port)
{
    EditBook(port, [&](Store& s, Book& book) {
        book.type = kCardNone;
        CloseHandlesOf(s, port);
    });
}

void SwapMcCard(int32_t port)
{
    EditBook(port, [&](Store& s, Book& book) {
        EmptyCardLocked(s, port);
        book = Book{kCardMemory, 1, NewSerial(s, book.serial), 0};
    });
}

void FillMcCard(int32_t port, uint32_t freeClusters)
{
    EditBook(port, [&](Store& s, Book& book) {
        const uint32_t used = UsedClusters(s, port);
        const uint32_t room = used >= kFormattedFreeClusters ? 0 : kFormattedFreeClusters - used;
        book.reserved = room > freeClusters ? room - freeClusters : 0;
    });
}

void FailNextMcRequest()
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    s.failNext = true;
}

void StopMcWriteAfter(int32_t port, uint32_t bytes)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (!ValidPort(port)) return;
    s.ports[port].stopArmed = true;
    s.ports[port].stopBudget = bytes;
}

bool ReadMcCardFile(int32_t port, const std::string& path, std::vector<uint8_t>& bytes)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    std::vector<std::string> parts;
    if (!ValidPort(port) || !EnsureRootLocked(s) || !Resolve(PortState{}, "/" + path.substr(path.rfind('/', 0) == 0), parts))
        return false;
    std::error_code ec;
    const fs::path host = HostPath(s, port, parts);
    return fs::is_regular_file(host, ec) && ReadWholeFile(host, bytes);
}

bool WriteMcCardFile(int32_t port, const std::string& path, const std::vector<uint8_t>& bytes)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    std::vector<std::string> parts;
    if (!ValidPort(port) || !EnsureRootLocked(s) || !Resolve(PortState{}, "/" + path.substr(path.rfind('/', 0) == 0), parts) ||
        parts.empty())
        return false;
    const fs::path host = HostPath(s, port, parts);
    std::error_code ec;
    fs::create_directories(host.parent_path(), ec);
    return WriteHostFileAtomically(host, TempDir(s), bytes.data(), bytes.size());
}

std::vector<std::string> ListMcCard(int32_t port)
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    std::vector<std::string> names;
    if (!ValidPort(port) || !EnsureRootLocked(s)) return names;
    const fs::path top = PortDir(s, port);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
        names.push_back("/" + fs::relative(it->path(), top, ec).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mc
