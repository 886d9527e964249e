// Lines per second through the script engine: a million lines, a third each
// calling a native command with three arguments, a three-line procedure and
// "set $v = 5", with 300 and with 3,000 commands registered. The baseline
// splits the same lines the same way and calls the same handlers through a
// std::unordered_map keyed by the lower-cased command word. The engine's
// lookup must not grow with the number of commands.
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "script/ScriptEngine.h"

namespace {

constexpr int kLinesPerIteration = 1000;
constexpr int kIterations = 1000;  // a million lines per run

uint32_t g_sink = 0;

int32_t Handler(void*, CValueList& args, std::string&, int32_t&)
{
    g_sink += args.GetCount();
    return 0;
}

std::string CommandName(int i) { return "Command" + std::to_string(i); }

const std::list<std::string> kProcedureBody = {"command1 $1, $2, x", "set $w = $1", "command2 1"};

// The lines of one iteration, spread over the registered names.
std::vector<std::string> MakeLines(int commands)
{
    std::vector<std::string> lines;
    for (int i = 0; i < kLinesPerIteration; ++i) {
        switch (i % 3) {
        case 0: lines.push_back(CommandName((i * 7919) % commands) + " 1, two, 3.5"); break;
        case 1: lines.push_back("Proc3 4, five"); break;
        default: lines.push_back("set $v = 5"); break;
        }
    }
    return lines;
}

void Engine(benchmark::State& state)
{
    SetLogEcho(0);
    const int commands = static_cast<int>(state.range(0));
    CScriptEngine engine;
    for (int i = 0; i < commands; ++i) engine.RegisterCommand(CommandName(i), "", nullptr, &Handler);
    engine.DefineProcedure("proc3", "", "", kProcedureBody);
    const std::vector<std::string> lines = MakeLines(commands);
    std::string errorText;
    int32_t errorArgument = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            if (engine.ExecuteLine(line, errorText, errorArgument, nullptr) != 0) state.SkipWithError("line failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerIteration);
    benchmark::DoNotOptimize(g_sink);
}

// The same lines split the same way, the same handlers, one hash map.
class CBaseline {
public:
    struct SEntry {
        PFNCommandHandler handler = nullptr;
        const std::list<std::string>* body = nullptr;
    };

    int32_t Run(const std::string& line, const CValueList* procedureArguments)
    {
        std::string word;
        const char* rest = CCommandLine::ParseCommandName(line.c_str(), word);
        if (word.empty()) return 0;
        MakeLower(word);
        if (word == "set") {
            const std::string text(rest);
            const size_t equals = text.find('=');
            std::string name = text.substr(0, equals);
            NormalizeKey(name);
            std::string value = text.substr(equals + 1);
            variables[name.substr(1)] = ResolveOrType(value, procedureArguments);
            return 0;
        }
        auto found = table.find(word);
        if (found == table.end()) return 701;
        CValueList arguments;
        if (*rest) arguments.Split(rest, ',', 1, 1);
        for (uint32_t i = 0; i < arguments.GetCount(); ++i)
            if (arguments.GetAt(i).GetType() == kValueString)
                arguments.SetAt(i, ResolveOrType(arguments.GetAt(i).ToString(), procedureArguments));
        if (found->second.handler) {
            std::string errorText;
            int32_t errorArgument = 0;
            return found->second.handler(nullptr, arguments, errorText, errorArgument);
        }
        for (const std::string& bodyLine : *found->second.body) Run(bodyLine, &arguments);
        return 0;
    }

    std::unordered_map<std::string, SEntry> table;
    std::unordered_map<std::string, CValue> variables;

private:
    CValue ResolveOrType(const std::string& text, const CValueList* procedureArguments)
    {
        std::string trimmed = text;
        TrimLeft(trimmed);
        TrimRight(trimmed);
        CValue value;
        if (!trimmed.empty() && trimmed[0] == '$' && procedureArguments && IsNumberText(trimmed.c_str() + 1))
            value = procedureArguments->GetAt(static_cast<uint32_t>(std::stoul(trimmed.substr(1)) - 1));
        else
            value.SetFromText(trimmed.c_str());
        return value;
    }
};

void Baseline(benchmark::State& state)
{
    const int commands = static_cast<int>(state.range(0));
    CBaseline baseline;
    for (int i = 0; i < commands; ++i) baseline.table[NormalizedKey(CommandName(i))].handler = &Handler;
    baseline.table["proc3"].body = &kProcedureBody;
    const std::vector<std::string> lines = MakeLines(commands);
    for (auto _ : state) {
        for (const std::string& line : lines) {
            if (baseline.Run(line, nullptr) != 0) state.SkipWithError("line failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinesPerIteration);
    benchmark::DoNotOptimize(g_sink);
}

}  // namespace

BENCHMARK(Engine)->Arg(300)->Arg(3000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline)->Arg(300)->Arg(3000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
