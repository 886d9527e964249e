#include "input/ControllerMap.h"

#include <map>
#include <new>

#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "input/InputRouter.h"
#include "platform/host/ShownText.h"
#include "platform/pad/PadButtons.h"
#include "script/ConsoleScript.h"
#include "storage/ResourceManager.h"
#include "storage/Storage.h"

namespace {

struct SSharedTables {
    std::map<std::string, uint32_t> buttons;
    std::vector<std::string> commonLines;
};

// Built at the first need, once, whether or not the common script exists.
SSharedTables& SharedTables()
{
    static SSharedTables tables = [] {
        SSharedTables made;
        for (const SPadButtonName& entry : kPadButtonNames) made.buttons.emplace(entry.name, entry.bit);
        if (auto* resources = FindNamedObject<CResourceManager>("ResMgr")) {
            CResource* resource = nullptr;
            if (resources->GetResource(std::string("dualshock") + ".con", resource, nullptr, nullptr) != 0)
                resource = nullptr;
            if (auto* script = dynamic_cast<CConsoleScript*>(resource)) script->ReadLines(made.commonLines, true);
            if (resource) resources->ReleaseResource(resource);
        }
        return made;
    }();
    return tables;
}

std::string Trimmed(std::string text)
{
    TrimLeft(text);
    TrimRight(text);
    return text;
}

std::string Lowered(std::string text)
{
    MakeLower(text);
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// 2 for a press word, 1 for a release word, 0 for anything else.
int TransitionOf(const std::string& word)
{
    const std::string lower = Lowered(Trimmed(word));
    if (lower == "down" || lower == "buttondown") return 2;
    if (lower == "up" || lower == "buttonup") return 1;
    return 0;
}

// An argument as it is bound to controller c.
CValue BoundArgument(const CValue& argument, uint32_t controller)
{
    if (argument.GetType() != kValueString) return argument;
    const std::string lower = Lowered(argument.AsString());
    if (lower == "$ctrlnum") return CValue(controller + 1);
    const size_t at = lower.find("$player");
    if (at == std::string::npos) return argument;
    std::string player = "_player";
    if (controller != 0) player += std::to_string(controller + 1);
    return CValue(lower.substr(0, at) + player + lower.substr(at + 7));
}

CValueList BoundArguments(const CValueList& arguments, uint32_t controller)
{
    CValueList bound;
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) bound.Add(BoundArgument(arguments.GetAt(i), controller));
    return bound;
}

void RunLines(CCommandSource* script, const std::vector<std::string>& lines)
{
    if (!script) return;
    for (const std::string& line : lines) {
        std::string resultText;
        int32_t resultCode = 0;
        script->ExecuteLine(line, resultText, resultCode, nullptr);
    }
}

}  // namespace

uint32_t CControllerMap::GetButtonNumber(const std::string& name)
{
    const auto& buttons = SharedTables().buttons;
    const auto found = buttons.find(Lowered(Trimmed(name)));
    return found == buttons.end() ? kNoButton : found->second;
}

const std::vector<std::string>& CControllerMap::GetCommonLines() { return SharedTables().commonLines; }

void CControllerMap::Unload()
{
    mEntries.clear();
    mMapProc.clear();
    mUnmapProc.clear();
    SetSize(static_cast<uint32_t>(sizeof(CControllerMap)));
}

int32_t CControllerMap::Fail(uint8_t level, const char* message, uint32_t line)
{
    Log(level, "%s Res = \"%s\", Line = %lu", message, host::CShownText(GetNameText()).c_str(),
        static_cast<unsigned long>(line));
    return kResourceFailed;
}

int32_t CControllerMap::Parse(CStorage& item)
{
    SharedTables();
    enum { kNone, kMapProc, kUnmapProc } open = kNone;
    uint32_t lineNumber = 0;
    std::string raw;
    try {
        while (!item.IsEndOfData()) {
            item.ReadUntil(raw, '\n', true);
            ++lineNumber;
            const std::string line = Trimmed(raw);
            const std::string lower = Lowered(line);
            if (lower.empty() || StartsWith(lower, "//")) continue;

            if (StartsWith(lower, "defunmapproc")) {
                if (open != kNone) return Fail(kLogError, "Encountered UnmapProc definition inside procedure.", lineNumber);
                if (!mUnmapProc.empty()) return Fail(kLogError, "UnmapProc already defined.", lineNumber);
                open = kUnmapProc;
            } else if (StartsWith(lower, "defmapproc")) {
                if (open != kNone) return Fail(kLogError, "Encountered MapProc definition inside procedure.", lineNumber);
                if (!mMapProc.empty()) return Fail(kLogError, "MapProc already defined.", lineNumber);
                open = kMapProc;
            } else if (StartsWith(lower, "endproc")) {
                if (open == kNone) return Fail(kLogError, "Encountered EndProc definition outside procedure.", lineNumber);
                open = kNone;
            } else if (open != kNone) {
                (open == kMapProc ? mMapProc : mUnmapProc).push_back(line);
                SetSize(GetSize() + static_cast<uint32_t>(line.size()));
            } else {
                CValueList fields;
                fields.Split(line, ',', 1, 0);
                const int transition = fields.GetCount() >= 3 ? TransitionOf(fields.GetAt(1).AsString()) : 0;
                if (transition == 0) {
                    Fail(kLogWarning, "Syntax error in controller configuration.", lineNumber);
                    Log(kLogWarning, "     (\"%s\")", host::CShownText(line).c_str());
                    return kResourceFailed;
                }
                const uint32_t button = GetButtonNumber(fields.GetAt(0).AsString());
                if (button >= kNoButton) continue;
                SEntry entry;
                entry.button = static_cast<uint8_t>(button);
                entry.press = transition == 2 ? 1 : 0;
                entry.command = fields.GetAt(2).AsString();
                for (uint32_t i = 3; i < fields.GetCount(); ++i) entry.arguments.Add(fields.GetAt(i));
                for (uint32_t controller = 0; controller < CInputRouter::kControllerCount; ++controller)
                    entry.bound[controller] =
                        CInputRouter::MakeBinding(entry.command, BoundArguments(entry.arguments, controller));
                SetSize(GetSize() + static_cast<uint32_t>(sizeof(SEntry) + line.size()));
                mEntries.push_back(std::move(entry));
            }
        }
    } catch (const std::bad_alloc&) {
        return kResourceOutOfMemory;
    }
    return 0;
}

int32_t CControllerMap::Apply(CInputRouter& router, CCommandSource* script, uint32_t controller)
{
    for (const SEntry& entry : mEntries) {
        const uint32_t flags = entry.press ? CInputRouter::kBindPress : CInputRouter::kBindRelease;
        if (controller < CInputRouter::kControllerCount && entry.bound[controller]) {
            router.BindJoystickButton(controller, entry.button, flags, entry.bound[controller]);
            continue;
        }
        router.BindJoystickButton(controller, entry.button, flags, entry.command,
                                  BoundArguments(entry.arguments, controller));
    }
    RunLines(script, GetCommonLines());
    RunLines(script, mMapProc);
    return 0;
}

int32_t CControllerMap::Unapply(CInputRouter& router, CCommandSource* script, uint32_t controller)
{
    for (const SEntry& entry : mEntries)
        router.UnbindJoystickButton(controller, entry.button,
                                    entry.press ? CInputRouter::kBindPress : CInputRouter::kBindRelease);
    // The unmap procedure runs whenever it holds lines, also for a map
    // without a map procedure: removing a map undoes what it set up.
    RunLines(script, mUnmapProc);
    return 0;
}

int32_t CControllerMapGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*,
                                              uint8_t)
{
    auto* map = dynamic_cast<CControllerMap*>(resource);
    if (!map) return kResourceFailed;
    return map->Parse(item);
}
