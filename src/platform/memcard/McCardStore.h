#pragma once
// The memory cards behind the card server (MCSERV): two sockets, each a
// directory "port0" / "port1" under the card root holding the card's own
// directories and files (names case-sensitive as written), with the card's
// bookkeeping (type, format flag, identity, space held back) in a small
// file beside it ("port0.card"). A card stands for 8 MB of 1 KB clusters.
//
// Every change reaches the host atomically: the new bytes go to a
// temporary file under "<root>/.tmp", which is then renamed over the old
// one, so a process killed at any moment leaves each host file whole.
//
// What the root holds may come from elsewhere (card images dropped there),
// so the store stays inside it: every host file and directory is reached
// from the root one component at a time without following a link. A link
// where the card keeps a file or a directory (".tmp", a socket's directory,
// the bookkeeping, any directory or file of a card) is refused and named
// once on the error stream; nothing is read, written, renamed or removed
// through it, and the request fails as for a missing name (".tmp": the root
// cannot be used).
//
// The card root is ZOV_CARD_ROOT (relative to the current directory), by
// default this tree's memcard/. A missing root is made at the first
// request; port 0 then holds a formatted, empty card and port 1 is an empty
// socket. A root that cannot be made or written is named once on the error
// stream and both sockets answer as empty (card type 0).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mc {

// Card types of the information request.
enum : int32_t { kCardNone = 0, kCardPocket = 1, kCardMemory = 2, kCardOther = 3 };

// Request results (negative: errors).
enum : int32_t {
    kMcOk = 0,
    kMcErrFailed = -1,        // a failed request (also a scripted failure)
    kMcErrUnformatted = -2,
    kMcErrFull = -3,          // not enough free clusters
    kMcErrExists = -4,        // a name that exists already
    kMcErrNoEntry = -5,       // a name that is missing, refused or of the wrong kind
    kMcErrNotEmpty = -6,      // deleting a directory that holds entries
    kMcErrTooManyFiles = -7,  // no free handle
    kMcErrBadHandle = -8,
    kMcErrNoCard = -10,       // no card of this platform in the socket
};

// Information results: the same card as at the last information request,
// a new formatted card, a new unformatted card, no usable card.
enum : int32_t { kInfoSameCard = 0, kInfoNewFormatted = -1, kInfoNewUnformatted = -2, kInfoNoCard = -10 };

constexpr int32_t kPortCount = 2;
constexpr uint32_t kClusterSize = 1024;
// Free clusters of an empty formatted card (8 MB less what the format keeps).
constexpr uint32_t kFormattedFreeClusters = 8000;
constexpr uint32_t kMaxNameLength = 31;
constexpr int32_t kMaxHandles = 16;

// One 64-byte directory entry as the directory request answers it: the
// attributes at offset 20 (0x8427 file, 0x8429... see below), the exact
// size at offset 16 and the name at offset 32.
struct McDirEntry {
    uint8_t created[8];
    uint8_t modified[8];
    uint32_t fileSizeByte;
    uint16_t attrFile;
    uint16_t reserve1;
    uint32_t reserve2[2];
    char entryName[32];
};
static_assert(sizeof(McDirEntry) == 64, "a directory entry is 64 bytes");
enum : uint16_t { kAttrFile = 0x0010, kAttrDirectory = 0x0020, kAttrExists = 0x8000 };

struct McInfo {
    int32_t type = 0;
    int32_t freeClusters = 0;
    int32_t formatted = 0;
};

// The card server's operations; each answers a result above. Names are
// relative to the socket's current directory or, with a leading '/', to
// the card's top; "..", "." and empty components are refused as missing.
int32_t McCardInfo(int32_t port, McInfo& info);
int32_t McCardOpen(int32_t port, const std::string& name, int32_t mode);  // a handle >= 0
int32_t McCardClose(int32_t handle);
int32_t McCardRead(int32_t handle, uint8_t* buffer, int32_t size);  // bytes read
int32_t McCardWrite(int32_t handle, const uint8_t* data, int32_t size);  // bytes written
int32_t McCardSeek(int32_t handle, int32_t offset, int32_t origin);  // the new position
int32_t McCardMakeDirectory(int32_t port, const std::string& name);
// previous receives the directory that was current ("/" at first).
int32_t McCardChangeDirectory(int32_t port, const std::string& name, std::string& previous);
// mode 0 starts a listing of the entries matching the pattern ('*' and '?'
// in its last component); any other mode continues it. The count returned.
int32_t McCardListDirectory(int32_t port, const std::string& pattern, uint32_t mode, int32_t maxEntries,
                            std::vector<McDirEntry>& entries);
int32_t McCardRename(int32_t port, const std::string& oldName, const std::string& newName);
int32_t McCardDelete(int32_t port, const std::string& name);
// Both empty the card first; a card that holds a link anywhere is left as
// it is (every link named once) and the request fails.
int32_t McCardFormat(int32_t port);
int32_t McCardUnformat(int32_t port);

// What the last request found wrong with the host's files, for the message
// of a caller whose request failed: a link refused, damaged bookkeeping, an
// unusable root, or a host operation that failed, with the host path and
// the reason ("writing /x/port0/SAVE: No space left on device"). Empty when
// nothing was; taken once.
std::string TakeMcCardProblem();

// Open modes of the card library. A file opened with create may be written.
enum : int32_t { kMcRead = 0x1, kMcWrite = 0x2, kMcCreate = 0x200 };

// ------------------------------------------------------------ settings
// The card root: the test root when one is set, else ZOV_CARD_ROOT, else the
// default. Made absolute against the current directory.
std::filesystem::path McCardRoot();
// At the program's start: what runs killed outright while writing to the
// card left in the root's ".tmp/" goes (a live run's temporaries stay), as
// it does when the root is first used; a root not made yet is not made.
void RemoveAbandonedCardTemporaries();

// ------------------------------------------------------------ test seams
// A root for this process (tests: a temporary directory); forgets every
// open handle, listing and current directory. An empty path goes back to
// the setting.
void SetMcCardRootForTests(const std::filesystem::path& root);
// Forgets handles, listings, current directories, the scripted failures
// and the cards seen by the information request (the module's reset).
void ResetMcCardStore();
// A card in the socket: its type and format flag, a new identity; what the
// socket's directory holds stays (a removed card put back keeps its files).
void InsertMcCard(int32_t port, int32_t type = kCardMemory, bool formatted = true);
void RemoveMcCard(int32_t port);
// Another card in its place: a new identity and an empty formatted card.
void SwapMcCard(int32_t port);
// Holds space back so that the card has exactly that many free clusters.
void FillMcCard(int32_t port, uint32_t freeClusters);
// The next request fails with kMcErrFailed and changes nothing.
void FailNextMcRequest();
// The card is pulled once that many more bytes are written: the write that
// crosses the mark leaves only the bytes before it and fails, and the
// socket is empty from then on.
void StopMcWriteAfter(int32_t port, uint32_t bytes);
// What a card holds: a file's bytes (false when missing), and every file
// and directory by its card path ("/BASLUS-47719/icon.sys"), sorted.
bool ReadMcCardFile(int32_t port, const std::string& path, std::vector<uint8_t>& bytes);
std::vector<std::string> ListMcCard(int32_t port);
// A file on the card written directly (tests lay out old saves with it).
bool WriteMcCardFile(int32_t port, const std::string& path, const std::vector<uint8_t>& bytes);

// Waits for the request in flight, if any, and lets no other begin: for
// a process about to end without stopping the card's server first.
void HoldMcCardsToTheEnd();

// Whether host writes sync their data before the rename (on by default;
// suites that write many card files may leave it off: a killed process
// still leaves every file whole, only a power cut could not).
void SetMcHostSync(bool sync);
// Each file the card writes on the host takes that many microseconds more
// (0, the default: none), as on a slow or busy disk: the card's server
// keeps the I/O processor meanwhile.
void SetMcHostWriteDelay(uint32_t micros);

// Writes bytes to a host file under a temporary name in tempDirectory and
// renames it over the target, syncing the data first: the target is
// either the old file or the new one, never a mix. A target that exists
// and is not a regular file (a directory, a link) is left alone: false.
bool WriteHostFileAtomically(const std::filesystem::path& target, const std::filesystem::path& tempDirectory,
                             const uint8_t* data, size_t size);

}  // namespace mc
