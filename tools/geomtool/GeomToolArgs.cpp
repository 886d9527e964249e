#include "geomtool/GeomToolArgs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool ParseNumber(const std::string& text, float lo, float hi, float& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = static_cast<float>(v);
    return true;
}

namespace {
bool ParseColour(const std::string& text, uint32_t& out) {
    uint32_t word = 0;
    size_t start = 0;
    for (int c = 0; c < 4; ++c) {
        const size_t comma = text.find(',', start);
        if ((c < 3) != (comma != std::string::npos)) return false;
        const std::string part = text.substr(start, c < 3 ? comma - start : std::string::npos);
        float v = 0;
        if (!ParseNumber(part, 0, 255, v) || v != std::floor(v)) return false;
        word |= uint32_t(v) << (8 * c);
        start = comma + 1;
    }
    out = word;
    return true;
}
} // namespace

bool ParseGeomToolArgs(const std::vector<std::string>& args, SGeomToolArgs& out, std::string& error) {
    out = SGeomToolArgs();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--scale") {
            if (!value(v)) return false;
            if (!ParseNumber(v, 1e-6f, 1e6f, out.scale)) {
                error = "--scale: " + v + " is not a number in 0.000001..1000000";
                return false;
            }
        } else if (a == "--collide") {
            out.collide = true;
        } else if (a == "--flat") {
            out.flat = true;
        } else if (a == "--color" || a == "--colour") {
            if (!value(v)) return false;
            if (!ParseColour(v, out.colour)) {
                error = a + ": " + v + " is not r,g,b,a with whole numbers 0..255";
                return false;
            }
        } else if (a == "--texture") {
            if (!value(out.texture)) return false;
        } else if (a == "--animation") {
            if (!value(out.animation)) return false;
        } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.') {
            error = "unknown option " + a;
            return false;
        } else if (out.command.empty()) {
            out.command = a;
        } else {
            out.words.push_back(a);
        }
    }
    return true;
}
