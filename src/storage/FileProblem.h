#pragma once
// What a message says about a file the program could not use, by the name
// it asked the store factory for: the full path on this machine where the
// current medium looked for it, the setting that moves that place, and what
// is wrong with it as far as the medium can tell (not found, empty, not
// listed by a disc index that is missing or damaged).
#include <cstdint>
#include <string>

class CPackage;

// "<path> (<setting> sets the directory): <what is wrong>", or for a disc
// whose index cannot be used, "<path>: cannot be looked up: the disc index
// <index path> (ZOV_DISC_ROOT sets the directory) is <why>". whenPresent
// says what is wrong when the file is there and not empty ("damaged: ...").
std::string DescribeFileProblem(const std::string& name, const std::string& whenPresent);
// Where the name is looked for: "<path> (<setting> sets the directory)".
std::string DescribeFileLocation(const std::string& name);
// An item read from a pack, for a reader's message: "\"<item>\" in <pack's
// path> (<setting> sets the directory)", or "\"<item>\"" when no loaded
// pack of the resource manager ("ResMgr") is that package.
std::string DescribePackItem(const std::string& item, const CPackage* package);
// Why the resource manager ("ResMgr") gives no resource of that name and
// type: "no loaded pack holds it", or that it is empty or could not be read,
// with the pack's path.
std::string DescribeResourceProblem(const std::string& name, uint16_t type);
