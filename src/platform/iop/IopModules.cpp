#include "platform/iop/IopModules.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace iop {
namespace {

CIopModuleRegistration* g_modules = nullptr;   // built by static constructors
CIopResetHook* g_resetHooks = nullptr;

constexpr char kImageTag[8] = {'Z', 'O', 'V', 'I', 'R', 'X', '\0', '\1'};

struct Loaded {
    std::mutex mu;
    std::vector<std::string> started;
    std::map<std::string, int32_t> resident;   // module name -> ID
    std::map<std::string, const iop_library_t*> libraries;
    int32_t nextId = 1;
};

Loaded& L()
{
    static Loaded* loaded = new Loaded;
    return *loaded;
}

// Upper case, '/' as '\', without a ";n" version.
std::string Canonical(const char* path)
{
    std::string s(path ? path : "");
    const size_t semicolon = s.rfind(';');
    if (semicolon != std::string::npos) s.erase(semicolon);
    for (char& c : s) c = c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool TailMatches(const std::string& path, const std::string& name)
{
    if (name.empty() || path.size() < name.size()) return false;
    if (path.compare(path.size() - name.size(), name.size(), name) != 0) return false;
    if (path.size() == name.size()) return true;
    const char before = path[path.size() - name.size() - 1];
    return before == '\\' || before == ':';
}

const CIopModuleRegistration* Choose(const CIopModuleRegistration* a, const CIopModuleRegistration* b)
{
    if (!a) return b;
    if (a->mbPlatformDefault && !b->mbPlatformDefault) return b;
    return a;
}

}  // namespace

CIopModuleRegistration::CIopModuleRegistration(const char* fileName, const char* moduleName, IopModuleEntry entry,
                                               IopModuleReset reset, bool platformDefault)
    : mpFileName(fileName), mpModuleName(moduleName), mpfnEntry(entry), mpfnReset(reset),
      mbPlatformDefault(platformDefault), mpNext(g_modules)
{
    g_modules = this;
}

const CIopModuleRegistration* FindIopModule(const char* path)
{
    const std::string canonical = Canonical(path);
    const CIopModuleRegistration* found = nullptr;
    for (const CIopModuleRegistration* m = g_modules; m; m = m->mpNext)
        if (TailMatches(canonical, Canonical(m->mpFileName))) found = Choose(found, m);
    return found;
}

std::vector<uint8_t> MakeIopModuleImage(const char* fileName)
{
    std::vector<uint8_t> image(kImageTag, kImageTag + sizeof kImageTag);
    const std::string name = Canonical(fileName);
    image.insert(image.end(), name.begin(), name.end());
    image.push_back(0);
    return image;
}

const std::string& IopReplacementImage()
{
    static const std::string image =
        "Voskar I/O-processor replacement image. The I/O processor stand-in reboots\n"
        "with it when it holds these two lines whole.\n";
    return image;
}

bool IsIopReplacementImage(const uint8_t* bytes, size_t size)
{
    const std::string& image = IopReplacementImage();
    return bytes && size == image.size() && std::memcmp(bytes, image.data(), size) == 0;
}

const CIopModuleRegistration* FindIopModuleByImage(const uint8_t* bytes, uint32_t size)
{
    if (!bytes || size <= sizeof kImageTag || std::memcmp(bytes, kImageTag, sizeof kImageTag) != 0) return nullptr;
    const char* name = reinterpret_cast<const char*>(bytes + sizeof kImageTag);
    const size_t room = size - sizeof kImageTag;
    if (!std::memchr(name, '\0', room)) return nullptr;
    const std::string canonical(name);
    const CIopModuleRegistration* found = nullptr;
    for (const CIopModuleRegistration* m = g_modules; m; m = m->mpNext)
        if (Canonical(m->mpFileName) == canonical) found = Choose(found, m);
    return found;
}

int32_t StartIopModule(const CIopModuleRegistration* module, const char* path, int32_t argLen, const char* args)
{
    if (!module || !module->mpfnEntry) return -1;
    Loaded& l = L();
    {
        std::lock_guard<std::mutex> lock(l.mu);
        auto it = l.resident.find(module->mpModuleName);
        if (it != l.resident.end()) return it->second;
    }
    // argv: the path, then each NUL-terminated string of the block.
    std::vector<std::string> strings{path ? path : module->mpFileName};
    if (args && argLen > 0) {
        std::string current;
        for (int32_t i = 0; i < argLen; ++i) {
            if (args[i] == '\0') {
                strings.push_back(current);
                current.clear();
            } else {
                current += args[i];
            }
        }
        if (!current.empty()) strings.push_back(current);
    }
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int32_t result = module->mpfnEntry(int32_t(strings.size()), argv.data());
    std::lock_guard<std::mutex> lock(l.mu);
    const int32_t id = l.nextId++;
    l.started.push_back(module->mpModuleName);
    if (result == RESIDENT_END) l.resident[module->mpModuleName] = id;
    return id;
}

bool IsIopModuleResident(const char* moduleName)
{
    Loaded& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    return l.resident.count(moduleName ? moduleName : "") != 0;
}

std::vector<std::string> GetStartedIopModules()
{
    Loaded& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    return l.started;
}

int32_t RegisterLibraryEntries(const iop_library_t* library)
{
    if (!library || !library->name) return -1;
    Loaded& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    if (l.libraries.count(library->name)) return KE_LIBRARY_FOUND;
    l.libraries[library->name] = library;
    return 0;
}

const iop_library_t* QueryLibraryEntryTable(const char* name)
{
    Loaded& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    auto it = l.libraries.find(name ? name : "");
    return it == l.libraries.end() ? nullptr : it->second;
}

void ResetIopModules()
{
    {
        Loaded& l = L();
        std::lock_guard<std::mutex> lock(l.mu);
        l.started.clear();
        l.resident.clear();
        l.libraries.clear();
    }
    for (CIopModuleRegistration* m = g_modules; m; m = m->mpNext)
        if (m->mpfnReset) m->mpfnReset();
}

CIopResetHook::CIopResetHook(void (*pfnReset)()) : mpfnReset(pfnReset), mpNext(g_resetHooks)
{
    g_resetHooks = this;
}

void RunIopResetHooks()
{
    for (CIopResetHook* h = g_resetHooks; h; h = h->mpNext)
        if (h->mpfnReset) h->mpfnReset();
}

}  // namespace iop
