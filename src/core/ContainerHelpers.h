#pragma once
// Tear-down helpers for containers that own the objects they point at: each
// destroys every held object through its virtual destructor, then empties
// the container. Null entries are skipped.

// A list (or any sequence) of owning pointers.
template <class List>
void DeleteListElements(List& list)
{
    for (auto* object : list) delete object;
    list.clear();
}

// A map whose values are owning pointers; the keys are left to the map.
template <class Map>
void DeleteHashMapValues(Map& map)
{
    for (auto& entry : map) delete entry.second;
    map.clear();
}
