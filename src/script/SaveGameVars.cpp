#include "script/SaveGameVars.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "platform/host/ShownText.h"
#include "script/ScriptEngine.h"
#include "storage/Storage.h"

void CSaveGameVars::TagVariable(const std::string& name) {
    const std::string key = NormalizedKey(name);
    // An empty name would be written as the end of the block.
    if (key.empty()) return;
    if (std::find(mTagged.begin(), mTagged.end(), key) == mTagged.end()) mTagged.push_back(key);
}

void CSaveGameVars::UntagVariable(const std::string& name) { mTagged.remove(NormalizedKey(name)); }

namespace {
// A save keeps text of printable ASCII only: the reader refuses a body that
// holds any other byte, as damaged.
bool IsKeptText(const CValue& value) {
    if (value.GetType() != kValueString) return true;
    const std::string text = value.ToString();
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}
}  // namespace

int32_t CSaveGameVars::WriteVariables(CStorage& storage) {
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    std::vector<std::pair<const std::string*, CValue>> records;
    size_t leftOut = 0;
    for (const std::string& name : mTagged) {
        CValue value;
        if (!engine || engine->GetGlobalVar(name, value) != 0) continue;
        if (!IsKeptText(value)) {
            Log(kLogWarning, "SaveGameVars: the text of %s (\"%s\") holds a byte a save cannot keep; it is left out.",
                host::CShownText(name).c_str(), host::CShownText(value.ToString()).c_str());
            continue;
        }
        if (records.size() < kMaxRecords) records.emplace_back(&name, value);
        else ++leftOut;
    }
    // The count is one byte: what does not fit is named in one warning.
    if (leftOut != 0)
        Log(kLogWarning, "SaveGameVars: %zu tagged variables exist; the save keeps the first %u, %zu left out.",
            records.size() + leftOut, kMaxRecords, leftOut);
    const uint8_t count = static_cast<uint8_t>(records.size());
    storage.Write(&count, 1);
    for (const auto& [name, value] : records) {
        Log(kLogInfo, "Outputting var %s with value %s.", host::CShownText(*name).c_str(),
            host::CShownText(value.ToString()).c_str());
        storage.Write(name->c_str(), static_cast<uint32_t>(name->size() + 1));
        storage.WriteValue(value);
    }
    return 0;
}

int32_t CSaveGameVars::ReadVariables(CStorage& storage) {
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    uint8_t count = 0;
    if (storage.ReadByte(count) != 0) count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A record that is cut short sets nothing, nor does any after it.
        std::string name;
        if (storage.ReadLine(name) != 0 || name.empty() || storage.IsEndOfData()) break;
        CValue value;
        if (storage.ReadValue(value) != 0) break;
        // A blank name makes no variable; the records after it still count.
        if (NormalizedKey(name).empty()) {
            Log(kLogWarning, "SaveGameVars: a variable with the blank name \"%s\" is skipped.",
                host::CShownText(name).c_str());
            continue;
        }
        Log(kLogInfo, "Loading var %s with value %s.", host::CShownText(name).c_str(),
            host::CShownText(value.ToString()).c_str());
        if (engine) engine->SetGlobalVar(name, value);
    }
    return 0;
}
