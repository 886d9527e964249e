#pragma once
// CValueList is an ordered list of values that it owns. It also splits texts
// into values (command lines, comma lists, name=value pairs). Reading past
// the end never fails: GetAt answers one shared empty value.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

class CValueList {
public:
    CValueList();
    // Split (text, separator) with quotes honoured and untyped fields.
    CValueList(const char* text, char separator);
    CValueList(const std::string& text, char separator);
    CValueList(const CValueList& other);
    ~CValueList();
    CValueList& operator=(const CValueList& other);  // deep copy

    uint32_t GetCount() const { return static_cast<uint32_t>(m_values.size()); }
    // The value at a zero-based index; at or past the count the shared empty value.
    const CValue& GetAt(uint32_t index) const;
    // 1 (nothing changed) when the index is at or past the count, else 0.
    int32_t SetAt(uint32_t index, const CValue& value);
    void Add(const CValue& value);
    // Adds a string value of the text (every character of it).
    void AddText(std::string_view text);
    // Empties the list; its values wait as this thread's spares.
    void Clear();
    // Makes the list a copy of the other's values from the index on (none
    // when it is at or past the other's count), assigning them to the values
    // the list holds: a list refilled call after call allocates nothing
    // once it has held as many values, each as long a text. Another list
    // only.
    void AssignFrom(const CValueList& other, uint32_t first);

    // Room for count values without the list growing, and for texts of
    // textRoom characters in the values it holds. The values it takes later
    // come from this thread's spares (PrepareSpareValues gives those room),
    // or from its own (KeepValues).
    void Reserve(size_t count, size_t textRoom);
    // Makes this thread's spare values (those a list takes as it grows and
    // gives back as it shrinks) ahead of need, each with room for a text of
    // textRoom characters.
    static void PrepareSpareValues(size_t textRoom);
    // Gives the list count values of its own, each with room for a text of
    // textRoom characters: its first count places always take them, and
    // they come back to the list, not to the thread's spares, as it
    // shrinks. A list refilled line after line then finds the same room
    // whatever values other lists have given the spares meanwhile. The
    // values it holds already keep their text (those among its own places
    // get the room). Copies of the list do not share them.
    void KeepValues(size_t count, size_t textRoom);

    // Walking: Rewind answers the first value (null for an empty list),
    // GetNext each following one, null after the last.
    const CValue* Rewind() const;
    const CValue* GetNext() const;

    // Empty the given container, then append the text of every value in order.
    void GetStrings(std::list<std::string>& strings) const;
    void GetStringArray(std::vector<std::string>& strings) const;

    // Replaces the list's values with the fields of a text. quotes == 1: a
    // double quote toggles grouping (separators inside do not split) and is
    // dropped. typed != 0: each field takes its type from its text. Fields
    // are trimmed; empty fields before and between separators are kept, an
    // empty last field is not; a blank separator folds runs of blanks.
    void Split(const char* text, char separator, uint8_t quotes, uint8_t typed);
    void Split(const std::string& text, char separator, uint8_t quotes, uint8_t typed);
    // The same over exactly the characters of the view (a zero byte in it is
    // a character like any other).
    void Split(std::string_view text, char separator, uint8_t quotes, uint8_t typed);
    // Split at ',' with quotes honoured and untyped fields.
    void SplitCommaList(const char* text);
    void SplitCommaList(const std::string& text);
    // At most two trimmed string fields: before the first separator, and
    // everything after it (present, possibly empty, when a separator was found).
    void SplitPair(const char* text, char separator);
    void SplitPair(const std::string& text, char separator);

    // The one empty value shared by all lists.
    static const CValue& GetEmptyValue();

private:
    // The list's own values not in use (see KeepValues): m_values[i] is one
    // of its own for every i below count, and values holds the rest.
    struct SOwnValues {
        size_t count = 0;
        std::vector<std::unique_ptr<CValue>> values;
    };

    // The value for the next place: one of the list's own, else a spare.
    std::unique_ptr<CValue> TakeValue();
    void Append(std::unique_ptr<CValue> value);
    // Drops the values from the index on: the list's own wait for its next
    // fill, a few others for later lists.
    void DropValuesFrom(size_t used);

    std::vector<std::unique_ptr<CValue>> m_values;
    mutable uint32_t m_ulPosition = 0;
    std::unique_ptr<SOwnValues> m_pOwn;
};
