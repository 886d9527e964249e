// Start-up timer: runs one or more flightgame binaries in turn, RUNS times
// each, with ZOV_NO_PACING=1, and reports per binary the time from spawn to
// the end of the platform start-up (the mark), from spawn to exit, and the
// peak memory (maxrss), each as min / median, and the time from spawn to the
// first frame shown. The start-up mark is the first bare time written to
// the descriptor named by ZOV_STARTUP_MARK_FD: the program writes it itself
// when its platform start-up returns; for a dynamically linked build that
// does not (an older one), the preloaded mark library writes it when the
// program first asks for ZOV_NO_PACING, right after that return. The first
// frame is the line "frame TIME" the program writes when it shows it; a
// build without that line reports no first frame.
//   bench_boottime [--runs N] [--mark LIB] [BINARY...] [-- ARGS...]
// Without a binary it times the flightgame built beside it. To compare two
// builds, name both: the old and the new one then take turns.
// The binaries alternate run by run, so a change in the machine's load
// falls on all of them alike. Output and error streams go to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: bench_boottime [--runs N] [--mark LIB] [BINARY...] [-- ARGS...]\n"
    "Runs each flightgame BINARY (default: the one built beside this program) N times (default 20),\n"
    "alternating, and prints the time from spawn to the end of the platform start-up, to the first\n"
    "frame shown and to exit, and the peak memory: min / median. LIB is the mark library (default:\n"
    "beside this program).\n";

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

bool RunOnce(const std::string& binary, const std::vector<std::string>& args, const std::string& mark, Figures& f)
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
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    const long long end = NowNanos();
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    const Marks marks = ReadMarks(text);
    if (marks.startup == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++f.failures;
        if (WIFSIGNALED(status)) std::fprintf(stderr, "bench_boottime: %s: ended by signal %d\n", binary.c_str(), WTERMSIG(status));
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "bench_boottime: %s: exit status %d\n", binary.c_str(), WEXITSTATUS(status));
        else std::fprintf(stderr, "bench_boottime: %s: no start-up mark\n", binary.c_str());
        return true;
    }
    f.startupMs.push_back(double(marks.startup - start) / 1e6);
    if (marks.frame != 0) f.frameMs.push_back(double(marks.frame - start) / 1e6);
    f.totalMs.push_back(double(end - start) / 1e6);
    f.peakMb.push_back(double(usage.ru_maxrss) / 1024.0);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 20;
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
    if (mark.empty() || binaries.empty()) {
        // The mark library and the program are built beside this one.
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            std::fputs("bench_boottime: cannot find where it lies; name the mark library and the binary\n", stderr);
            return 1;
        }
        self[n] = 0;
        std::string dir(self);
        dir.resize(dir.rfind('/') + 1);
        if (mark.empty()) mark = dir + "libzov_startup_mark.so";
        if (binaries.empty()) binaries.push_back(dir + "flightgame");
    }
    if (access(mark.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "bench_boottime: %s: cannot read the mark library\n", mark.c_str());
        return 1;
    }
    std::vector<Figures> figures(binaries.size());
    for (int r = 0; r < runs; ++r)
        for (size_t b = 0; b < binaries.size(); ++b)
            if (!RunOnce(binaries[b], args, mark, figures[b])) return 1;
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d runs each, load %.2f %.2f %.2f; milliseconds and MB, min / median\n", runs, load[0], load[1],
                load[2]);
    for (size_t b = 0; b < binaries.size(); ++b) {
        const Figures& f = figures[b];
        std::printf("%-40s start-up %6.2f / %6.2f", binaries[b].c_str(), Min(f.startupMs), Median(f.startupMs));
        if (f.frameMs.empty()) std::printf("  first frame    -   /    -  ");
        else std::printf("  first frame %6.2f / %6.2f", Min(f.frameMs), Median(f.frameMs));
        std::printf("  to exit %7.2f / %7.2f  peak %5.1f / %5.1f MB", Min(f.totalMs), Median(f.totalMs),
                    Min(f.peakMb), Median(f.peakMb));
        if (f.failures) std::printf("  (%d runs failed or gave no mark)", f.failures);
        std::printf("\n");
    }
    return 0;
}
