#include "storage/VRMLGenerator.h"

#include <limits>

#include "core/Factory.h"
#include "storage/MemoryStore.h"
#include "storage/VrmlReader.h"

int32_t CVRMLGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                     uint8_t)
{
    auto* tree = dynamic_cast<CVrmlParseTree*>(resource);
    if (!tree) return kResourceFailed;
    const int32_t result = ReadTree(item, *tree, resource->GetNameText(), package);
    tree->SetSize(tree->ComputeSize());
    return result;
}

int32_t CVRMLGenerator::ReadTree(CStorage& item, CAbsVrmlParseTree& tree, const std::string& name,
                                 const CPackage* package)
{
    CMemoryStore text;
    int32_t result = text.Open();
    if (result != kStorageOK) return result;
    const uint32_t size = item.GetSize();
    if (size == std::numeric_limits<uint32_t>::max()) return kStorageOutOfMemory;
    result = text.SetSize(size + 1);
    if (result != kStorageOK) return result;
    result = text.CopyContents(item);
    if (result != kStorageOK) return result;
    // The zero byte after the text keeps the token stream from losing a
    // last character that no blank follows.
    const uint8_t zero = 0;
    text.SeekToEnd();
    result = text.Write(&zero, 1);
    if (result != kStorageOK) return result;
    text.SeekToStart();

    CVrmlReader reader(&text, &tree);
    if (!name.empty()) reader.SetSource(name, package);
    return reader.ReadNodeStatements();
}
