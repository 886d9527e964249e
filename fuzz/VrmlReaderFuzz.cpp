// Node files come from outside: any bytes must read into a tree (or fail with
// a result) without a crash, a leak or undefined behaviour. Each input is read
// twice: as the "wrl" generator reads it (copied, a zero byte appended) and
// raw from a memory view; every field of the tree is then asked through
// every accessor. The bytes are also read as a list of numbers, each of
// which must come out as the value conversion makes it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "storage/MemoryStore.h"
#include "storage/VRMLGenerator.h"
#include "storage/VrmlParseTree.h"
#include "storage/VrmlReader.h"
#include "storage/VrmlTokenStream.h"

namespace vrmlreaderfuzz {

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
    {
        // The same bytes turned into a number list: every number the reader
        // stores must be the value conversion of its token's text, bit for bit.
        static const char kAlphabet[] = "0123456789012345678901234567890123456789..--+eE, \n\t#x";
        std::string list;
        for (size_t i = 0; i < size; ++i) list.push_back(kAlphabet[data[i] % (sizeof kAlphabet - 1)]);
        list += " ";
        std::vector<std::string> numbers;
        {
            CMemoryStore words(reinterpret_cast<uint8_t*>(list.data()), static_cast<uint32_t>(list.size()), true);
            CVrmlTokenStream stream(&words);
            for (CVrmlToken token; stream.NextToken(token), token.ucKind != kVrmlTokenEnd;)
                if (token.ucKind == kVrmlTokenNumber) numbers.push_back(token.text.AsString());
        }
        const std::string text = "a { n [ " + list + "] }" + std::string(1, '\0');
        CMemoryStore store(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())), static_cast<uint32_t>(text.size()),
                           true);
        CVrmlParseTree tree;
        CVrmlReader reader(&store, &tree);
        reader.ReadNodeStatements();
        const CVrmlField* field = tree.GetNodes().empty() ? nullptr : tree.GetNodes()[0]->FindField("n");
        if (field) {
            // Present only when the list held numbers alone.
            if (field->GetValueCount() != numbers.size()) __builtin_trap();
            for (size_t i = 0; i < numbers.size(); ++i) {
                const float expected = CValue(numbers[i].c_str()).AsFloat();
                const float got = field->GetFloats()[i];
                if (std::memcmp(&got, &expected, sizeof got) != 0) __builtin_trap();
            }
        }
    }
    volatile uint32_t keep = sink;
    (void)keep;
    return 0;
}

}  // namespace vrmlreaderfuzz
