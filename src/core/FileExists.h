#pragma once
// Whether a file exists, asked of the place the current storage medium
// names: the disc index on CD and DVD, the host's file system on the host
// medium, the host-link file server on the IEEE 1394 medium. Any other
// medium answers false.
#include <string>

bool FileExists(const std::string& name);
