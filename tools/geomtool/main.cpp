// geomtool: makes and checks geometry files (see GeomTool.h).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "geomtool/GeomTool.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return RunGeomTool(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "geomtool: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "geomtool: unexpected failure\n";
    }
    return 1;
}
