#pragma once
// A bookmark host keeps named marks of a growing collection so that the
// collection can be rolled back to one of them later. The deriving class says
// what a mark is (a count, a serial number: larger marks are later states) and
// how to roll back; the host keeps the names, normalised, and drops marks that
// a rollback has made obsolete.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CBookmarkHost {
public:
    CBookmarkHost();
    virtual ~CBookmarkHost();

    // Rolls the host's state back to the mark.
    virtual void GoToBookmark(uint32_t mark) = 0;
    // The mark of the host's current state.
    virtual uint32_t GetBookmarkPosition() = 0;

    // Stores the current position under the name (replacing an older mark of
    // that name) and hands it out in mark. Always 0.
    int32_t SetBookmark(const std::string& name, uint32_t& mark);
    int32_t RemoveBookmark(const std::string& name);  // 0 whether it existed or not
    int32_t ClearBookmarks();                          // 0
    int32_t HasBookmark(const std::string& name) const;  // 1 known, 0 not
    // Every bookmark name (normalised), sorted. Always 0.
    int32_t GetBookmarkNames(std::vector<std::string>& names) const;
    // Rolls back to the bookmark and forgets every later one: 0, or 1 when
    // there is no such bookmark (nothing is rolled back then).
    int32_t RevertToBookmark(const std::string& name);

private:
    std::unordered_map<std::string, uint32_t> mBookmarks;
};
