// Node files come from outside: any bytes must read into a tree (or fail with
// a result) without a crash, a leak or undefined behaviour. Each input is read
// twice: as the "wrl" generator reads it (copied, a zero byte appended) and
// raw from a memory view; every field of the tree is then asked through
// every accessor.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "storage/MemoryStore.h"
#include "storage/VRMLGenerator.h"
#include "storage/VrmlParseTree.h"
#include "storage/VrmlReader.h"

namespace {
void Visit(const CVrmlNode& node, uint32_t& sink)
{
    // Nesting is bounded by the reader, so walking it by recursion is safe.
    sink += static_cast<uint32_t>(node.GetTypeName().size());
    for (const auto& [name, field] : node.GetFields()) {
        CVector3 v;
        sink += field.GetVec3f(v) + (field.GetBool() ? 1u : 0u) + static_cast<uint32_t>(field.GetFloat() == 0.0f) +
                static_cast<uint32_t>(field.GetString().size()) + static_cast<uint32_t>(name.size());
        if (node.FindField(name) != &field) __builtin_trap();
        for (size_t i = 0; i < field.GetValueCount(); ++i)
            if (const CVrmlNode* child = field.GetNode(i)) Visit(*child, sink);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogEcho(0);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;

    uint32_t sink = 0;
    {
        CVRMLGenerator generator;
        CMemoryStore item;
        item.Open();
        item.Write(data, static_cast<uint32_t>(size));
        item.SeekToStart();
        CVrmlParseTree tree(&generator);
        generator.ReadResource(nullptr, &tree, item, nullptr, 0);
        for (const CVrmlNode* node : tree.GetNodes()) Visit(*node, sink);
        sink += tree.ComputeSize();
    }
    {
        std::vector<uint8_t> copy(data, data + size);
        CMemoryStore view(copy.data(), static_cast<uint32_t>(copy.size()), true);
        CVrmlParseTree tree;
        CVrmlReader reader(&view, &tree);
        reader.ReadNodeStatements();
        for (const CVrmlNode* node : tree.GetNodes()) Visit(*node, sink);
    }
    volatile uint32_t keep = sink;
    (void)keep;
    return 0;
}
