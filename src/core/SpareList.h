#pragma once
// Lists whose dropped places wait in a second list, the spares, for the
// next entry: entries that come and go take nothing from the heap once the
// places exist. Splicing moves no entry and leaves every other iterator of
// both lists valid.
#include <cstddef>
#include <list>

// A place at the list's end: a spare one when one waits, else a new one
// (value-initialised). The caller fills it.
template <class T>
T& NewPlace(std::list<T>& list, std::list<T>& spare)
{
    if (spare.empty()) return list.emplace_back();
    list.splice(list.end(), spare, spare.begin());
    return list.back();
}

// Moves the entry's place to the spares.
template <class T>
void DropToSpare(std::list<T>& list, std::list<T>& spare, typename std::list<T>::iterator entry)
{
    spare.splice(spare.end(), list, entry);
}

// Spare places until there are `count`.
template <class T>
void ReserveSpare(std::list<T>& spare, size_t count)
{
    while (spare.size() < count) spare.emplace_back();
}
