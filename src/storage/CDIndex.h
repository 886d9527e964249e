#pragma once
// The disc index: one LF text file on the disc, "\ZOVRNM\ZUDADUVE.CD;1",
// lists every file the program may read under a logical name. It is loaded
// once, on the first lookup, and each listed file is located then with the
// disc's file search; afterwards a file is found by its logical name alone
// and read by sector number.
//
// Format: line 1 free text; line 2 an 8-character label and the version
// "1.0"; line 3 an 8-character label and the record count; then one record
// a line, "LOGICAL:DISC\PATH" (a line without a colon names both; one
// trailing ',' is ignored). Names are upper-cased.
#include <cstdint>
#include <string>

constexpr const char* kCDIndexPath = "\\ZOVRNM\\ZUDADUVE.CD;1";

// Loads the index unless it is loaded; a wrong version, a count of 0 or
// less, fewer records than counted, an index missing from the disc or a
// failed read leave it unloaded. All but the failed read are remembered:
// the index is not read again until UnloadCDIndex, and lookups answer 1.
void LoadCDIndex();
bool IsCDIndexLoaded();
// Why the index is not loaded ("not found", "empty", "damaged: ..."), for
// messages; empty when it is loaded or was never asked for.
std::string CDIndexFailure();
// The disc path the index gives a name ("ZOVRNM\ZOV.REG"), whether or not
// the disc holds that file; empty when the index does not list it.
std::string CDIndexDiscName(const std::string& name);
// 0 with the file's start sector and length, 1 when the index does not
// list the name or is not loaded. A leading "./", ".\", '.', '\' or '/' is
// ignored and the name compared in upper case.
int32_t FindCDFile(const std::string& name, uint32_t& startSector, uint32_t& length);
// Reads whole 2048-byte sectors into a 64-byte-aligned buffer, bracketed by
// BeginIOAccess/EndIOAccess; false when the drive reports an error.
bool ReadDiscSectors(uint32_t startSector, uint32_t sectorCount, void* buffer);
// Forgets the index (and a failed load) so that the next lookup loads it
// again: for tests that lay out more than one disc in a process.
void UnloadCDIndex();
