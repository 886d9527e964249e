#include "support/SkipPolicy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace skippolicy {

namespace {

// One line a skipped test, appended whole in one write: the test programs
// CTest runs side by side share the file.
class CSkipLister : public ::testing::EmptyTestEventListener {
public:
    CSkipLister(std::string program, std::string path) : mProgram(std::move(program)), mPath(std::move(path)) {}
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const ::testing::TestResult* result = test.result();
        if (!result || !result->Skipped()) return;
        std::string why;
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped() && part.message()) why = part.message();
        }
        for (char& c : why)
            if (c == '\n') c = ' ';
        const std::string line = mProgram + " " + test.test_suite_name() + "." + test.name() + ": " +
                                 (why.empty() ? "(no reason given)" : why) + "\n";
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
    }

private:
    std::string mProgram;
    std::string mPath;
};

}  // namespace

bool CiRunsEveryTest()
{
    const char* value = std::getenv(kCiSetting);
    return value && std::strcmp(value, "1") == 0;
}

::testing::TestPartResult::Type SkipResult()
{
    return CiRunsEveryTest() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

const char* SkipPrefix()
{
    return CiRunsEveryTest() ? "a skip outside CI, a failure here (ZOV_CI=1: the run meets every need of this test): "
                             : "";
}

void ListSkipsOnRequest(const char* program)
{
    const char* path = std::getenv("ZOV_SKIP_LIST");
    if (!path || !*path) return;
    const char* name = std::strrchr(program, '/');
    ::testing::UnitTest::GetInstance()->listeners().Append(new CSkipLister(name ? name + 1 : program, path));
}

}  // namespace skippolicy
