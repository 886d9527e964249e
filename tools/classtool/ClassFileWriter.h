#pragma once
// Writes the game's class files and class libraries from a small text
// description. A class file is the header text "Brennvale Class File" with
// its zero byte, a filler byte (0), the major and minor version and the
// class record as the program's class information writes it. A class
// library is a pack file holding one "<item>.q8tn" class file per class, in
// the order described (the order in which the game reads them).
//
// Description: one statement a line; "//" or "#" starts a comment line;
// words are separated by blanks, and a word in double quotes may hold
// blanks and the escapes \" \\ \n \r \t.
//
//   class <name> [<base>]          starts a class (no base: none)
//   version <major> <minor>        of the current class (default 5 0)
//   item <item name>               its item in a library (default
//                                  "<name in lower case>.q8tn")
//   var <name> <kind> [<value>] [type <n>] [flags <n>] [typename <text>]
//
//   detail <form> ...              the class's detail record, below
//
// Kinds and their values: empty (no value), text, bool (true, false, 1, 0),
// char (-128 to 127), uchar (0 to 255), int16, uint16, int32, uint32 and
// float. The variable's type code and flags are bytes (default 0); type 5
// carries a type name.
//
// A class carries at most one detail record, started by one of
//   detail class [<model>]         class details (crafts, turrets, scenery)
//   detail weapon                  weapon details
//   detail power <power class>     special-power details
// and filled by the forms that follow it. Class details:
//   detail group <name>            a weapon group
//   detail entry <name> <weapon class> <part>   a weapon of the last group
//   detail bundle <name>           a power bundle
//   detail pair <key> <power class>             a power of the last bundle
//   detail bundleprop <name> <kind> [<value>]   a setting of the last bundle
//   detail transform <name> <class> <parent> <x> <y> <z> <m11> <m12> ... <m33>
//                                  a transform (matrix row by row)
//   detail set <name>              a property set
//   detail setprop <name> <kind> [<value>]      a property of the last set
// Weapon and power details:
//   detail var <name> <kind> [<value>] [type <n>] [flags <n>] [typename <text>]
// Every list holds at most 255 elements. Each statement is one row of the table in
// ClassFileWriter.cpp, so a new statement is a new row there.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassMetadata.h"
#include "packtool/PackWriter.h"

constexpr const char* kClassFileHeaderText = "Brennvale Class File";
constexpr uint8_t kDefaultClassMajorVersion = 5;
constexpr uint8_t kDefaultClassMinorVersion = 0;

struct ClassFileDescription {
    ClassFileDescription();
    ~ClassFileDescription();
    ClassFileDescription(ClassFileDescription&&) noexcept;
    ClassFileDescription& operator=(ClassFileDescription&&) noexcept;

    std::string itemName;  // empty: the default item name
    uint8_t majorVersion = kDefaultClassMajorVersion;
    uint8_t minorVersion = kDefaultClassMinorVersion;
    std::unique_ptr<CClassInfo> classInfo;
    uint32_t line = 0;  // where the class statement stands
};

// The classes of a description, in order. False with "<source>:<line>:
// <reason>" for an unknown statement or kind, a missing or extra word, a
// number out of its range, a statement before the first class, a class name
// given twice or no class at all.
bool ParseClassDescription(const std::string& text, const std::string& sourceName,
                           std::vector<ClassFileDescription>& classes, std::string* error = nullptr);
// The same read from a file; on a failure, exitCode says what failed:
// kToolNoInput for a file that cannot be read, kToolDataError for its text.
bool ReadClassDescription(const std::filesystem::path& file, std::vector<ClassFileDescription>& classes,
                          std::string* error = nullptr, int* exitCode = nullptr);

// The bytes of one class file.
bool BuildClassFile(const CClassInfo& classInfo, uint8_t majorVersion, uint8_t minorVersion,
                    std::vector<uint8_t>& out, std::string* error = nullptr);
// The item name a class gets in a library.
std::string ClassItemName(const ClassFileDescription& description);
// One pack item per class, in order (to which callers may add other items).
bool BuildClassLibraryItems(const std::vector<ClassFileDescription>& classes, std::vector<PackWriterItem>& items,
                            std::string* error = nullptr);

// Whole files, all or nothing. A single class file needs a description of
// exactly one class.
bool WriteClassFile(const std::filesystem::path& file, const ClassFileDescription& description,
                    std::string* error = nullptr);
bool WriteClassLibrary(const std::filesystem::path& file, const std::vector<ClassFileDescription>& classes,
                       std::string* error = nullptr);
