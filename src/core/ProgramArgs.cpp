#include "core/ProgramArgs.h"

#include "core/Utilities.h"
#include "core/ZOVException.h"

namespace {

// One table per program, shared by every instance.
struct SSharedArgs {
    uint32_t instances = 0;
    std::string programPath;
    std::string programPathCopy;
    std::vector<std::unique_ptr<CProgramArgEntry>> table;
    uint8_t help = 0;
    int argc = 0;
    const char* const* argv = nullptr;
};

SSharedArgs& Shared()
{
    static SSharedArgs shared;
    return shared;
}

bool IsHelpName(const std::string& name) { return name == "?" || name == "HELP" || name == "H"; }

}  // namespace

CProgramArgs::CProgramArgs(int argc, const char* const* argv)
{
    SSharedArgs& shared = Shared();
    if (shared.instances == 0) {
        Parse(argc, argv);
        shared.argc = argc;
        shared.argv = argv;
    }
    ++shared.instances;
}

CProgramArgs::CProgramArgs()
{
    SSharedArgs& shared = Shared();
    if (shared.instances == 0) throw ZOVException();
    ++shared.instances;
}

CProgramArgs::~CProgramArgs()
{
    SSharedArgs& shared = Shared();
    if (shared.instances > 0 && --shared.instances == 0) {
        shared.programPath.clear();
        shared.programPathCopy.clear();
        shared.help = 0;
        shared.argc = 0;
        shared.argv = nullptr;
        ClearTable();
    }
}

void CProgramArgs::Parse(int argc, const char* const* argv)
{
    SSharedArgs& shared = Shared();
    shared.help = 0;
    if (argc <= 0 || !argv) return;
    shared.programPath = argv[0] ? argv[0] : "";
    shared.programPathCopy = shared.programPath;
    for (int i = 1; i < argc; ++i) {
        auto entry = std::make_unique<CProgramArgEntry>();
        if (ReadArgument(argv[i] ? argv[i] : "", *entry)) {
            shared.help = 1;
            continue;
        }
        shared.table.push_back(std::move(entry));
    }
}

bool CProgramArgs::ReadArgument(const std::string& text, CProgramArgEntry& entry)
{
    entry = CProgramArgEntry();
    if (text.size() < 2 || (text[0] != '-' && text[0] != '/')) {
        entry.name = text;
        return false;
    }
    const std::string body = text.substr(1);
    const size_t colon = body.find(':');
    entry.name = body.substr(0, colon);
    if (colon != std::string::npos) entry.value = body.substr(colon + 1);
    MakeUpper(entry.name);
    if (IsHelpName(entry.name)) return true;
    entry.ucSwitch = 1;
    return false;
}

int32_t CProgramArgs::GetArgument(const std::string& name, std::string* value) const
{
    std::string wanted = name;
    MakeUpper(wanted);
    const auto& table = Shared().table;
    for (size_t i = table.size(); i-- > 0;) {
        const CProgramArgEntry& entry = *table[i];
        if (entry.ucSwitch && entry.name == wanted) {
            if (value) *value = entry.value;
            return static_cast<int32_t>(i + 1);
        }
    }
    return -1;
}

bool CProgramArgs::IsHelpRequested() { return Shared().help != 0; }
const std::string& CProgramArgs::GetProgramPath() { return Shared().programPath; }
uint32_t CProgramArgs::GetEntryCount() { return static_cast<uint32_t>(Shared().table.size()); }
uint32_t CProgramArgs::GetInstanceCount() { return Shared().instances; }

const CProgramArgEntry* CProgramArgs::GetEntry(uint32_t index)
{
    const auto& table = Shared().table;
    return index < table.size() ? table[index].get() : nullptr;
}

void CProgramArgs::ClearTable() { Shared().table.clear(); }

void CProgramArgs::DestroyTable()
{
    auto& table = Shared().table;
    table.clear();
    table.shrink_to_fit();
}
