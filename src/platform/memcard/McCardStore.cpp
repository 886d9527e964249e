#include "platform/memcard/McCardStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/ListedTemporary.h"
#include "platform/host/ShownText.h"

#ifndef ZOV_DEFAULT_CARD_ROOT
#define ZOV_DEFAULT_CARD_ROOT "memcard"
#endif

namespace mc {
namespace fs = std::filesystem;

namespace {

// Components of a host path beneath the card root ("port0", "BASLUS-47719").
using Parts = std::vector<std::string>;

// Bookkeeping larger than this is not the store's.
constexpr size_t kMaxBookBytes = 4096;
// Directories nested deeper than this beneath a socket are not a card's.
constexpr int kMaxDepth = 64;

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
    std::set<std::string> namedLinks;  // links already named on the error stream
    std::string problem;               // what the current request found wrong on the host
};

Store& S()
{
    static Store* store = new Store;
    return *store;
}

// One request (or seam) on the store: holds its lock, and starts with no
// problem noted.
struct Request {
    Store& s;
    std::lock_guard<std::mutex> lock;
    Request() : s(S()), lock(s.mu) { s.problem.clear(); }
};

void ForgetSessionLocked(Store& s)
{
    for (Handle& h : s.handles) h = Handle{};
    for (PortState& p : s.ports) p = PortState{};
    s.failNext = false;
    s.namedLinks.clear();
}

bool ValidPort(int32_t port) { return port >= 0 && port < kPortCount; }

std::string PortName(int32_t port) { return "port" + std::to_string(port); }
std::string BookName(int32_t port) { return PortName(port) + ".card"; }
constexpr const char* kTempName = ".tmp";

// The host path of the first count components (all by default), for messages.
fs::path HostPath(const Store& s, const Parts& parts, size_t count = size_t(-1))
{
    fs::path path = s.root;
    for (size_t i = 0; i < parts.size() && i < count; ++i) path /= parts[i];
    return path;
}

// The socket's components followed by a card name's.
Parts CardParts(int32_t port, const std::vector<std::string>& name)
{
    Parts parts{PortName(port)};
    parts.insert(parts.end(), name.begin(), name.end());
    return parts;
}

// ------------------------------------------------------------ host access
// Every host file and directory of a card is reached from the root one
// component at a time, each opened relative to its directory with
// O_NOFOLLOW: no link is followed, on any component, so nothing outside the
// root is read, written, renamed or removed however the root is laid out or
// changed meanwhile. A link where the card keeps a file or a directory is
// refused (named once on the error stream) and left as it is.

// A descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    void Reset()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// A host path as a message shows it: its names are anyone's to choose.
std::string Shown(const fs::path& path) { return host::ShownText(path.string()); }

// The first problem a request meets is the one it reports.
void NoteProblem(Store& s, const std::string& text)
{
    if (s.problem.empty()) s.problem = text;
}

void NoteHostError(Store& s, const char* doing, const fs::path& path, int error)
{
    NoteProblem(s, std::string(doing) + " " + Shown(path) + ": " + std::strerror(error));
}

void RefuseLink(Store& s, const fs::path& path)
{
    NoteProblem(s, Shown(path) + " is a symbolic link, which the memory card refuses");
    if (s.namedLinks.insert(path.string()).second)
        std::fprintf(stderr,
                     "%s: a symbolic link in the memory-card root (ZOV_CARD_ROOT), where the card keeps its files; "
                     "refused: nothing is read, written or removed through it\n",
                     Shown(path).c_str());
}

enum class Kind { kMissing, kFile, kDirectory, kLink, kOther };

struct Entry {
    Kind kind = Kind::kMissing;
    uint64_t size = 0;
};

// An entry of an open directory as it is: a link is a link.
Entry EntryAt(int dir, const std::string& name)
{
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry{errno == ENOENT ? Kind::kMissing : Kind::kOther, 0};
    if (S_ISLNK(info.st_mode)) return Entry{Kind::kLink, 0};
    if (S_ISDIR(info.st_mode)) return Entry{Kind::kDirectory, 0};
    if (S_ISREG(info.st_mode)) return Entry{Kind::kFile, uint64_t(info.st_size)};
    return Entry{Kind::kOther, 0};
}

// The names in an open directory (not "." and ".."), sorted.
std::vector<std::string> NamesIn(int dir)
{
    std::vector<std::string> names;
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return names;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(list);
    std::sort(names.begin(), names.end());
    return names;
}

Fd OpenRoot(Store& s)
{
    Fd root(::open(s.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid()) NoteHostError(s, "opening", s.root, errno);
    return root;
}

// The directory name inside dir, never through a link; made first when
// missing and make is set. kMcOk, kMcErrNoEntry (missing, not a directory,
// a link) or kMcErrFailed (the host refused).
int32_t OpenDirectoryAt(Store& s, int dir, const std::string& name, const fs::path& host, bool make, Fd& out)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        out = Fd(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (out.Valid()) return kMcOk;
        const int error = errno;
        switch (EntryAt(dir, name).kind) {
        case Kind::kLink: RefuseLink(s, host); return kMcErrNoEntry;
        case Kind::kMissing:
            if (!make) return kMcErrNoEntry;
            if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) {
                NoteHostError(s, "making", host, errno);
                return kMcErrFailed;
            }
            break;  // made: open it
        case Kind::kDirectory: NoteHostError(s, "opening", host, error); return kMcErrFailed;
        default: NoteProblem(s, Shown(host) + " is not a directory"); return kMcErrNoEntry;
        }
    }
    return kMcErrNoEntry;
}

// The directory of the first count components, walked from the root.
int32_t OpenDirectory(Store& s, const Parts& parts, size_t count, bool make, Fd& out)
{
    Fd dir = OpenRoot(s);
    if (!dir.Valid()) return kMcErrFailed;
    for (size_t i = 0; i < count; ++i) {
        Fd next;
        if (const int32_t r = OpenDirectoryAt(s, dir.Get(), parts[i], HostPath(s, parts, i + 1), make, next)) return r;
        dir = std::move(next);
    }
    out = std::move(dir);
    return kMcOk;
}

// The last of parts: its directory opened and what it is. A link there is
// refused (kMcErrNoEntry).
struct Place {
    Fd dir;
    std::string name;
    fs::path host;
    Entry entry;
};

int32_t Locate(Store& s, const Parts& parts, bool makeParents, Place& place)
{
    if (parts.empty()) return kMcErrNoEntry;
    if (const int32_t r = OpenDirectory(s, parts, parts.size() - 1, makeParents, place.dir)) return r;
    place.name = parts.back();
    place.host = HostPath(s, parts);
    place.entry = EntryAt(place.dir.Get(), place.name);
    if (place.entry.kind == Kind::kLink) {
        RefuseLink(s, place.host);
        return kMcErrNoEntry;
    }
    return kMcOk;
}

// A located file's bytes.
int32_t ReadFileAt(Store& s, const Place& place, std::vector<uint8_t>& bytes, size_t most = size_t(-1))
{
    if (place.entry.kind == Kind::kMissing) return kMcErrNoEntry;
    if (place.entry.kind != Kind::kFile) {
        NoteProblem(s, Shown(place.host) + " is not a file");
        return kMcErrNoEntry;
    }
    // O_NONBLOCK: a file put in its place meanwhile that is a FIFO does not
    // hold the card up.
    Fd file(::openat(place.dir.Get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno == ELOOP) {
            RefuseLink(s, place.host);
            return kMcErrNoEntry;
        }
        NoteHostError(s, "opening", place.host, errno);
        return kMcErrFailed;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        NoteProblem(s, Shown(place.host) + " is not a file");
        return kMcErrNoEntry;
    }
    if (uint64_t(info.st_size) > most) {
        NoteProblem(s, Shown(place.host) + " is too large");
        return kMcErrFailed;
    }
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(file.Get(), bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            NoteHostError(s, "reading", place.host, errno);
            return kMcErrFailed;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        done += size_t(n);
    }
    bytes.resize(done);
    return kMcOk;
}

std::atomic<bool> g_hostSync{true};
std::atomic<uint32_t> g_hostWriteDelayMicros{0};

// A name for a temporary file: "w." and six letters or digits.
std::string TemporaryName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}() ^ uint64_t(::getpid())};
    uint64_t bits = random() ^ (++counter * 0x9E3779B97F4A7C15ull);
    std::string name = "w.";
    for (int i = 0; i < 6; ++i, bits /= 62) name += kLetters[bits % 62];
    return name;
}

bool IsTemporaryName(const std::string& name) { return name.size() == 8 && name.compare(0, 2, "w.") == 0; }

// Writes the bytes to a new file in tempDir (made exclusively, so no file
// or link planted there is opened), syncs them, and renames the file over
// name in dir. false with the failing step and errno.
bool WriteThenRename(int tempDir, int dir, const std::string& name, const uint8_t* data, size_t size,
                     const char*& step, int& error)
{
    std::string temporary;
    int fd = -1;
    // Listed for the signals' clean-up while it exists; what a run killed
    // outright leaves is cleared when the root is next taken.
    CListedTemporary listed;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName();
        fd = listed.Make(tempDir, temporary.c_str(), [&] {
            return ::openat(tempDir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        step = "making a temporary file for";
        error = errno;
        return false;
    }
    bool ok = true;
    size_t done = 0;
    step = "writing";
    while (ok && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            error = n < 0 ? errno : EIO;
        } else {
            done += size_t(n);
        }
    }
    if (ok && g_hostSync && ::fdatasync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (const uint32_t micros = g_hostWriteDelayMicros.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::renameat(tempDir, temporary.c_str(), dir, name.c_str()) != 0) {
        ok = false;
        step = "renaming the new file over";
        error = errno;
    }
    if (!ok) ::unlinkat(tempDir, temporary.c_str(), 0);
    return ok;
}

// Replaces the file name in dir with the bytes, whole: a process killed at
// any moment leaves either the old file or the new one. What is there must
// be a file or nothing; anything else is left alone.
int32_t ReplaceFileAt(Store& s, int dir, const std::string& name, const fs::path& host, const uint8_t* data,
                      size_t size)
{
    switch (EntryAt(dir, name).kind) {
    case Kind::kMissing:
    case Kind::kFile: break;
    case Kind::kLink: RefuseLink(s, host); return kMcErrNoEntry;
    default: NoteProblem(s, Shown(host) + " is not a file"); return kMcErrNoEntry;
    }
    Fd root = OpenRoot(s);
    Fd temp;
    if (!root.Valid() || OpenDirectoryAt(s, root.Get(), kTempName, s.root / kTempName, false, temp) != kMcOk)
        return kMcErrFailed;
    const char* step = "";
    int error = 0;
    if (WriteThenRename(temp.Get(), dir, name, data, size, step, error)) return kMcOk;
    NoteHostError(s, step, host, error);
    return kMcErrFailed;
}

int32_t ReplaceFile(Store& s, const Place& place, const uint8_t* data, size_t size)
{
    return ReplaceFileAt(s, place.dir.Get(), place.name, place.host, data, size);
}

// Walks everything beneath dir, depth first: every link found is refused
// (named once) and left, and a tree nested too deeply is not walked; either
// makes the answer false. With remove, what can be removed is removed;
// without it nothing is changed, so a caller learns first whether the whole
// tree could go.
bool ClearTreeAt(Store& s, int dir, const fs::path& host, int depth, bool remove)
{
    if (depth > kMaxDepth) {
        NoteProblem(s, Shown(host) + " is nested too deeply");
        return false;
    }
    bool clear = true;
    for (const std::string& name : NamesIn(dir)) {
        const Entry entry = EntryAt(dir, name);
        if (entry.kind == Kind::kLink) {
            RefuseLink(s, host / name);
            clear = false;
        } else if (entry.kind == Kind::kDirectory) {
            Fd sub;
            if (OpenDirectoryAt(s, dir, name, host / name, false, sub) != kMcOk ||
                !ClearTreeAt(s, sub.Get(), host / name, depth + 1, remove)) {
                clear = false;
            } else if (remove && ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) {
                NoteHostError(s, "removing", host / name, errno);
                clear = false;
            }
        } else if (remove && entry.kind != Kind::kMissing && ::unlinkat(dir, name.c_str(), 0) != 0) {
            NoteHostError(s, "removing", host / name, errno);
            clear = false;
        }
    }
    return clear;
}

// Visits every file and directory beneath dir (depth first, in name order)
// with its path from the socket's top; links are refused and skipped.
template <class Fn>
void WalkCardAt(Store& s, int dir, const fs::path& host, const std::string& card, int depth, Fn&& visit)
{
    if (depth > kMaxDepth) return;
    for (const std::string& name : NamesIn(dir)) {
        const Entry entry = EntryAt(dir, name);
        if (entry.kind == Kind::kLink) {
            RefuseLink(s, host / name);
        } else if (entry.kind == Kind::kFile) {
            visit(card + "/" + name, entry);
        } else if (entry.kind == Kind::kDirectory) {
            visit(card + "/" + name, entry);
            Fd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.Valid()) WalkCardAt(s, sub.Get(), host / name, card + "/" + name, depth + 1, visit);
        }
    }
}

template <class Fn>
void WalkCard(Store& s, int32_t port, Fn&& visit)
{
    const Parts top{PortName(port)};
    Fd dir;
    if (OpenDirectory(s, top, 1, false, dir) == kMcOk) WalkCardAt(s, dir.Get(), HostPath(s, top), "", 0, visit);
}

// ------------------------------------------------------------ the cards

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
    Place place;
    return Locate(s, {BookName(port)}, false, place) == kMcOk &&
           ReplaceFile(s, place, reinterpret_cast<const uint8_t*>(text.data()), text.size()) == kMcOk;
}

// The socket's bookkeeping. A socket never written holds the default:
// port 0 a formatted, empty card (written at once), port 1 nothing.
// Bookkeeping that cannot be read, or a link in its place, reads as an
// empty socket and is left as it is.
Book ReadBookLocked(Store& s, int32_t port)
{
    Place place;
    if (Locate(s, {BookName(port)}, false, place) != kMcOk) return Book{};
    if (place.entry.kind == Kind::kMissing) {
        Book book;
        if (port == 0) {
            book = Book{kCardMemory, 1, NewSerial(s, 0), 0};
            Fd dir;
            OpenDirectory(s, {PortName(port)}, 1, true, dir);
            WriteBookLocked(s, port, book);
        }
        return book;
    }
    std::vector<uint8_t> bytes;
    if (ReadFileAt(s, place, bytes, kMaxBookBytes) != kMcOk) return Book{};
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string key;
    int64_t value = 0;
    Book read;
    int fields = 0;
    bool inRange = true;
    while (inRange && in >> key >> value) {
        inRange = value >= 0 && value <= 0xFFFFFFFFll;
        if (key == "type") read.type = int32_t(value), ++fields;
        else if (key == "formatted") read.formatted = value ? 1 : 0, ++fields;
        else if (key == "serial") read.serial = uint32_t(value), ++fields;
        else if (key == "reserved") read.reserved = uint32_t(value), ++fields;
    }
    if (!inRange || fields != 4 || read.type < 0 || read.type > kCardOther) {
        NoteProblem(s, Shown(place.host) + " (the card's bookkeeping) is damaged, so the socket reads as empty");
        return Book{};
    }
    return read;
}

// Removes what the temporary directory holds of this store's own: files a
// run killed while writing left behind, which never became card files (a
// run writing to the same card meanwhile holds its own).
void ClearTemporaryFiles(int temp)
{
    RemoveAbandonedTemporaries(temp, [](std::string_view name) { return IsTemporaryName(std::string(name)); });
}

// The root is made and checked at the first request; a root that cannot be
// used is named once and every socket then reads as empty.
bool EnsureRootLocked(Store& s)
{
    if (s.rootChecked) {
        if (!s.rootUsable) NoteProblem(s, Shown(s.root) + ": the memory-card root cannot be used");
        return s.rootUsable;
    }
    s.rootChecked = true;
    s.root = McCardRoot();
    // The root itself is the setting's path, links and all; beneath it
    // nothing is followed.
    std::error_code ec;
    fs::create_directories(s.root, ec);
    std::string why;
    Fd root(::open(s.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (ec) why = ec.message();
    else if (!root.Valid()) why = errno == ENOTDIR ? "not a directory" : std::strerror(errno);
    else if (EntryAt(root.Get(), kTempName).kind == Kind::kLink)
        why = Shown(s.root / kTempName) + " is a symbolic link, which the card refuses (nothing is removed through it)";
    else {
        Fd temp;
        if (OpenDirectoryAt(s, root.Get(), kTempName, s.root / kTempName, true, temp) != kMcOk)
            why = s.problem.empty() ? "its " + std::string(kTempName) + " cannot be made" : s.problem;
        else if (::faccessat(temp.Get(), ".", W_OK, 0) != 0 || ::faccessat(root.Get(), ".", W_OK, 0) != 0)
            why = std::strerror(errno);
        else
            ClearTemporaryFiles(temp.Get());
    }
    s.rootUsable = why.empty();
    if (!s.rootUsable) {
        NoteProblem(s, Shown(s.root) + ": the memory-card root cannot be used: " + why);
        std::fprintf(stderr, "%s: the memory-card root (ZOV_CARD_ROOT) cannot be used: %s; the game runs without saves\n",
                     Shown(s.root).c_str(), why.c_str());
    }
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

uint32_t FileClusters(uint64_t size) { return std::max<uint32_t>(1, uint32_t((size + kClusterSize - 1) / kClusterSize)); }

uint32_t UsedClusters(Store& s, int32_t port)
{
    uint32_t used = 0;
    WalkCard(s, port, [&](const std::string&, const Entry& entry) {
        used += entry.kind == Kind::kDirectory ? 1 : FileClusters(entry.size);
    });
    return used;
}

uint32_t FreeClusters(Store& s, int32_t port, const Book& book)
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

void CloseHandlesOf(Store& s, int32_t port)
{
    for (Handle& h : s.handles)
        if (h.used && h.port == port) h = Handle{};
    s.ports[port].listing = Listing{};
}

// Empties the socket's directory (made when missing). false when something
// in it could not be removed. A card that holds a link anywhere is left
// whole: the links are looked for before anything is removed, so that a
// refused format does not leave half a card.
bool EmptyCardLocked(Store& s, int32_t port)
{
    CloseHandlesOf(s, port);
    s.ports[port].cwd.clear();
    const Parts top{PortName(port)};
    Fd dir;
    return OpenDirectory(s, top, 1, true, dir) == kMcOk && ClearTreeAt(s, dir.Get(), HostPath(s, top), 0, false) &&
           ClearTreeAt(s, dir.Get(), HostPath(s, top), 0, true);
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
// card and a name on it, located on the host. kMcOk with the name's
// components and its place.
int32_t BeginNamed(Store& s, int32_t port, const std::string& name, Book& book, std::vector<std::string>& parts,
                   Place& place)
{
    if (TakeFailure(s)) return kMcErrFailed;
    if (const int32_t r = UsableCard(s, port, book)) return r;
    if (!Resolve(s.ports[port], name, parts) || parts.empty()) return kMcErrNoEntry;
    return Locate(s, CardParts(port, parts), false, place);
}

McDirEntry MakeEntry(const std::string& name, bool directory, uint64_t size)
{
    McDirEntry entry{};
    entry.fileSizeByte = directory ? 0 : uint32_t(size);
    entry.attrFile = uint16_t(kAttrExists | (directory ? kAttrDirectory : kAttrFile));
    std::memcpy(entry.entryName, name.data(), std::min<size_t>(name.size(), kMaxNameLength));
    return entry;
}

// A card path of the seams ("/BASLUS-47719/icon.sys", the leading '/'
// optional) as host components.
bool SeamParts(int32_t port, const std::string& path, Parts& parts)
{
    std::vector<std::string> name;
    if (!Resolve(PortState{}, "/" + path.substr(path.rfind('/', 0) == 0), name) || name.empty()) return false;
    parts = CardParts(port, name);
    return true;
}

}  // namespace

void HoldMcCardsToTheEnd()
{
    // Never released: the process ends holding it.
    S().mu.lock();
}

void SetMcHostSync(bool sync) { g_hostSync = sync; }

void SetMcHostWriteDelay(uint32_t micros) { g_hostWriteDelayMicros = micros; }

bool WriteHostFileAtomically(const fs::path& target, const fs::path& tempDirectory, const uint8_t* data, size_t size)
{
    const Fd temp(::open(tempDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name = target.filename().string();
    if (!temp.Valid() || !dir.Valid() || name.empty()) return false;
    const Kind kind = EntryAt(dir.Get(), name).kind;
    if (kind != Kind::kMissing && kind != Kind::kFile) return false;
    const char* step = "";
    int error = 0;
    return WriteThenRename(temp.Get(), dir.Get(), name, data, size, step, error);
}

void RemoveAbandonedCardTemporaries()
{
    const Fd root(::open(McCardRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid()) return;
    const Fd temp(::openat(root.Get(), kTempName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (temp.Valid()) ClearTemporaryFiles(temp.Get());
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

std::string TakeMcCardProblem()
{
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return std::exchange(s.problem, std::string());
}

int32_t McCardInfo(int32_t port, McInfo& info)
{
    Request request;
    Store& s = request.s;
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
    Request request;
    Store& s = request.s;
    Book book;
    std::vector<std::string> parts;
    Place place;
    if (const int32_t r = BeginNamed(s, port, name, book, parts, place)) return r;
    if (place.entry.kind == Kind::kDirectory || place.entry.kind == Kind::kOther) {
        NoteProblem(s, Shown(place.host) + (place.entry.kind == Kind::kDirectory ? " is a directory" : " is not a file"));
        return kMcErrNoEntry;
    }
    int32_t slot = -1;
    for (int32_t i = 0; i < kMaxHandles && slot < 0; ++i)
        if (!s.handles[i].used) slot = i;
    if (slot < 0) return kMcErrTooManyFiles;
    const bool exists = place.entry.kind == Kind::kFile;
    if (!exists && !(mode & kMcCreate)) return kMcErrNoEntry;
    if (!exists && FreeClusters(s, port, book) < 1) return kMcErrFull;
    // Creating over an existing file empties it: a shorter file written
    // over a longer one must not keep the older tail.
    if (!exists || (mode & kMcCreate))
        if (const int32_t r = ReplaceFile(s, place, nullptr, 0)) return r == kMcErrNoEntry ? r : kMcErrFailed;
    s.handles[slot] = Handle{true, port, parts, 0, mode};
    return slot;
}

int32_t McCardClose(int32_t handle)
{
    Request request;
    Store& s = request.s;
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h) return kMcErrBadHandle;
    *h = Handle{};
    return kMcOk;
}

int32_t McCardRead(int32_t handle, uint8_t* buffer, int32_t size)
{
    Request request;
    Store& s = request.s;
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h || !(h->mode & kMcRead) || size < 0) return kMcErrBadHandle;
    Book book;
    if (const int32_t r = UsableCard(s, h->port, book)) return r;
    Place place;
    std::vector<uint8_t> bytes;
    if (const int32_t r = Locate(s, CardParts(h->port, h->path), false, place)) return r;
    if (const int32_t r = ReadFileAt(s, place, bytes)) return r;
    if (h->position >= bytes.size() || size == 0) return 0;
    const uint32_t count = uint32_t(std::min<uint64_t>(uint64_t(size), bytes.size() - h->position));
    std::memcpy(buffer, bytes.data() + h->position, count);
    h->position += count;
    return int32_t(count);
}

int32_t McCardWrite(int32_t handle, const uint8_t* data, int32_t size)
{
    Request request;
    Store& s = request.s;
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h || !(h->mode & (kMcWrite | kMcCreate)) || size < 0) return kMcErrBadHandle;
    Book book;
    if (const int32_t r = UsableCard(s, h->port, book)) return r;
    Place place;
    std::vector<uint8_t> bytes;
    if (const int32_t r = Locate(s, CardParts(h->port, h->path), false, place)) return r;
    if (const int32_t r = ReadFileAt(s, place, bytes)) return r;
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
    if ((count || !pulled) && ReplaceFile(s, place, bytes.data(), bytes.size()) != kMcOk) return kMcErrFailed;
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
    Request request;
    Store& s = request.s;
    if (TakeFailure(s)) return kMcErrFailed;
    Handle* h = FindHandle(s, handle);
    if (!h) return kMcErrBadHandle;
    int64_t base = 0;
    if (origin == 1) base = h->position;
    else if (origin == 2) {
        Place place;
        if (const int32_t r = Locate(s, CardParts(h->port, h->path), false, place)) return r;
        if (place.entry.kind != Kind::kFile) return kMcErrNoEntry;
        base = int64_t(place.entry.size);
    } else if (origin != 0) return kMcErrFailed;
    const int64_t position = base + offset;
    if (position < 0 || position > 0x7FFFFFFF) return kMcErrFailed;
    h->position = uint32_t(position);
    return int32_t(position);
}

int32_t McCardMakeDirectory(int32_t port, const std::string& name)
{
    Request request;
    Store& s = request.s;
    Book book;
    std::vector<std::string> parts;
    Place place;
    if (const int32_t r = BeginNamed(s, port, name, book, parts, place)) return r;
    if (place.entry.kind != Kind::kMissing) return kMcErrExists;
    if (FreeClusters(s, port, book) < 1) return kMcErrFull;
    if (::mkdirat(place.dir.Get(), place.name.c_str(), 0777) == 0) return kMcOk;
    NoteHostError(s, "making", place.host, errno);
    return errno == EEXIST ? kMcErrExists : kMcErrFailed;
}

int32_t McCardChangeDirectory(int32_t port, const std::string& name, std::string& previous)
{
    Request request;
    Store& s = request.s;
    if (TakeFailure(s)) return kMcErrFailed;
    Book book;
    if (const int32_t r = UsableCard(s, port, book)) return r;
    PortState& p = s.ports[port];
    std::vector<std::string> parts;
    if (!Resolve(p, name, parts)) return kMcErrNoEntry;
    const Parts host = CardParts(port, parts);
    Fd dir;
    if (OpenDirectory(s, host, host.size(), false, dir) != kMcOk) return kMcErrNoEntry;
    previous = "/";
    for (size_t i = 0; i < p.cwd.size(); ++i) previous += (i ? "/" : "") + p.cwd[i];
    p.cwd = parts;
    return kMcOk;
}

int32_t McCardListDirectory(int32_t port, const std::string& pattern, uint32_t mode, int32_t maxEntries,
                            std::vector<McDirEntry>& entries)
{
    Request request;
    Store& s = request.s;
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
        std::vector<std::string> name = p.cwd;
        if (slash == 0) name.clear();
        else if (!dirName.empty() && !Resolve(p, dirName, name)) return kMcErrNoEntry;
        if (leaf.empty() || leaf.size() > kMaxNameLength || leaf == "." || leaf == "..") return kMcErrNoEntry;
        const Parts host = CardParts(port, name);
        Fd dir;
        if (OpenDirectory(s, host, host.size(), false, dir) != kMcOk) return kMcErrNoEntry;
        for (const std::string& entryName : NamesIn(dir.Get())) {
            if (!Matches(leaf.c_str(), entryName.c_str())) continue;
            const Entry entry = EntryAt(dir.Get(), entryName);
            if (entry.kind == Kind::kLink) RefuseLink(s, HostPath(s, host) / entryName);
            else if (entry.kind == Kind::kFile || entry.kind == Kind::kDirectory)
                p.listing.entries.push_back(MakeEntry(entryName, entry.kind == Kind::kDirectory, entry.size));
        }
    }
    const size_t room = size_t(std::max(0, maxEntries));
    while (entries.size() < room && p.listing.next < p.listing.entries.size())
        entries.push_back(p.listing.entries[p.listing.next++]);
    return int32_t(entries.size());
}

int32_t McCardRename(int32_t port, const std::string& oldName, const std::string& newName)
{
    Request request;
    Store& s = request.s;
    Book book;
    std::vector<std::string> parts;
    Place from;
    if (const int32_t r = BeginNamed(s, port, oldName, book, parts, from)) return r;
    if (!ValidComponent(newName) || newName.find('/') != std::string::npos) return kMcErrNoEntry;
    if (from.entry.kind != Kind::kFile && from.entry.kind != Kind::kDirectory) return kMcErrNoEntry;
    const Kind to = EntryAt(from.dir.Get(), newName).kind;
    if (to == Kind::kLink) RefuseLink(s, from.host.parent_path() / newName);
    if (to != Kind::kMissing) return kMcErrExists;
    if (::renameat(from.dir.Get(), from.name.c_str(), from.dir.Get(), newName.c_str()) == 0) return kMcOk;
    NoteHostError(s, "renaming", from.host, errno);
    return kMcErrFailed;
}

int32_t McCardDelete(int32_t port, const std::string& name)
{
    Request request;
    Store& s = request.s;
    Book book;
    std::vector<std::string> parts;
    Place place;
    if (const int32_t r = BeginNamed(s, port, name, book, parts, place)) return r;
    if (place.entry.kind == Kind::kDirectory) {
        Fd dir;
        if (OpenDirectoryAt(s, place.dir.Get(), place.name, place.host, false, dir) != kMcOk) return kMcErrFailed;
        if (!NamesIn(dir.Get()).empty()) return kMcErrNotEmpty;
        if (::unlinkat(place.dir.Get(), place.name.c_str(), AT_REMOVEDIR) == 0) return kMcOk;
    } else if (place.entry.kind == Kind::kFile) {
        if (::unlinkat(place.dir.Get(), place.name.c_str(), 0) == 0) return kMcOk;
    } else {
        return kMcErrNoEntry;
    }
    NoteHostError(s, "removing", place.host, errno);
    return kMcErrFailed;
}

namespace {
int32_t SetFormatLocked(int32_t port, bool formatted)
{
    Request request;
    Store& s = request.s;
    if (TakeFailure(s)) return kMcErrFailed;
    if (!ValidPort(port) || !EnsureRootLocked(s)) return kMcErrNoCard;
    Book book = ReadBookLocked(s, port);
    if (book.type != kCardMemory) return kMcErrNoCard;
    if (!EmptyCardLocked(s, port)) return kMcErrFailed;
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
    Request request;
    request.s.testRoot = root;
    request.s.rootChecked = false;
    ForgetSessionLocked(request.s);
}

void ResetMcCardStore()
{
    Request request;
    request.s.rootChecked = false;
    ForgetSessionLocked(request.s);
}

namespace {
// Runs a seam on the socket's bookkeeping (the root made first).
template <class Fn>
void EditBook(int32_t port, Fn fn)
{
    Request request;
    Store& s = request.s;
    if (!ValidPort(port) || !EnsureRootLocked(s)) return;
    Book book = ReadBookLocked(s, port);
    fn(s, book);
    WriteBookLocked(s, port, book);
}
}  // namespace

void InsertMcCard(int32_t port, int32_t type, bool formatted)
{
    EditBook(port, [&](Store& s, Book& book) {
        Fd dir;
        OpenDirectory(s, {PortName(port)}, 1, true, dir);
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
    Request request;
    request.s.failNext = true;
}

void StopMcWriteAfter(int32_t port, uint32_t bytes)
{
    Request request;
    if (!ValidPort(port)) return;
    request.s.ports[port].stopArmed = true;
    request.s.ports[port].stopBudget = bytes;
}

bool ReadMcCardFile(int32_t port, const std::string& path, std::vector<uint8_t>& bytes)
{
    Request request;
    Store& s = request.s;
    Parts parts;
    Place place;
    return ValidPort(port) && EnsureRootLocked(s) && SeamParts(port, path, parts) &&
           Locate(s, parts, false, place) == kMcOk && place.entry.kind == Kind::kFile &&
           ReadFileAt(s, place, bytes) == kMcOk;
}

bool WriteMcCardFile(int32_t port, const std::string& path, const std::vector<uint8_t>& bytes)
{
    Request request;
    Store& s = request.s;
    Parts parts;
    Place place;
    return ValidPort(port) && EnsureRootLocked(s) && SeamParts(port, path, parts) &&
           Locate(s, parts, true, place) == kMcOk && ReplaceFile(s, place, bytes.data(), bytes.size()) == kMcOk;
}

std::vector<std::string> ListMcCard(int32_t port)
{
    Request request;
    Store& s = request.s;
    std::vector<std::string> names;
    if (!ValidPort(port) || !EnsureRootLocked(s)) return names;
    WalkCard(s, port, [&](const std::string& card, const Entry&) { names.push_back(card); });
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mc
