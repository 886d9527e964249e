#include "gameflow/GameARC.h"

#include <memory>
#include <string_view>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "platform/host/ShownText.h"
#include "storage/Storage.h"

namespace {

constexpr size_t kInitialBuckets = 100;
constexpr size_t kInitialSteps = 100;

// The line without its blanks at either end, seen where it stands rather
// than shifted.
std::string_view Trimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (end > start && name_words::IsBlank(text[end - 1])) --end;
    while (start < end && name_words::IsBlank(text[start])) ++start;
    return std::string_view(text).substr(start, end - start);
}

// A line's fields end at a zero byte, as those of its C text would.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// Whether the text begins with the lower-case keyword in any case.
bool StartsWithKeyword(std::string_view text, const char* keyword)
{
    size_t i = 0;
    for (; keyword[i]; ++i) {
        if (i == text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i]) return false;
    }
    return true;
}

}  // namespace

CGameARC::CGameARC() : m_table(kInitialBuckets) { m_steps.reserve(kInitialSteps); }

CGameARC::~CGameARC() { Unload(); }

void CGameARC::Unload()
{
    for (CPropertySet* step : m_steps) delete step;
    m_steps.clear();
    m_table.clear();
}

CPropertySet* CGameARC::GetStep(uint32_t index) const
{
    return index < m_steps.size() ? m_steps[index] : nullptr;
}

CPropertySet* CGameARC::FindStep(const std::string& name, uint32_t& index) const
{
    const auto found = m_table.find(name);
    if (found == m_table.end()) return nullptr;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i] == found->second) {
            index = static_cast<uint32_t>(i);
            break;
        }
    }
    return found->second;
}

int32_t CGameARC::SetStep(const std::string& name, CPropertySet* step)
{
    const auto found = m_table.find(name);
    if (found == m_table.end()) {
        m_table.emplace(name, step);
        m_steps.push_back(step);
        return 0;
    }
    CPropertySet* old = found->second;
    found->second = step;
    for (CPropertySet*& slot : m_steps)
        if (slot == old) slot = step;
    if (old != step) delete old;
    return 0;
}

int32_t CGameARC::ReadSteps(CStorage& storage)
{
    Unload();
    const char* const resource = GetNameText().c_str();
    unsigned long line = 0;
    std::unique_ptr<CPropertySet> open;  // the step being read
    std::string openName;
    std::string rawLine;
    CValueList fields;

    // Every fault ends the reading and leaves nothing read.
    auto fail = [&]() {
        open.reset();
        Unload();
        return 1;
    };

    while (!storage.IsEndOfData()) {
        storage.ReadUntil(rawLine, '\n', true);
        ++line;
        const std::string_view text = Trimmed(rawLine);
        if (text.empty() || text.starts_with("//")) continue;
        if (StartsWithKeyword(text, "step")) {
            if (open) {
                Log(kLogError, "Encountered STEP definition inside STEP. Res = \"%s\", Line = %lu",
                    host::CShownText(resource).c_str(), line);
                return fail();
            }
            // A tab is no separator here: "step\tname" is one field.
            std::string lower(text);
            MakeLower(lower);
            fields.Split(lower, ' ', 1, 0);
            if (fields.GetCount() != 2) {
                Log(kLogError, "Syntax error in definition of new STEP. Res = \"%s\", Line = %lu",
                    host::CShownText(resource).c_str(), line);
                return fail();
            }
            const std::string& name = fields.GetAt(1).AsString();
            if (m_table.count(name) != 0) {
                Log(kLogError, "STEP \"%s\" has already been defined. Res = \"%s\", Line = %lu",
                    host::CShownText(name).c_str(), host::CShownText(resource).c_str(), line);
                return fail();
            }
            open = std::make_unique<CPropertySet>();
            openName = name;
            open->SetProperty("name", fields.GetAt(1));
        } else if (StartsWithKeyword(text, "endstep")) {
            if (!open) {
                Log(kLogError, "Encountered ENDSTEP definition outside of a STEP. Res = \"%s\", Line = %lu",
                    host::CShownText(resource).c_str(), line);
                return fail();
            }
            // The table keeps the name of the step line even when a "name"
            // key changed the property.
            m_table.emplace(openName, open.get());
            m_steps.push_back(open.release());
        } else {
            if (!open) {
                Log(kLogError, "Syntax error. Not inside STEP definition. Res = \"%s\", Line = %lu",
                    host::CShownText(resource).c_str(), line);
                return fail();
            }
            fields.Split(UpToZero(text), '=', 1, 0);
            if (fields.GetCount() != 2) {
                Log(kLogError, "Syntax error in STEP definition. Res = \"%s\", Line = %lu",
                    host::CShownText(resource).c_str(), line);
                Log(kLogWarning, "     (\"%s\")", host::CShownText(std::string(text)).c_str());
                return fail();
            }
            // The field is a text value already: stored as it is, with no
            // copy of its own on the way.
            open->SetProperty(fields.GetAt(0).AsString(), fields.GetAt(1));
        }
    }

    // A step still open at the end is dropped without a word.
    open.reset();
    if (m_table.empty()) {
        Log(kLogError, "No STEP definitions encountered. Empty file. Res = \"%s\", Line = %lu",
            host::CShownText(resource).c_str(), line);
        return fail();
    }
    return 0;
}

int32_t CGameARCGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage*, uint8_t)
{
    auto* arc = dynamic_cast<CGameARC*>(resource);
    if (!arc) return kResourceFailed;
    return arc->ReadSteps(item);
}
