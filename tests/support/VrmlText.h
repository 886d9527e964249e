#pragma once
// Node files written as text in a test: ReadVrmlText reads one into a parse
// tree through the VRML generator's whole-item read, as a loaded "wrl"
// resource would be read.
#include <cstdint>
#include <memory>
#include <string>

#include "storage/MemoryStore.h"
#include "storage/VRMLGenerator.h"
#include "storage/VrmlParseTree.h"

// Opens the store, writes the text and puts the store back at its start: 0
// or the store's failure.
inline int32_t FillTextStore(CMemoryStore& store, const std::string& text)
{
    if (const int32_t opened = store.Open()) return opened;
    if (!text.empty())
        if (const int32_t written = store.Write(text.data(), static_cast<uint32_t>(text.size()))) return written;
    store.SeekToStart();
    return 0;
}

// A new store holding the text, at its start.
inline std::unique_ptr<CMemoryStore> TextStore(const std::string& text)
{
    auto store = std::make_unique<CMemoryStore>();
    FillTextStore(*store, text);
    return store;
}

// 0, the reader's 1 for a syntax error, or the store's failure.
inline int32_t ReadVrmlText(const std::string& text, CAbsVrmlParseTree& tree)
{
    CMemoryStore store;
    if (const int32_t filled = FillTextStore(store, text)) return filled;
    return CVRMLGenerator::ReadTree(store, tree);
}
