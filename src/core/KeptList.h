#pragma once
// A list whose storage is kept from use to use, lent to one user at a time
// so that a pass in the steady state allocates nothing for it. A user that
// starts while another holds the list (a hook running inside the first)
// borrows a list of its own. The list is empty when lent and when given
// back; its storage is freed with it.
#include <algorithm>
#include <vector>

// Room for count entries in the list; growing, it takes at least twice the
// room it had, so that room made entry by entry stays linear.
template <class T>
void MakeListRoom(std::vector<T>& list, size_t count)
{
    if (count > list.capacity()) list.reserve(std::max(count, 2 * list.capacity()));
}

// The same room in each of several lists.
template <class... TLists>
void MakeListsRoom(size_t count, TLists&... lists)
{
    (MakeListRoom(lists, count), ...);
}

template <class T>
class CKeptList {
public:
    class CLoan {
    public:
        explicit CLoan(CKeptList& kept) : mpKept(kept.mbLent ? nullptr : &kept)
        {
            if (mpKept) mpKept->mbLent = true;
            List().clear();
        }
        ~CLoan()
        {
            List().clear();
            if (mpKept) mpKept->mbLent = false;
        }
        CLoan(const CLoan&) = delete;
        CLoan& operator=(const CLoan&) = delete;

        std::vector<T>& List() { return mpKept ? mpKept->mList : mOwn; }

    private:
        CKeptList* mpKept;
        std::vector<T> mOwn;
    };

    bool IsLent() const { return mbLent; }
    // Room for count entries (see MakeListRoom); not while lent, since the
    // user walks the list.
    void Reserve(size_t count)
    {
        if (!mbLent) MakeListRoom(mList, count);
    }
    // Gives the storage back; only while nobody holds the list.
    void Free()
    {
        if (!mbLent) std::vector<T>().swap(mList);
    }

private:
    std::vector<T> mList;
    bool mbLent = false;
};
