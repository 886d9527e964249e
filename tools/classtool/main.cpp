// classtool: writes the game's class files and class libraries from a text
// description (see ClassFileWriter.h).
//   classtool class <description> <class file>
//   classtool library <description> <pack file>
#include <cstdio>
#include <string>
#include <vector>

#include "classtool/ClassFileWriter.h"
#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "packtool/PackWriter.h"

namespace {

constexpr const char* kUsage =
    "usage: classtool class <description> <class file>\n"
    "       classtool library <description> <pack file>\n"
    "class writes the one class of <description> as a class file; library packs\n"
    "every class of <description> as a \"q8tn\" item, in the order described.\n"
    "Description lines:\n"
    "  class <name> [<base>]\n"
    "  version <major> <minor>           (default 5 0)\n"
    "  item <item name>                  (default <name>.q8tn)\n"
    "  var <name> <kind> [<value>] [type <n>] [flags <n>] [typename <text>]\n"
    "  detail class [<model>] | detail weapon | detail power <power class>\n"
    "    (one detail record per class), then for class details:\n"
    "  detail group <name>\n"
    "  detail entry <name> <weapon class> <part>\n"
    "  detail bundle <name>\n"
    "  detail pair <key> <power class>\n"
    "  detail bundleprop <name> <kind> [<value>]\n"
    "  detail transform <name> <class> <parent> <x> <y> <z> <9 matrix floats, row by row>\n"
    "  detail set <name>\n"
    "  detail setprop <name> <kind> [<value>]\n"
    "    and for weapon and power details:\n"
    "  detail var <name> <kind> [<value>] [type <n>] [flags <n>] [typename <text>]\n"
    "kinds: empty text bool char uchar int16 uint16 int32 uint32 float.\n"
    "Output files are replaced whole or not at all.\n";

int Failed(const std::string& error, int exitCode)
{
    std::fprintf(stderr, "classtool: %s\n", error.c_str());
    return exitCode;
}

int Run(int argc, char** argv)
{
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (LooksLikeOption(arg)) throw SToolUsageError{"unknown option " + arg};
        names.push_back(arg);
    }
    if (names.empty()) throw SToolUsageError{};
    const std::string& command = names[0];
    if (command != "class" && command != "library") throw SToolUsageError{"unknown command " + command};
    if (names.size() != 3) throw SToolUsageError{command + " takes a description and an output file"};

    std::vector<ClassFileDescription> classes;
    std::string error;
    int failure = kToolDataError;
    if (!ReadClassDescription(names[1], classes, &error, &failure)) return Failed(error, failure);
    std::vector<uint8_t> bytes;
    if (command == "class") {
        if (classes.size() != 1)
            return Failed(names[1] + ": a class file holds one class, the description has " +
                              std::to_string(classes.size()),
                          kToolDataError);
        const ClassFileDescription& description = classes[0];
        if (!BuildClassFile(*description.classInfo, description.majorVersion, description.minorVersion, bytes,
                            &error))
            return Failed(names[1] + ": " + error, kToolDataError);
        if (!WriteFileAtomically(names[2], bytes, &error)) return Failed(error, kToolCannotCreate);
        std::printf("classtool: class \"%s\" written to %s\n", classes[0].classInfo->GetName().c_str(),
                    names[2].c_str());
        return kToolOK;
    }
    std::vector<PackWriterItem> items;
    if (!BuildClassLibraryItems(classes, items, &error) || !BuildPackFile(items, {}, bytes, &error))
        return Failed(names[1] + ": " + error, kToolDataError);
    if (!WriteFileAtomically(names[2], bytes, &error)) return Failed(error, kToolCannotCreate);
    std::printf("classtool: %zu classes written to %s\n", classes.size(), names[2].c_str());
    return kToolOK;
}

}  // namespace

int main(int argc, char** argv) { return RunTool("classtool", kUsage, argc, argv, [&] { return Run(argc, argv); }); }
