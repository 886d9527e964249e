// Start-up timer: runs one or more flightgame binaries in turn, RUNS times
// each, with ZOV_NO_PACING=1, and reports per binary the time from spawn to
// the end of the platform start-up (the mark), to the first frame shown, and
// to exit, and the peak memory (maxrss), each as min / median. A run is
// ended (SIGTERM) as soon as its first frame is shown: what is timed is the
// start-up, not the start page's wait for a button, so "to exit" and the
// peak are those of a run up to its first frame (a build that does not mark
// its first frame runs to its own exit). The start-up mark is the first bare time written to
// the descriptor named by ZOV_STARTUP_MARK_FD: the program writes it itself
// when its platform start-up returns; for a dynamically linked build that
// does not (an older one), the preloaded mark library writes it when the
// program first asks for ZOV_NO_PACING, right after that return. The first
// frame is the line "frame TIME" the program writes when it shows it; a
// build without that line reports no first frame. A run ends normally with
// one of the game's own exit codes (0 to 5; without a pad script the game
// leaves its start page with 2).
//
// Beside them, in the same rounds (wall time, spawn to mark and to exit):
// the baseline, this program started again to do the platform start-up's
// plainest share of work: read the same boot files into memory (the I/O
// processor's replacement image, the nine boot modules, the registry and
// the disc index) and start and join as many threads as the platform
// start-up starts (--threads, counted with strace -f up to the mark), then
// write its mark; then read the other files the program reads before its
// first frame (the base pack and the stream pack, found with strace -f:
// with the boot files 14 files, about 625 KB, read whole) and write its
// first-frame mark and exit; and the first binary's "--help" (spawn to
// exit, nothing booted). The ratios of the first binary's start-up and
// first frame to the baseline's are printed (minima). Goal: within 2x.
//   bench_boottime [--runs N] [--mark LIB] [--threads N] [BINARY...] [-- ARGS...]
// Without a binary it times the flightgame built beside it. To compare two
// builds, name both: the old and the new one then take turns.
// The binaries alternate run by run, so a change in the machine's load
// falls on all of them alike. Output and error streams go to /dev/null.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: bench_boottime [--runs N] [--mark LIB] [--threads N] [BINARY...] [-- ARGS...]\n"
    "Runs each flightgame BINARY (default: the one built beside this program) N times (default 20),\n"
    "alternating, and prints the time from spawn to the end of the platform start-up, to the first\n"
    "frame shown and to exit, and the peak memory: min / median; each run is ended at its first\n"
    "frame. LIB is the mark library (default: beside this program). In the same rounds a baseline\n"
    "reads the boot files under ZOV_DISC_ROOT (default: the source tree's data/disc), starts and\n"
    "joins N threads (default 12, as the platform start-up does), then reads the base and stream\n"
    "packs as the program does before its first frame, and the first binary's --help is timed to\n"
    "exit.\n";

#ifndef ZOV_SOURCE_DIR
#define ZOV_SOURCE_DIR "."
#endif

// The platform start-up's threads, counted with strace -f up to the mark.
constexpr int kPlatformThreads = 12;

// The boot files under the disc's directory, in the order the start-up
// takes them.
constexpr const char* kBootFiles[] = {
    "ZOVRNM/SYS/IOPRP.IMG",  "ZOVRNM/SYS/SIO2MAN.IRX", "ZOVRNM/SYS/PADMAN.IRX", "ZOVRNM/SYS/LIBSD.IRX",
    "ZOVRNM/SYS/SDRDRV.IRX", "ZOVRNM/SYS/ZOVAUDIO.IRX", "ZOVRNM/SYS/USBD.IRX",  "ZOVRNM/SYS/ZOVUSB.IRX",
    "ZOVRNM/SYS/MCMAN.IRX",  "ZOVRNM/SYS/MCSERV.IRX",  "ZOVRNM/ZOV.REG",       "ZOVRNM/ZUDADUVE.CD"};

// The files the program reads after its start-up and before its first
// frame (the start page's pack and the music's).
constexpr const char* kFirstFrameFiles[] = {"ZOVRNM/BASE.PAK", "ZOVRNM/STREAMS.PAK"};

std::string DiscRoot()
{
    const char* env = std::getenv("ZOV_DISC_ROOT");
    return env && *env ? std::string(env) : std::string(ZOV_SOURCE_DIR "/data/disc");
}

long long NowNanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Figures {
    std::vector<double> startupMs, frameMs, totalMs, peakMb;
    int failures = 0;
};

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The marks a run wrote, one a line: the first bare time is the end of the
// start-up, "frame TIME" the first frame shown; 0 for a mark not found.
struct Marks {
    long long startup = 0, frame = 0;
};

Marks ReadMarks(const std::string& text)
{
    Marks marks;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        long long* slot = &marks.startup;
        if (line.starts_with("frame ")) {
            line.remove_prefix(6);
            slot = &marks.frame;
        }
        long long value = 0;
        const auto parsed = std::from_chars(line.data(), line.data() + line.size(), value);
        if (*slot == 0 && parsed.ec == std::errc() && parsed.ptr == line.data() + line.size()) *slot = value;
    }
    return marks;
}

// Reads the files under the disc into memory; false with the file named.
template <size_t N>
bool ReadWhole(const std::string& disc, const char* const (&names)[N], std::vector<std::vector<char>>& files)
{
    for (const char* name : names) {
        const std::string path = disc + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "bench_boottime: %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        std::vector<char> bytes;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        close(fd);
        files.push_back(std::move(bytes));
    }
    return true;
}

// Writes a mark (prefix and the time) to the descriptor the timer named.
bool WriteMark(const char* prefix)
{
    const char* fdText = std::getenv("ZOV_STARTUP_MARK_FD");
    if (!fdText) return true;
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%s%lld\n", prefix, NowNanos());
    return n > 0 && write(std::atoi(fdText), line, size_t(n)) == n;
}

// The baseline's run (this program started with "--baseline-child"): the
// boot files read into memory, the threads started and joined, the start-up
// mark written; then the first frame's files read and its mark written. 0
// when it all went, else 1 with the file named.
int BaselineChild(const std::string& disc, int threads)
{
    std::vector<std::vector<char>> files;
    if (!ReadWhole(disc, kBootFiles, files)) return 1;
    std::atomic<unsigned> sum{0};
    std::vector<std::thread> started;
    for (int t = 0; t < threads; ++t)
        started.emplace_back([&sum, &files, t] { sum += unsigned(files[size_t(t) % files.size()].size()); });
    for (std::thread& thread : started) thread.join();
    if (!WriteMark("")) return 1;
    if (!ReadWhole(disc, kFirstFrameFiles, files)) return 1;
    for (size_t f = std::size(kBootFiles); f < files.size(); ++f) sum += unsigned(files[f].size());
    if (!WriteMark("frame ")) return 1;
    return sum.load() == 0 ? 1 : 0;
}

// Whether the marks read so far hold a whole first-frame line.
bool HasFrameMark(const std::string& text)
{
    for (size_t at = text.find("frame "); at != std::string::npos; at = text.find("frame ", at + 1))
        if ((at == 0 || text[at - 1] == '\n') && text.find('\n', at) != std::string::npos) return true;
    return false;
}

// One run of the binary with the arguments; marked says whether it must
// write a start-up mark (a --help run does not), endAtFrame whether the run
// is ended when its first frame is marked.
bool RunOnce(const std::string& binary, const std::vector<std::string>& args, const std::string& mark, Figures& f,
             bool marked = true, bool endAtFrame = false)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) == 0 || std::strncmp(*e, "ZOV_NO_PACING=", 14) == 0 ||
            std::strncmp(*e, "ZOV_STARTUP_MARK_FD=", 20) == 0)
            continue;
        env.emplace_back(*e);
    }
    env.push_back("LD_PRELOAD=" + mark);
    env.push_back("ZOV_NO_PACING=1");
    env.push_back("ZOV_STARTUP_MARK_FD=" + std::to_string(pipeFds[1]));
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bin = binary;
    argv.push_back(bin.data());
    std::vector<std::string> argCopy = args;
    for (auto& a : argCopy) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The mark's write end stays open in the child under its own number.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], pipeFds[1]);
    const long long start = NowNanos();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "bench_boottime: %s: %s\n", binary.c_str(), std::strerror(rc));
        return false;
    }
    // The marks are read as they come, until the child (and whatever it
    // left holding the descriptor) has closed it; the first frame's mark
    // ends a run that ends there.
    std::string text;
    char buffer[256];
    bool ended = false;
    long long endSent = 0;
    for (;;) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0 && errno != EINTR && errno != EAGAIN) break;
            if (n > 0) text.append(buffer, size_t(n));
        }
        if (endAtFrame && !ended && HasFrameMark(text)) {
            kill(pid, SIGTERM);
            ended = true;
            endSent = NowNanos();
        }
        // A child that does not leave on the request is made to.
        if (ended && endSent != 0 && NowNanos() - endSent > 10000000000LL) {
            kill(pid, SIGKILL);
            endSent = 0;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    const long long end = NowNanos();
    const Marks marks = ReadMarks(text);
    // The game's own ends are 0 to 5, and the end asked for at the first
    // frame; the others are failures.
    const bool normalEnd = (WIFEXITED(status) && WEXITSTATUS(status) <= 5) ||
                           (ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    if ((marked && marks.startup == 0) || !normalEnd) {
        ++f.failures;
        if (WIFSIGNALED(status)) std::fprintf(stderr, "bench_boottime: %s: ended by signal %d\n", binary.c_str(), WTERMSIG(status));
        else if (!normalEnd)
            std::fprintf(stderr, "bench_boottime: %s: exit status %d\n", binary.c_str(), WEXITSTATUS(status));
        else std::fprintf(stderr, "bench_boottime: %s: no start-up mark\n", binary.c_str());
        return true;
    }
    if (marked) f.startupMs.push_back(double(marks.startup - start) / 1e6);
    if (marks.frame != 0) f.frameMs.push_back(double(marks.frame - start) / 1e6);
    f.totalMs.push_back(double(end - start) / 1e6);
    f.peakMb.push_back(double(usage.ru_maxrss) / 1024.0);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--baseline-child") return BaselineChild(argv[2], std::atoi(argv[3]));
    int runs = 20;
    int threads = kPlatformThreads;
    std::string mark;
    std::vector<std::string> binaries, args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--runs" && i + 1 < argc) {
            const char* t = argv[++i];
            const auto r = std::from_chars(t, t + std::strlen(t), runs);
            if (r.ec != std::errc() || *r.ptr || runs < 1 || runs > 10000) {
                std::fprintf(stderr, "bench_boottime: --runs: not a count from 1 to 10000: %s\n", t);
                return 2;
            }
        } else if (a == "--threads" && i + 1 < argc) {
            const char* t = argv[++i];
            const auto r = std::from_chars(t, t + std::strlen(t), threads);
            if (r.ec != std::errc() || *r.ptr || threads < 0 || threads > 1000) {
                std::fprintf(stderr, "bench_boottime: --threads: not a count from 0 to 1000: %s\n", t);
                return 2;
            }
        } else if (a == "--mark" && i + 1 < argc) {
            mark = argv[++i];
        } else if (a == "--") {
            args.assign(argv + i + 1, argv + argc);
            break;
        } else if (!a.empty() && a[0] == '-') {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            binaries.push_back(a);
        }
    }
    // The mark library and the program are built beside this one.
    char self[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) {
        std::fputs("bench_boottime: cannot find where it lies\n", stderr);
        return 1;
    }
    self[selfLength] = 0;
    std::string dir(self);
    dir.resize(dir.rfind('/') + 1);
    if (mark.empty()) mark = dir + "libzov_startup_mark.so";
    if (binaries.empty()) binaries.push_back(dir + "flightgame");
    if (access(mark.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "bench_boottime: %s: cannot read the mark library\n", mark.c_str());
        return 1;
    }
    // The baseline's output goes to /dev/null with the rest: a boot file it
    // cannot read is named here, before any run.
    const std::string disc = DiscRoot();
    std::vector<const char*> needed(std::begin(kBootFiles), std::end(kBootFiles));
    needed.insert(needed.end(), std::begin(kFirstFrameFiles), std::end(kFirstFrameFiles));
    for (const char* name : needed) {
        const std::string path = disc + "/" + name;
        if (access(path.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "bench_boottime: %s: cannot read the file (the disc is ZOV_DISC_ROOT)\n",
                         path.c_str());
            return 1;
        }
    }
    const std::vector<std::string> baselineArgs = {"--baseline-child", disc, std::to_string(threads)};
    std::vector<Figures> figures(binaries.size());
    Figures baseline, help;
    for (int r = 0; r < runs; ++r) {
        for (size_t b = 0; b < binaries.size(); ++b)
            if (!RunOnce(binaries[b], args, mark, figures[b], true, true)) return 1;
        if (!RunOnce(self, baselineArgs, mark, baseline)) return 1;
        if (!RunOnce(binaries[0], {"--help"}, mark, help, false)) return 1;
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d runs each, load %.2f %.2f %.2f; wall time, milliseconds and MB, min / median; the program's runs\n"
                "end at their first frame (to exit and peak: up to it)\n",
                runs, load[0], load[1], load[2]);
    const auto print = [](const std::string& name, const Figures& f, bool marked) {
        std::printf("%-40s", name.c_str());
        if (marked) std::printf(" start-up %6.2f / %6.2f", Min(f.startupMs), Median(f.startupMs));
        else std::printf(" start-up    -   /    -  ");
        if (f.frameMs.empty()) std::printf("  first frame    -   /    -  ");
        else std::printf("  first frame %6.2f / %6.2f", Min(f.frameMs), Median(f.frameMs));
        std::printf("  to exit %7.2f / %7.2f  peak %5.1f / %5.1f MB", Min(f.totalMs), Median(f.totalMs),
                    Min(f.peakMb), Median(f.peakMb));
        if (f.failures) std::printf("  (%d runs failed or gave no mark)", f.failures);
        std::printf("\n");
    };
    for (size_t b = 0; b < binaries.size(); ++b) print(binaries[b], figures[b], true);
    print("baseline (files, " + std::to_string(threads) + " threads)", baseline, true);
    print(binaries[0] + " --help", help, false);
    if (!figures[0].startupMs.empty() && Min(baseline.startupMs) > 0)
        std::printf("start-up / baseline: %.2fx (minima; goal within 2x)\n",
                    Min(figures[0].startupMs) / Min(baseline.startupMs));
    if (!figures[0].frameMs.empty() && Min(baseline.frameMs) > 0)
        std::printf("first frame / baseline: %.2fx (minima; goal within 2x)\n",
                    Min(figures[0].frameMs) / Min(baseline.frameMs));
    return 0;
}
