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

// Calls the work on each entry of the range over a copy pushed on a stack
// kept from walk to walk (the range may change while the work runs): the
// walks the work sets off push their copies past this one's, and each cuts
// its own off when done, so a walk takes nothing from the heap once the
// stack has held the deepest nest of copies.
template <class T, class Range, class Work>
void WalkOverStackCopy(std::vector<T>& stack, const Range& range, Work work)
{
    const size_t first = stack.size();
    stack.insert(stack.end(), range.begin(), range.end());
    const size_t end = stack.size();
    // By index: a nested walk may move the stack's storage.
    for (size_t i = first; i < end; ++i) work(stack[i]);
    stack.resize(first);
}

// An object kept from use to use, lent to one user at a time: a user that
// starts while another holds it (a call made from inside the first) gets
// an object of its own, made for it.
template <class T>
class CKeptObject {
public:
    class CLoan {
    public:
        explicit CLoan(CKeptObject& kept) : mpKept(kept.mbLent ? nullptr : &kept)
        {
            if (mpKept) mpKept->mbLent = true;
        }
        ~CLoan()
        {
            if (mpKept) mpKept->mbLent = false;
        }
        CLoan(const CLoan&) = delete;
        CLoan& operator=(const CLoan&) = delete;

        T& Object() { return mpKept ? mpKept->mObject : mOwn; }

    private:
        CKeptObject* mpKept;
        T mOwn{};
    };

    bool IsLent() const { return mbLent; }
    // The kept object while nobody holds it (to make its room ahead); null
    // while it is lent.
    T* IfFree() { return mbLent ? nullptr : &mObject; }

private:
    T mObject{};
    bool mbLent = false;
};

// A list kept so: empty when lent and when given back.
template <class T>
class CKeptList {
public:
    class CLoan {
    public:
        explicit CLoan(CKeptList& kept) : mLoan(kept.mKept) { List().clear(); }
        ~CLoan() { List().clear(); }
        CLoan(const CLoan&) = delete;
        CLoan& operator=(const CLoan&) = delete;

        std::vector<T>& List() { return mLoan.Object(); }

    private:
        typename CKeptObject<std::vector<T>>::CLoan mLoan;
    };

    bool IsLent() const { return mKept.IsLent(); }
    // Room for count entries (see MakeListRoom); not while lent, since the
    // user walks the list.
    void Reserve(size_t count)
    {
        if (std::vector<T>* list = mKept.IfFree()) MakeListRoom(*list, count);
    }
    // Gives the storage back; only while nobody holds the list.
    void Free()
    {
        if (std::vector<T>* list = mKept.IfFree()) std::vector<T>().swap(*list);
    }

private:
    CKeptObject<std::vector<T>> mKept;
};
