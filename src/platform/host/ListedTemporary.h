#pragma once
// An output's temporary file, listed for the handler of the signals that end
// a run from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT): the handler removes
// every file listed and then lets the signal end the run as it would have,
// so a run stopped mid-write leaves no hidden file behind. A run started
// with one of those signals ignored (in the background of a shell script)
// keeps ignoring it, and one whose signal has a handler keeps its own.
// The list is a fixed table, read by the handler without allocating or
// locking; listing a file takes nothing from the heap either.
#include <signal.h>

#include <cerrno>

class CListedTemporary {
public:
    CListedTemporary() = default;
    ~CListedTemporary() { Unlist(); }
    CListedTemporary(const CListedTemporary&) = delete;
    CListedTemporary& operator=(const CListedTemporary&) = delete;

    // Runs make, which creates the temporary file and answers its descriptor
    // (negative, with errno, when it made none), with the signals held back,
    // and lists the file it made as name in the directory dirFd (AT_FDCWD:
    // name is a path; read once make has run, so make may fill it in), so no
    // signal comes between the two. The directory must stay open while the
    // file is listed. A name too long for the table, or a full table, leaves
    // the file unlisted: the write goes on without the clean-up. Answers
    // what make answered, errno included.
    template <class TMake>
    int Make(int dirFd, const char* name, TMake&& make)
    {
        Unlist();
        const sigset_t previous = HoldSignals();
        const int fd = make();
        const int code = errno;
        if (fd >= 0) m_slot = List(dirFd, name);
        RestoreSignals(previous, code);
        return fd;
    }

    // Takes the file off the list (when it was renamed or removed).
    void Unlist();

private:
    static sigset_t HoldSignals();
    static void RestoreSignals(const sigset_t& previous, int savedErrno);
    static int List(int dirFd, const char* name);

    int m_slot = -1;
};
