#pragma once
// The sound tool's file input; numbers are parsed by the tools' shared
// argument parsing, output goes through their all-or-nothing writer.
#include "common/ToolInput.h"

namespace soundtool {

using ::ReadInputFile;

}  // namespace soundtool
