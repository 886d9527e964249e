#pragma once
// Writes the I/O-processor files of a sample disc: one module image per boot
// module under <disc root>/ZOVRNM/SYS/ (the module file's name, as the I/O
// processor stand-in's loader reads it) and the replacement image IOPRP.IMG
// that the reboot asks for (a short text, iop::IopReplacementImage(); the
// reboot refuses any other bytes).
#include <filesystem>
#include <string>

// The file under the disc root for a module name: "SYS\PADMAN.IRX" gives
// ZOVRNM/SYS/PADMAN.IRX.
std::filesystem::path IopModuleDiscFile(const std::filesystem::path& discRoot, const std::string& moduleName);
// Writes every boot module and IOPRP.IMG; false (with a reason) on the first
// file that cannot be written.
bool WriteIopDiscFiles(const std::filesystem::path& discRoot, std::string& error);
