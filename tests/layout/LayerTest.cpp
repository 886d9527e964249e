// The layer order of src/ (docs/layers.md): every include of a file under
// src/ names a folder of its own layer or of one below, unless the include
// is on the map's list of exceptions. The map is read from docs/layers.md
// itself, so the order a newcomer reads is the order this test keeps; a new
// exception is one more row of its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/SourceTree.h"

namespace {

namespace fs = std::filesystem;

// The map: each folder's layer (0 at the bottom; "." is src/ itself) and the
// includes allowed against the order, as (file, included path) under src/.
struct SLayerMap {
    std::map<std::string, int> layers;
    std::set<std::pair<std::string, std::string>> exceptions;
    std::vector<std::string> problems;  // lines of the map that could not be read
};

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t`");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t`");
    return text.substr(first, last - first + 1);
}

// The layers are the lines of the block fenced as "```layers", bottom
// first, folders separated by spaces; the exceptions are the rows of the
// table whose header starts "| file | includes |".
SLayerMap ParseLayerMap(const std::string& text)
{
    SLayerMap map;
    std::istringstream in(text);
    std::string line;
    bool inLayers = false;
    bool inTable = false;
    int layer = 0;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (inLayers) {
            if (line.rfind("```", 0) == 0) {
                inLayers = false;
                continue;
            }
            std::istringstream folders(line);
            std::string folder;
            bool any = false;
            while (folders >> folder) {
                if (!map.layers.emplace(folder, layer).second)
                    map.problems.push_back("line " + std::to_string(lineNumber) + ": " + folder + " has two layers");
                any = true;
            }
            if (any) ++layer;
            continue;
        }
        if (line.rfind("```layers", 0) == 0) {
            inLayers = true;
            continue;
        }
        if (line.rfind("| file | includes |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (inTable) {
            if (line.empty() || line[0] != '|') {
                inTable = false;
                continue;
            }
            std::vector<std::string> cells;
            std::string cell;
            std::istringstream row(line.substr(1));
            while (std::getline(row, cell, '|')) cells.push_back(Trim(cell));
            if (cells.size() < 3 || cells[0].find_first_not_of("-: ") == std::string::npos) continue;
            if (cells[2].empty())
                map.problems.push_back("line " + std::to_string(lineNumber) + ": an exception without its reason");
            map.exceptions.emplace(cells[0], cells[1]);
        }
    }
    if (map.layers.empty()) map.problems.push_back("no ```layers block");
    return map;
}

// The folder of a path under src/ that the map names: the longest folder
// of the map that holds it ("." for src/ itself), or "" when none does.
std::string LayerFolder(const SLayerMap& map, const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return map.layers.count(".") ? "." : "";
    std::string folder = path.substr(0, slash);
    for (;;) {
        if (map.layers.count(folder)) return folder;
        const auto up = folder.rfind('/');
        if (up == std::string::npos) return "";
        folder.resize(up);
    }
}

struct SViolation {
    std::string file;
    int line = 0;
    std::string included;
    std::string fromFolder;
    std::string toFolder;
};

std::string Describe(const SViolation& v)
{
    return "src/" + v.file + ":" + std::to_string(v.line) + ": " + v.fromFolder + "/ includes \"" + v.included +
           "\" of " + v.toFolder + "/, a higher layer (docs/layers.md lists no such exception)";
}

// The path of a line's #include "..." (not <...>), read by hand: a regular
// expression over every line of src/ took seconds.
bool IncludedPath(const std::string& line, std::string& path)
{
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return false;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') return false;
    const size_t end = line.find('"', at + 1);
    if (end == std::string::npos) return false;
    path = line.substr(at + 1, end - at - 1);
    return true;
}

// The includes of one file (its path under src/, its text) that run against
// the order and are not exceptions. Includes of other trees (the standard
// library, names no folder of the map holds) are not the map's business.
std::vector<SViolation> CheckFile(const SLayerMap& map, const std::string& file, const std::string& text,
                                  std::set<std::pair<std::string, std::string>>* used = nullptr)
{
    std::vector<SViolation> found;
    const std::string from = LayerFolder(map, file);
    if (from.empty()) return found;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string included;
        if (!IncludedPath(line, included)) continue;
        if (included.find('/') == std::string::npos) continue;
        const std::string to = LayerFolder(map, included);
        if (to.empty() || to == ".") continue;
        if (map.layers.at(to) <= map.layers.at(from)) continue;
        if (map.exceptions.count({file, included})) {
            if (used) used->emplace(file, included);
            continue;
        }
        found.push_back({file, lineNumber, included, from, to});
    }
    return found;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every source file under src/, by its path under src/, in name order.
std::vector<std::string> SourceFiles(const fs::path& src)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp" && extension != ".inc") continue;
        files.push_back(entry.path().lexically_relative(src).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class SourceLayers : public testing::Test {
protected:
    // The tree is read once for the suite.
    static void SetUpTestSuite()
    {
        const fs::path src = SourceDir() / "src";
        for (const std::string& file : SourceFiles(src)) texts.emplace_back(file, ReadFile(src / file));
    }
    static void TearDownTestSuite() { texts.clear(); }

    void SetUp() override
    {
        map = ParseLayerMap(ReadFile(SourceDir() / "docs" / "layers.md"));
        for (const std::string& problem : map.problems) ADD_FAILURE() << "docs/layers.md: " << problem;
        ASSERT_FALSE(map.layers.empty());
        ASSERT_FALSE(texts.empty());
    }

    static inline std::vector<std::pair<std::string, std::string>> texts;  // path under src/, text
    SLayerMap map;
};

TEST_F(SourceLayers, NoIncludeRunsAgainstTheOrderOutsideTheExceptions)
{
    for (const auto& [file, text] : texts)
        for (const SViolation& v : CheckFile(map, file, text)) ADD_FAILURE() << Describe(v);
}

TEST_F(SourceLayers, EveryFolderHasItsLayer)
{
    for (const auto& [file, text] : texts)
        EXPECT_NE(LayerFolder(map, file), "") << "src/" << file << ": its folder has no layer in docs/layers.md";
}

// A row that no longer matches an include against the order (the file moved
// or the include went) is struck out, so the list stays what the class
// graph forces.
TEST_F(SourceLayers, EveryExceptionIsStillNeeded)
{
    std::set<std::pair<std::string, std::string>> used;
    for (const auto& [file, text] : texts) CheckFile(map, file, text, &used);
    for (const auto& [file, included] : map.exceptions)
        EXPECT_TRUE(used.count({file, included}))
            << "docs/layers.md: the exception " << file << " -> " << included
            << " matches no include against the order; remove its row";
}

const char* const kSmallMap = R"(# Layers
```layers
platform iop
core
hud
```

| file | includes | reason |
| --- | --- | --- |
| core/Allowed.cpp | hud/Page.h | the class graph |
)";

TEST(LayerCheck, NamesTheFileTheLineAndBothFoldersOfAnUpwardInclude)
{
    const SLayerMap map = ParseLayerMap(kSmallMap);
    ASSERT_TRUE(map.problems.empty());
    const auto found = CheckFile(map, "core/Log.cpp", "#include \"core/Log.h\"\n\n#include \"hud/PageManager.h\"\n");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Describe(found[0]),
              "src/core/Log.cpp:3: core/ includes \"hud/PageManager.h\" of hud/, a higher layer "
              "(docs/layers.md lists no such exception)");
}

TEST(LayerCheck, AllowsItsOwnLayerLowerLayersListedExceptionsAndOtherTrees)
{
    const SLayerMap map = ParseLayerMap(kSmallMap);
    const std::string text = "#include \"core/Log.h\"\n#include \"platform/sif/Sif.h\"\n#include \"iop/x/Y.h\"\n"
                             "#include <vector>\n#include \"support/Thing.h\"\n#include \"Local.h\"\n"
                             "// #include \"hud/Page.h\" in a comment\n";
    EXPECT_TRUE(CheckFile(map, "core/Log.cpp", text).empty());
    EXPECT_TRUE(CheckFile(map, "core/Allowed.cpp", "#include \"hud/Page.h\"\n").empty());
    // A sub-folder stands in its folder's layer.
    EXPECT_EQ(CheckFile(map, "platform/sound/Pacer.cpp", "#include \"core/Log.h\"\n").size(), 1u);
}

TEST(LayerCheck, RefusesAFolderListedTwiceAndAnExceptionWithoutItsReason)
{
    const SLayerMap map = ParseLayerMap("```layers\ncore\ncore hud\n```\n| file | includes | reason |\n"
                                        "| --- | --- | --- |\n| core/A.cpp | hud/B.h | |\n");
    EXPECT_EQ(map.problems.size(), 2u);
}

}  // namespace
