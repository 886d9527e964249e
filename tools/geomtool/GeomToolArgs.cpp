#include "geomtool/GeomToolArgs.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "common/ToolArguments.h"

namespace {

constexpr double kMinSize = 1e-6;
constexpr double kMaxSize = 1e6;

// The options of each command; the ones followed by a value are listed in
// kValued.
const std::map<std::string, std::vector<std::string>> kCommandOptions = {
    {"obj2pmdl", {"--scale", "--collide", "--flat"}},
    {"obj2mdl", {"--scale", "--collide", "--flat"}},
    {"prim", {"--color", "--colour", "--texture", "--animation", "--offset", "--node", "--accent"}},
    {"tex", {}},
    {"check", {}},
};
const std::vector<std::string> kValued = {"--scale",     "--color",  "--colour", "--texture",
                                          "--animation", "--offset", "--node",   "--accent"};
const std::vector<std::string> kFlags = {"--collide", "--flat"};

// Most sizes each primitive takes.
const std::map<std::string, size_t> kPrimitiveSizes = {{"box", 3}, {"sphere", 1}, {"quad", 2}, {"plane", 2}, {"fighter", 3}};

bool Contains(const std::vector<std::string>& list, const std::string& word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// A negative or fractional size ("-1", ".5") is a word, refused by its
// range, not an unknown option.
bool IsOption(const std::string& word)
{
    return LooksLikeOption(word) && !std::isdigit(static_cast<unsigned char>(word[1])) && word[1] != '.';
}

// x,y,z: three numbers, each within the sizes' bound either side of 0.
bool ParseOffset(const std::string& option, const std::string& text, float (&out)[3], std::string& error)
{
    size_t start = 0;
    for (int c = 0; c < 3; ++c) {
        const size_t comma = text.find(',', start);
        const bool last = c == 2;
        double v = 0;
        if ((last ? comma != std::string::npos : comma == std::string::npos) ||
            !ParseRealNumber(option, text.substr(start, last ? std::string::npos : comma - start), -kMaxSize,
                             kMaxSize, v, nullptr)) {
            error = option + " takes x,y,z, three numbers from -1000000 to 1000000, not \"" + text + "\"";
            return false;
        }
        out[c] = static_cast<float>(v);
        start = comma + 1;
    }
    return true;
}

// A name of letters, digits and underscores, as node and class names are.
bool IsPlainName(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// NAME,CLASS,x,y,z: a node's name, the class of its object and its position.
bool ParseObjectNode(const std::string& option, const std::string& text, SGeomToolArgs::SObjectNode& out,
                     std::string& error)
{
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos || !IsPlainName(text.substr(0, first)) ||
        !IsPlainName(text.substr(first + 1, second - first - 1))) {
        error = option + " takes NAME,CLASS,x,y,z (names of letters, digits and underscores), not \"" + text + "\"";
        return false;
    }
    out.name = text.substr(0, first);
    out.objectClass = text.substr(first + 1, second - first - 1);
    return ParseOffset(option, text.substr(second + 1), out.position, error);
}

bool ParseColour(const std::string& option, const std::string& text, uint32_t& out, std::string& error)
{
    uint32_t word = 0;
    size_t start = 0;
    for (int c = 0; c < 4; ++c) {
        const size_t comma = text.find(',', start);
        uint64_t v = 0;
        if ((c < 3) != (comma != std::string::npos) ||
            !ParseWholeNumber(option, text.substr(start, c < 3 ? comma - start : std::string::npos), 0, 255, v,
                              nullptr)) {
            error = option + " takes r,g,b,a, four whole numbers from 0 to 255, not \"" + text + "\"";
            return false;
        }
        word |= uint32_t(v) << (8 * c);
        start = comma + 1;
    }
    out = word;
    return true;
}

bool ExpectWords(const SGeomToolArgs& out, size_t count, const char* what, std::string& error)
{
    if (out.words.size() == count) return true;
    error = out.command + " takes " + what;
    return false;
}

bool ParsePrimitive(SGeomToolArgs& out, std::string& error)
{
    if (out.words.size() < 2) {
        error = "prim takes a kind (box, sphere, quad, plane or fighter), an output .pmdl file and its sizes";
        return false;
    }
    const std::string& kind = out.words[0];
    const auto most = kPrimitiveSizes.find(kind);
    if (most == kPrimitiveSizes.end()) {
        error = "unknown primitive " + kind + " (box, sphere, quad, plane or fighter)";
        return false;
    }
    const size_t given = out.words.size() - 2;
    if (given > most->second) {
        error = "prim " + kind + " takes at most " + std::to_string(most->second) + " size" +
                (most->second == 1 ? "" : "s") + ", not " + std::to_string(given);
        return false;
    }
    for (size_t i = 2; i < out.words.size(); ++i) {
        double v = 0;
        if (!ParseRealNumber("a size", out.words[i], kMinSize, kMaxSize, v, &error)) return false;
        out.sizes.push_back(static_cast<float>(v));
    }
    return true;
}

}  // namespace

bool ParseGeomToolArgs(const std::vector<std::string>& args, SGeomToolArgs& out, std::string& error)
{
    out = SGeomToolArgs();
    error.clear();
    std::vector<std::pair<std::string, std::string>> options;  // in the order given
    bool accentGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelpArgument(a)) {
            out.help = true;
            return true;
        }
        if (!IsOption(a)) {
            if (out.command.empty()) out.command = a;
            else out.words.push_back(a);
        } else if (Contains(kValued, a)) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            options.emplace_back(a, args[++i]);
        } else if (Contains(kFlags, a)) {
            options.emplace_back(a, std::string());
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (out.command.empty()) return false;
    const auto taken = kCommandOptions.find(out.command);
    if (taken == kCommandOptions.end()) {
        error = "unknown command " + out.command + " (obj2pmdl, obj2mdl, prim, tex or check)";
        return false;
    }
    for (const auto& [option, value] : options) {
        if (!Contains(taken->second, option)) {
            error = option + " does not apply to " + out.command;
            return false;
        }
        if (option == "--scale") {
            double v = 0;
            if (!ParseRealNumber(option, value, kMinSize, kMaxSize, v, &error)) return false;
            out.scale = static_cast<float>(v);
        } else if (option == "--color" || option == "--colour") {
            if (!ParseColour(option, value, out.colour, error)) return false;
        } else if (option == "--accent") {
            if (!ParseColour(option, value, out.accent, error)) return false;
            accentGiven = true;
        } else if (option == "--texture") {
            out.texture = value;
        } else if (option == "--animation") {
            out.animation = value;
        } else if (option == "--offset") {
            if (!ParseOffset(option, value, out.offset, error)) return false;
        } else if (option == "--node") {
            SGeomToolArgs::SObjectNode node;
            if (!ParseObjectNode(option, value, node, error)) return false;
            out.objectNodes.push_back(node);
        } else if (option == "--collide") {
            out.collide = true;
        } else if (option == "--flat") {
            out.flat = true;
        }
    }
    if (out.command == "obj2pmdl") return ExpectWords(out, 2, "an input OBJ file and an output .pmdl file", error);
    if (out.command == "obj2mdl") return ExpectWords(out, 2, "an input OBJ file and an output .mdl file", error);
    if (out.command == "tex") return ExpectWords(out, 2, "an input TGA file and an output .tex file", error);
    if (out.command == "check") return ExpectWords(out, 1, "one file", error);
    if (!ParsePrimitive(out, error)) return false;
    if (accentGiven && out.words[0] != "fighter") {
        error = "--accent applies to prim fighter only";
        return false;
    }
    return true;
}
