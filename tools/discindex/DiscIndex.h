#pragma once
// Writes the disc index ("ZOVRNM/ZUDADUVE.CD" under a disc directory) that
// the program reads to find its files: every file under ZOVRNM but the
// index itself, listed under its path below ZOVRNM ('/' between names) with
// its disc path ("ZOVRNM\..." with '\'), all in upper case.
#include <filesystem>
#include <string>
#include <vector>

struct DiscIndexRecord {
    std::string logicalName;
    std::string discName;  // empty: the same as the logical name (no colon)
    std::string sourceName;  // the file's path below ZOVRNM as it is on the host
};

// The index text: a title line, "Version 1.0", "Records N", then one
// "LOGICAL:DISC" line per record, every line ending in LF.
std::string FormatDiscIndex(const std::vector<DiscIndexRecord>& records);

// The records of every file under discRoot/ZOVRNM (the index excluded), in
// path order. The hidden temporary files that an interrupted tool left
// (".<name>.<16 hex digits>.tmp") are never listed: their paths go to skipped, if given.
std::vector<DiscIndexRecord> CollectDiscFiles(const std::filesystem::path& discRoot,
                                              std::vector<std::filesystem::path>* skipped = nullptr);

// False (with a message naming the file) when a record could not be told
// apart when read back (a name holding ':' or a line break, or two names
// differing only in case) or is a link leading outside the disc's tree.
// records as CollectDiscFiles gives them.
bool CheckDiscIndexNames(const std::filesystem::path& discRoot, const std::vector<DiscIndexRecord>& records,
                         std::string* error);

// Writes discRoot/ZOVRNM/ZUDADUVE.CD for the files there, all or nothing;
// false (with a reason in error, and the old index left as it was) when it
// cannot. count receives the number of records written, skipped the files
// left out as leftovers of interrupted tools; exitCode, on a failure, what
// failed: kToolNoInput without a ZOVRNM directory, kToolDataError for names
// the index cannot hold, kToolCannotCreate for an index that cannot be
// written.
bool WriteDiscIndex(const std::filesystem::path& discRoot, std::string* error = nullptr, size_t* count = nullptr,
                    std::vector<std::filesystem::path>* skipped = nullptr, int* exitCode = nullptr);
