#include "core/ValueList.h"

#include <algorithm>

#include "core/Utilities.h"

namespace {
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(std::string text)
{
    TrimRight(text);
    TrimLeft(text);
    return text;
}

// Values a split no longer needs, kept (up to a few) for the next split on
// this thread that needs more values than its list holds: lines with more
// fields and lines with fewer, split in turn into one list, then allocate
// nothing once each has been seen.
constexpr size_t kSpareValues = 32;

std::vector<std::unique_ptr<CValue>>& SpareValues()
{
    thread_local std::vector<std::unique_ptr<CValue>> spare;
    return spare;
}

std::unique_ptr<CValue> TakeSpareValue()
{
    std::vector<std::unique_ptr<CValue>>& spare = SpareValues();
    if (spare.empty()) return std::make_unique<CValue>();
    std::unique_ptr<CValue> value = std::move(spare.back());
    spare.pop_back();
    return value;
}
}  // namespace

CValueList::CValueList() = default;

CValueList::CValueList(const char* text, char separator) { Split(text, separator, 1, 0); }

CValueList::CValueList(const std::string& text, char separator) { Split(text.c_str(), separator, 1, 0); }

CValueList::CValueList(const CValueList& other) { *this = other; }

CValueList::~CValueList() = default;

CValueList& CValueList::operator=(const CValueList& other)
{
    if (this == &other) return *this;
    Clear();
    for (const auto& value : other.m_values) Add(*value);
    return *this;
}

const CValue& CValueList::GetEmptyValue()
{
    static const CValue s_empty;
    return s_empty;
}

const CValue& CValueList::GetAt(uint32_t index) const
{
    if (index >= m_values.size()) return GetEmptyValue();
    return *m_values[index];
}

int32_t CValueList::SetAt(uint32_t index, const CValue& value)
{
    if (index >= m_values.size()) return 1;
    *m_values[index] = value;
    return 0;
}

void CValueList::Append(std::unique_ptr<CValue> value)
{
    // The capacity doubles when full, starting at 1.
    if (m_values.size() == m_values.capacity()) m_values.reserve(m_values.empty() ? 1 : m_values.size() * 2);
    m_values.push_back(std::move(value));
}

void CValueList::Reserve(size_t count, size_t textRoom)
{
    if (m_values.capacity() < count) m_values.reserve(count);
    for (const auto& value : m_values) value->GetStringObject().reserve(textRoom);
}

void CValueList::PrepareSpareValues(size_t textRoom)
{
    std::vector<std::unique_ptr<CValue>>& spare = SpareValues();
    if (spare.capacity() < kSpareValues) spare.reserve(kSpareValues);
    while (spare.size() < kSpareValues) spare.push_back(std::make_unique<CValue>());
    for (const auto& value : spare) value->GetStringObject().reserve(textRoom);
}

void CValueList::KeepValues(size_t count, size_t textRoom)
{
    if (!m_pOwn) m_pOwn = std::make_unique<SOwnValues>();
    SOwnValues& own = *m_pOwn;
    // Places held beyond the old count become the list's own with the
    // values they hold; the places not held get values waiting for them.
    own.count = std::max(own.count, count);
    const size_t held = std::min(own.count, m_values.size());
    const size_t waiting = own.count - held;
    // Room for all of them to wait, as when the list is emptied.
    if (own.values.capacity() < own.count) own.values.reserve(own.count);
    while (own.values.size() < waiting) own.values.push_back(std::make_unique<CValue>());
    if (m_values.capacity() < own.count) m_values.reserve(own.count);
    for (size_t i = 0; i < held; ++i) m_values[i]->GetStringObject().reserve(textRoom);
    for (const auto& value : own.values) value->GetStringObject().reserve(textRoom);
}

std::unique_ptr<CValue> CValueList::TakeValue()
{
    if (m_pOwn && m_values.size() < m_pOwn->count && !m_pOwn->values.empty()) {
        std::unique_ptr<CValue> value = std::move(m_pOwn->values.back());
        m_pOwn->values.pop_back();
        return value;
    }
    return TakeSpareValue();
}

void CValueList::Add(const CValue& value)
{
    // A spare value, emptied of old text, is as a new copy of the value.
    std::unique_ptr<CValue> made = TakeValue();
    made->GetStringObject().clear();
    *made = value;
    Append(std::move(made));
}

void CValueList::AddText(std::string_view text)
{
    std::unique_ptr<CValue> made = TakeValue();
    made->SetString(text.data(), text.size());
    Append(std::move(made));
}

void CValueList::Clear()
{
    DropValuesFrom(0);
    m_ulPosition = 0;
}

const CValue* CValueList::Rewind() const
{
    m_ulPosition = 0;
    return m_values.empty() ? nullptr : m_values[0].get();
}

const CValue* CValueList::GetNext() const
{
    if (m_ulPosition + 1 >= m_values.size()) {
        m_ulPosition = GetCount();
        return nullptr;
    }
    return m_values[++m_ulPosition].get();
}

void CValueList::GetStrings(std::list<std::string>& strings) const
{
    strings.clear();
    for (const auto& value : m_values) strings.push_back(value->AsString());
}

void CValueList::GetStringArray(std::vector<std::string>& strings) const
{
    strings.clear();
    strings.reserve(m_values.size());
    for (const auto& value : m_values) strings.push_back(value->AsString());
}

void CValueList::Split(const char* text, char separator, uint8_t quotes, uint8_t typed)
{
    Split(text ? std::string_view(text) : std::string_view(), separator, quotes, typed);
}

void CValueList::Split(std::string_view text, char separator, uint8_t quotes, uint8_t typed)
{
    // Readers split line after line into the same list: the values already
    // held are overwritten in place, so their text buffers are reused rather
    // than freed and allocated again for every field.
    m_ulPosition = 0;
    size_t used = 0;
    if (!text.empty()) {
        const bool honourQuotes = quotes == 1;
        // Quotes are dropped from a field: a field that holds one is gathered
        // in a buffer that keeps its storage from call to call; any other is
        // taken from the text where it stands.
        thread_local std::string field;
        auto appendField = [this, typed, &used](const char* begin, size_t length) {
            size_t start = 0, end = length;
            while (end > 0 && name_words::IsBlank(begin[end - 1])) --end;
            while (start < end && name_words::IsBlank(begin[start])) ++start;
            // A spare value is overwritten whole, as a value already held is.
            if (used == m_values.size()) Append(TakeValue());
            CValue& value = *m_values[used++];
            if (typed)
                value.SetFromText(begin + start, end - start);
            else
                value.SetString(begin + start, end - start);
        };

        const char* p = text.data();
        const char* const end = p + text.size();
        while (p != end && IsBlankOrTab(*p)) ++p;
        const char* fieldStart = p;
        bool gathering = false, inQuotes = false;
        while (p != end) {
            // Ordinary characters are taken a run at a time.
            const char* run = p;
            while (p != end && !(honourQuotes && *p == '"') && (*p != separator || inQuotes)) ++p;
            if (gathering) field.append(run, static_cast<size_t>(p - run));
            if (p == end) break;
            if (honourQuotes && *p == '"') {
                if (!gathering) field.assign(fieldStart, static_cast<size_t>(p - fieldStart));
                gathering = true;
                inQuotes = !inQuotes;
            } else {
                if (gathering) appendField(field.data(), field.size());
                else appendField(fieldStart, static_cast<size_t>(p - fieldStart));
                gathering = false;
                while (p + 1 != end && IsBlankOrTab(p[1])) ++p;
                fieldStart = p + 1;
            }
            ++p;
        }
        if (gathering) {
            if (!field.empty()) appendField(field.data(), field.size());
        } else if (p != fieldStart) {
            appendField(fieldStart, static_cast<size_t>(p - fieldStart));
        }
    }
    DropValuesFrom(used);
}

void CValueList::DropValuesFrom(size_t used)
{
    if (used >= m_values.size()) return;
    size_t i = used;
    // The list's own values, from the last place down, so that the next
    // fill takes them back in order.
    if (m_pOwn) {
        const size_t ownEnd = std::min(m_pOwn->count, m_values.size());
        for (size_t own = ownEnd; own > i; --own) m_pOwn->values.push_back(std::move(m_values[own - 1]));
        i = std::max(i, ownEnd);
    }
    std::vector<std::unique_ptr<CValue>>& spare = SpareValues();
    if (spare.capacity() < kSpareValues) spare.reserve(kSpareValues);
    for (; i < m_values.size() && spare.size() < kSpareValues; ++i) spare.push_back(std::move(m_values[i]));
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(used), m_values.end());
}

void CValueList::AssignFrom(const CValueList& other, uint32_t first)
{
    m_ulPosition = 0;
    const size_t count = first < other.m_values.size() ? other.m_values.size() - first : 0;
    for (size_t i = 0; i < count; ++i) {
        const CValue& value = *other.m_values[first + i];
        if (i < m_values.size()) {
            *m_values[i] = value;
            continue;
        }
        std::unique_ptr<CValue> made = TakeValue();
        *made = value;
        Append(std::move(made));
    }
    DropValuesFrom(count);
}

void CValueList::Split(const std::string& text, char separator, uint8_t quotes, uint8_t typed)
{
    Split(text.c_str(), separator, quotes, typed);
}

void CValueList::SplitCommaList(const char* text) { Split(text, ',', 1, 0); }

void CValueList::SplitCommaList(const std::string& text) { Split(text.c_str(), ',', 1, 0); }

void CValueList::SplitPair(const char* text, char separator)
{
    Clear();
    if (!text || !*text) return;
    const std::string whole(text);
    const size_t at = whole.find(separator);
    Add(CValue(Trimmed(whole.substr(0, at))));
    if (at != std::string::npos) Add(CValue(Trimmed(whole.substr(at + 1))));
}

void CValueList::SplitPair(const std::string& text, char separator) { SplitPair(text.c_str(), separator); }
