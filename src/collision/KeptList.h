#pragma once
// A list whose storage is kept from use to use, lent to one user at a time
// so that a pass in the steady state allocates nothing for it. A user that
// starts while another holds the list (a hook running inside the first)
// borrows a list of its own. The list is empty when lent and when given
// back; its storage is freed with it.
#include <vector>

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
    // Gives the storage back; only while nobody holds the list.
    void Free()
    {
        if (!mbLent) std::vector<T>().swap(mList);
    }

private:
    std::vector<T> mList;
    bool mbLent = false;
};
