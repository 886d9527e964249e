#pragma once
// An output's temporary file, listed for the handler of the signals that end
// a run from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT): the handler removes
// every file listed and then lets the signal end the run as it would have,
// so a run stopped mid-write leaves no hidden file behind. A run started
// with one of those signals ignored (in the background of a shell script)
// keeps ignoring it, and one whose signal has a handler keeps its own.
// The list is a fixed table, read by the handler without allocating or
// locking; listing a file takes nothing from the heap either.
//
// A run killed outright (SIGKILL, a power cut) has no handler: what it left
// is removed when the next run starts (RemoveAbandonedTemporaries). A
// temporary is held (an exclusive flock on the file) from its making until
// it is closed, so a run starting meanwhile tells a live run's temporary,
// which it leaves be, from an abandoned one, which nobody holds.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

class CListedTemporary {
public:
    CListedTemporary() = default;
    ~CListedTemporary() { Unlist(); }
    CListedTemporary(const CListedTemporary&) = delete;
    CListedTemporary& operator=(const CListedTemporary&) = delete;

    // Lists name in the directory dirFd (AT_FDCWD: name is a path), then
    // runs make, which creates the temporary file under that name and
    // answers its descriptor (negative, with errno, when it made none), with
    // this thread's signals held back; a failed make unlists the name. Listed
    // before it is made: a signal another thread takes just after make
    // finds the file listed already and removes it. Then holds the file. The directory must
    // stay open while the file is listed. A name too long for the table, or
    // a full table, leaves the file unlisted: the write goes on without the
    // clean-up. Answers what make answered, errno included; a file another
    // run's start-up removed before it was held answers -1 with EEXIST, so
    // the caller tries the next name as for a name taken.
    template <class TMake>
    int Make(int dirFd, const char* name, TMake&& make)
    {
        Unlist();
        const sigset_t previous = HoldSignals();
        m_slot = List(dirFd, name);
        const int fd = make();
        const int code = errno;
        if (fd < 0) Unlist();
        RestoreSignals(previous, code);
        if (fd >= 0 && !Hold(fd)) {
            Unlist();
            ::close(fd);
            errno = EEXIST;
            return -1;
        }
        return fd;
    }

    // An output's temporary beside its target: ".<target>.<16 hexadecimal
    // digits>.tmp" in dirFd, made exclusively (no file or link planted
    // there is opened; a name taken tries the next), writable, the usual
    // mode, listed and held. Answers its descriptor, its name written in
    // name (capacity bytes with the terminating zero), or -1 with errno
    // (ENAMETOOLONG for a name that does not fit).
    int MakeBeside(int dirFd, std::string_view target, char* name, size_t capacity);
    // The room a temporary's name needs beyond its target's.
    static constexpr size_t kNameExtra = 22;

    // Takes the file off the list (when it was renamed or removed).
    void Unlist();

private:
    static bool Hold(int fd);
    static sigset_t HoldSignals();
    static void RestoreSignals(const sigset_t& previous, int savedErrno);
    static int List(int dirFd, const char* name);

    int m_slot = -1;
};

// Removes every temporary listed now, as the signals' handler does: for an
// end that leaves the process without unwinding the writers.
void RemoveListedTemporaries();

// Whether a file name is an output's temporary (".<target>.<16 hexadecimal
// digits>.tmp"), of the target given or of any.
bool IsOutputTemporaryName(std::string_view name, std::string_view target = {});

// Removes from the directory the regular files named as isOurs tells that no
// run holds: what runs killed outright left. A live run's temporary (held),
// a directory, a link and every other name are left as they are. A
// directory that cannot be read is left too.
void RemoveAbandonedTemporaries(int dirFd, const std::function<bool(std::string_view)>& isOurs);
