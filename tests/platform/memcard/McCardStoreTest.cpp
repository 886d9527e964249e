#include "platform/memcard/McCardStore.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/RunProgram.h"
#include "support/SignalledChild.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Everything beneath a directory as it is, links not followed: each entry
// by its relative path, with its kind and its bytes or its link's target.
void Snapshot(const fs::path& dir, const std::string& prefix, std::map<std::string, std::string>& entries)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = prefix + entry.path().filename().string();
        const fs::file_status status = fs::symlink_status(entry.path());
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "directory";
            Snapshot(entry.path(), name + "/", entries);
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            entries[name] = "file " + bytes.str();
        }
    }
}

std::map<std::string, std::string> Snapshot(const fs::path& top)
{
    std::map<std::string, std::string> entries;
    Snapshot(top, "", entries);
    return entries;
}

size_t LinesNaming(const std::string& text, const std::string& path)
{
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += line.find(path) != std::string::npos ? 1 : 0;
    return count;
}

constexpr const char* kMarker = "bytes that live outside the card root";
constexpr const char* kOutsideName = "OUTSIDE";

// A link planted in the card root: where it stands (relative to the root),
// where it leads (relative to the victim's directory, outside the root),
// and what the victim holds before the run.
struct PlantedLink {
    const char* name;
    const char* link;
    const char* target;
    bool targetIsFile;
    int32_t cardType;  // what the socket holds for the information request
};

void PrintTo(const PlantedLink& planted, std::ostream* out) { *out << planted.name; }

class McCardStoreLinkTest : public testing::TestWithParam<PlantedLink> {
protected:
    void SetUp() override
    {
        mc::SetMcCardRootForTests(cardDir.Path());
        mc::SetMcHostSync(false);
        // The victim: a card's worth of files that a followed link would
        // read, change or remove.
        victimDir.WriteFile("file", kMarker);
        victimDir.WriteFile(std::string("dir/") + kOutsideName, kMarker);
        victimDir.WriteFile("dir/SLOT", kMarker);
        victimDir.WriteFile("dir/SAVE/SLOT", kMarker);
        victimDir.WriteFile("book", "type 2\nformatted 1\nserial 7\nreserved 0\n");
        // A loop that leaves the root and comes back.
        fs::create_directory_symlink(cardDir / "port0/SAVE", victimDir / "loop");
    }
    void TearDown() override
    {
        mc::SetMcCardRootForTests({});
        mc::SetMcHostSync(true);
    }

    // Every kind of request the card serves, on the names the links stand
    // in for; what the reads and listings answered.
    static std::string PlayTheCard(mc::McInfo& info)
    {
        std::string seen;
        mc::McCardInfo(0, info);
        mc::McCardMakeDirectory(0, "/SAVE");
        std::string previous;
        mc::McCardChangeDirectory(0, "/SAVE", previous);
        const std::string bytes = "what the card writes";
        for (const char* name : {"/SAVE/SLOT", "SLOT", "/SLOT", "/NEW"}) {
            for (const int32_t mode : {int32_t(mc::kMcRead), int32_t(mc::kMcWrite), int32_t(mc::kMcCreate | mc::kMcWrite)}) {
                const int32_t fd = mc::McCardOpen(0, name, mode);
                if (fd < 0) continue;
                uint8_t buffer[256];
                const int32_t read = mc::McCardRead(fd, buffer, int32_t(sizeof buffer));
                if (read > 0) seen.append(reinterpret_cast<const char*>(buffer), size_t(read));
                mc::McCardWrite(fd, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
                mc::McCardSeek(fd, 0, 2);
                mc::McCardClose(fd);
            }
        }
        for (const char* pattern : {"/*", "/SAVE/*", "*"}) {
            std::vector<mc::McDirEntry> entries;
            mc::McCardListDirectory(0, pattern, 0, 64, entries);
            for (const mc::McDirEntry& entry : entries) seen += std::string(entry.entryName) + "\n";
        }
        for (const std::string& name : mc::ListMcCard(0)) seen += name + "\n";
        std::vector<uint8_t> file;
        if (mc::ReadMcCardFile(0, "/SAVE/SLOT", file)) seen.append(file.begin(), file.end());
        mc::WriteMcCardFile(0, "/SAVE/SEAM", {1, 2, 3});
        mc::McCardRename(0, "/SAVE/SLOT", "MOVED");
        mc::McCardRename(0, "/SAVE/NEW", "SLOT");
        mc::McCardRename(0, "/SLOT", "SAVE");
        mc::McCardDelete(0, "/SAVE/SLOT");
        mc::McCardDelete(0, "/SAVE");
        mc::FillMcCard(0, 100);
        mc::McCardUnformat(0);
        mc::McCardFormat(0);
        mc::SwapMcCard(0);
        return seen;
    }

    TempDir cardDir{"zov-cardroot"};
    TempDir victimDir{"zov-cardvictim"};
};

}  // namespace

TEST_P(McCardStoreLinkTest, RefusesThePlantedLinkAndLeavesItsVictimAlone)
{
    const PlantedLink& planted = GetParam();
    const fs::path link = cardDir / planted.link;
    fs::create_directories(link.parent_path());
    if (planted.targetIsFile) fs::create_symlink(victimDir / planted.target, link);
    else fs::create_directory_symlink(victimDir / planted.target, link);
    const auto victim = Snapshot(victimDir.Path());

    testing::internal::CaptureStderr();
    mc::McInfo info;
    const std::string seen = PlayTheCard(info);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Snapshot(victimDir.Path()), victim) << "the victim outside the root";
    EXPECT_EQ(seen.find(kMarker), std::string::npos) << "read from outside the root:\n" << seen;
    EXPECT_EQ(seen.find(kOutsideName), std::string::npos) << "listed from outside the root:\n" << seen;
    EXPECT_EQ(info.type, planted.cardType);
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link))) << "the link itself is left as it is";
    EXPECT_EQ(fs::read_symlink(link), victimDir / planted.target);
    EXPECT_EQ(LinesNaming(errors, link.string()), 1u) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    McCardStore, McCardStoreLinkTest,
    testing::Values(PlantedLink{"TempDirectory", ".tmp", "dir", false, mc::kCardNone},
                    PlantedLink{"Socket", "port0", "dir", false, mc::kCardMemory},
                    PlantedLink{"SaveDirectory", "port0/SAVE", "dir", false, mc::kCardMemory},
                    PlantedLink{"SlotFile", "port0/SAVE/SLOT", "file", true, mc::kCardMemory},
                    PlantedLink{"Bookkeeping", "port0.card", "book", true, mc::kCardNone},
                    PlantedLink{"LoopThroughOutside", "port0/SAVE", "loop", false, mc::kCardMemory}),
    [](const testing::TestParamInfo<PlantedLink>& info) { return std::string(info.param.name); });

TEST(McCardStore, ClearsOnlyItsOwnLeftoversFromTheTemporaryDirectory)
{
    TempDir cardDir{"zov-cardroot"};
    cardDir.WriteFile(".tmp/w.Ab3xZ9", "a write a killed run left");
    cardDir.WriteFile(".tmp/notes.txt", "the user's");
    cardDir.MakeDir(".tmp/w.dir123");
    // A run writing to the same card meanwhile holds its temporary.
    cardDir.WriteFile(".tmp/w.Held01", "a live run's write");
    const int held = ::open((cardDir / ".tmp/w.Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    mc::SetMcCardRootForTests(cardDir.Path());
    mc::McInfo info;
    EXPECT_EQ(mc::McCardInfo(0, info), mc::kInfoNewFormatted);
    ::close(held);
    EXPECT_FALSE(cardDir.Exists(".tmp/w.Ab3xZ9"));
    EXPECT_EQ(cardDir.ReadFile(".tmp/notes.txt"), "the user's");
    EXPECT_TRUE(cardDir.Exists(".tmp/w.dir123"));
    EXPECT_TRUE(cardDir.Exists(".tmp/w.Held01"));
    mc::SetMcCardRootForTests({});
}

// A run stopped by a signal while the card writes a file (here a slow
// disk's write) leaves no temporary in the card's temporary directory, and
// no file on the card.
TEST(McCardStore, AWriteStoppedByASignalLeavesNoTemporaryFile)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        TempDir cardDir{"zov-cardroot"};
        const SSignalledChild run = RunChildUntilSignalled(
            [&cardDir](int tellFd) {
                mc::SetMcCardRootForTests(cardDir.Path());
                mc::SetMcHostSync(false);
                mc::McInfo info;
                mc::McCardInfo(0, info);
                mc::SetMcHostWriteDelay(60 * 1000 * 1000);
                std::thread([] { mc::WriteMcCardFile(0, "/SAVE", std::vector<uint8_t>(100, 7)); }).detach();
                for (int i = 0; i < 5000 && ListTree(cardDir / ".tmp").empty(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                (void)!::write(tellFd, ListTree(cardDir / ".tmp").empty() ? "0" : "1", 1);
            },
            signalNumber);
        EXPECT_EQ(run.told, "1") << "a temporary while the card writes";
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << strsignal(signalNumber);
        EXPECT_EQ(ListTree(cardDir / ".tmp"), std::vector<std::string>()) << strsignal(signalNumber);
        EXPECT_FALSE(cardDir.Exists("port0/SAVE")) << strsignal(signalNumber);
    }
}

// A format of a card that holds a link, however deep and wherever it falls
// among the saves, erases nothing: the links are found before anything is
// removed, and the card stays as it was, still formatted.
TEST(McCardStore, FormatOfACardHoldingALinkRefusesAndErasesNothing)
{
    TempDir cardDir{"zov-cardroot"};
    TempDir victimDir{"zov-cardvictim"};
    victimDir.WriteFile("file", kMarker);
    mc::SetMcCardRootForTests(cardDir.Path());
    mc::SetMcHostSync(false);
    mc::McInfo info;
    ASSERT_EQ(mc::McCardInfo(0, info), mc::kInfoNewFormatted);
    for (const char* save : {"A/SAVE", "A/SAVE_BU", "B/C/SAVE", "Z/SAVE"})
        cardDir.WriteFile(std::string("port0/") + save, "a save");
    const fs::path link = cardDir / "port0/B/C/LINK";
    fs::create_symlink(victimDir / "file", link);
    const auto card = Snapshot(cardDir / "port0");
    const auto victim = Snapshot(victimDir.Path());

    testing::internal::CaptureStderr();
    EXPECT_EQ(mc::McCardFormat(0), mc::kMcErrFailed);
    EXPECT_EQ(mc::McCardUnformat(0), mc::kMcErrFailed);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Snapshot(cardDir / "port0"), card);
    EXPECT_EQ(Snapshot(victimDir.Path()), victim);
    EXPECT_EQ(LinesNaming(errors, link.string()), 1u) << errors;
    EXPECT_NE(mc::TakeMcCardProblem().find(link.string()), std::string::npos);
    EXPECT_EQ(mc::McCardInfo(0, info), mc::kInfoSameCard);
    EXPECT_EQ(info.formatted, 1);

    // The link gone, the format erases the card.
    fs::remove(link);
    EXPECT_EQ(mc::McCardFormat(0), mc::kMcOk);
    EXPECT_TRUE(mc::ListMcCard(0).empty());
    mc::SetMcCardRootForTests({});
    mc::SetMcHostSync(true);
}

// A link's name is anyone's to choose: the refusal shows it escaped, on the
// line that names it, so that it can neither start a line of its own nor
// colour the terminal.
TEST(McCardStore, ARefusedLinkIsNamedEscaped)
{
    TempDir cardDir{"zov-cardroot"};
    TempDir victimDir{"zov-cardvictim"};
    victimDir.WriteFile("file", kMarker);
    mc::SetMcCardRootForTests(cardDir.Path());
    mc::SetMcHostSync(false);
    mc::McInfo info;
    ASSERT_EQ(mc::McCardInfo(0, info), mc::kInfoNewFormatted);
    cardDir.WriteFile("port0/A/SAVE", "a save");
    fs::create_symlink(victimDir / "file", cardDir / "port0/A/X\nFAKE: \x1b[31mred\x1b[0m");

    testing::internal::CaptureStderr();
    EXPECT_EQ(mc::McCardFormat(0), mc::kMcErrFailed);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string problem = mc::TakeMcCardProblem();
    const std::string shown = (cardDir / "port0/A/X\\nFAKE: \\x1b[31mred\\x1b[0m").string();
    EXPECT_EQ(LinesNaming(errors, shown), 1u) << errors;
    EXPECT_EQ(problem.rfind(shown + " is a symbolic link", 0), 0u) << problem;
    for (const std::string& text : {errors, problem}) {
        EXPECT_EQ(text.find("\nFAKE"), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    }
    mc::SetMcCardRootForTests({});
    mc::SetMcHostSync(true);
}
