#pragma once
// A host root holding symbolic links, for the tests of both host sides:
// links to a file, a directory and a missing file outside the root (given
// absolute and relative), and links that stay inside it. Names that reach
// outside must be refused for every kind of open, and the outside files
// must stay as they were.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct LinkedHostRoot {
    struct Case {
        const char* name;
        bool inside;          // the name may be opened
        const char* content;  // what a read of an inside name gives
    };

    // root and outside are existing, separate directories.
    static void Build(const std::filesystem::path& root, const std::filesystem::path& outside)
    {
        namespace fs = std::filesystem;
        fs::create_directories(outside / "dir");
        fs::create_directories(root / "Sub");
        std::ofstream(outside / "secret.txt") << "outside";
        std::ofstream(outside / "dir" / "secret.txt") << "outside";
        std::ofstream(root / "inside.txt") << "inside";
        fs::create_symlink(outside / "secret.txt", root / "link_file");
        fs::create_symlink(fs::relative(outside / "secret.txt", root), root / "rel_file");
        fs::create_symlink(outside / "dir", root / "link_dir");
        fs::create_symlink(outside / "missing.txt", root / "dangling");
        fs::create_symlink(fs::relative(outside / "missing.txt", root), root / "rel_dangling");
        fs::create_symlink("inside.txt", root / "inside_link");
        fs::create_symlink("../inside.txt", root / "Sub" / "up_link");
        fs::create_symlink("Sub", root / "sub_link");
        fs::create_symlink("loop_b", root / "loop_a");
        fs::create_symlink("loop_a", root / "loop_b");
    }

    static std::vector<Case> Cases()
    {
        return {
            {"link_file", false, nullptr},          {"rel_file", false, nullptr},
            {"link_dir/secret.txt", false, nullptr}, {"LINK_DIR\\SECRET.TXT", false, nullptr},
            {"dangling", false, nullptr},           {"rel_dangling", false, nullptr},
            {"loop_a", false, nullptr},             {"inside_link", true, "inside"},
            {"Sub/up_link", true, "inside"},        {"sub_link/../inside.txt", false, nullptr},
            {"SUB_LINK/UP_LINK", true, "inside"},
        };
    }

    // Puts the inside file back as Build made it (a test may write it).
    static void ResetInside(const std::filesystem::path& root) { std::ofstream(root / "inside.txt") << "inside"; }

    // True when the outside holds exactly what Build put there.
    static bool OutsideUntouched(const std::filesystem::path& outside)
    {
        auto read = [](const std::filesystem::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        return read(outside / "secret.txt") == "outside" && read(outside / "dir" / "secret.txt") == "outside" &&
               !std::filesystem::exists(outside / "missing.txt");
    }
};
