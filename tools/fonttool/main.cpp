// fonttool: writes the engine's glyph set as a font file and its texture
// (see FontTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "common/ToolArguments.h"
#include "fonttool/FontTool.h"

int main(int argc, char** argv) {
    return RunTool("fonttool", FontToolUsage(), argc, argv, [&] {
        return RunFontTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    });
}
