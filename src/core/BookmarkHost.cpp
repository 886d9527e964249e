#include "core/BookmarkHost.h"

#include <algorithm>

#include "core/Utilities.h"

CBookmarkHost::CBookmarkHost() : mBookmarks(50) {}

CBookmarkHost::~CBookmarkHost() = default;

int32_t CBookmarkHost::SetBookmark(const std::string& name, uint32_t& mark)
{
    mark = GetBookmarkPosition();
    mBookmarks[NormalizedKey(name)] = mark;
    return 0;
}

int32_t CBookmarkHost::RemoveBookmark(const std::string& name)
{
    mBookmarks.erase(NormalizedKey(name));
    return 0;
}

int32_t CBookmarkHost::ClearBookmarks()
{
    mBookmarks.clear();
    return 0;
}

int32_t CBookmarkHost::HasBookmark(const std::string& name) const
{
    return mBookmarks.count(NormalizedKey(name)) != 0 ? 1 : 0;
}

int32_t CBookmarkHost::GetBookmarkNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& entry : mBookmarks) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return 0;
}

int32_t CBookmarkHost::RevertToBookmark(const std::string& name)
{
    const auto found = mBookmarks.find(NormalizedKey(name));
    if (found == mBookmarks.end()) return 1;
    const uint32_t mark = found->second;
    GoToBookmark(mark);
    // The rollback may have changed the bookmarks itself; look them up afresh.
    std::erase_if(mBookmarks, [mark](const auto& entry) { return entry.second > mark; });
    return 0;
}
