// geomtool: makes and checks geometry files (see GeomTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "common/ToolArguments.h"
#include "geomtool/GeomTool.h"

int main(int argc, char** argv) {
    return RunTool("geomtool", GeomToolUsage(), argc, argv, [&] {
        return RunGeomTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    });
}
