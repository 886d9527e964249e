#include "storage/BinaryBlob.h"

#include <gtest/gtest.h>

#include <cstring>

#include "storage/MemoryStore.h"
#include "storage/ResourceTestSupport.h"

using namespace restest;

namespace {

struct BinaryBlobTest : ResourceFixture {};

std::unique_ptr<CMemoryStore> Item(const std::string& text)
{
    auto store = std::make_unique<CMemoryStore>();
    store->Open();
    store->Write(text.data(), static_cast<uint32_t>(text.size()));
    store->SeekToStart();
    return store;
}

std::string BytesOf(const CBinBuffer* blob)
{
    return std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetDataSize());
}

}  // namespace

TEST_F(BinaryBlobTest, TheGeneratorDescribesTheKind)
{
    CBinGenerator generator;
    EXPECT_STREQ(generator.GetTypeName(), "Binary Blob");
    EXPECT_EQ(generator.GetResTypeID(), 2049);
    EXPECT_STREQ(generator.GetExtension(), "bin");
    EXPECT_EQ(generator.GetClassID(), 0x0F004E21u);
    EXPECT_TRUE(generator.IsKindOf(CResourceGenerator::kClassID));
    CFactory* factory = GetClassManager()->FindFactory(0x0F004E21);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetClassName(), "CBinGenerator");
    EXPECT_STREQ(factory->GetBaseClassName(), "CResourceGenerator");
    EXPECT_TRUE(factory->HasCategory("Resource"));
}

TEST_F(BinaryBlobTest, LoadingReadsTheWholeItemAndCountsIt)
{
    WritePack("blobs.pak", {{"data/Thing.bin", std::string(1000, 'z')}});
    CResourceManager manager(0);
    ASSERT_EQ(manager.LoadGenerator(CBinGenerator::kClassID, nullptr), 0);
    LoadedPackage(manager, "blobs.pak");

    CResource* resource = nullptr;
    ASSERT_EQ(manager.GetResource("DATA\\thing.BIN", resource, nullptr, nullptr), 0);
    auto* blob = dynamic_cast<CBinBuffer*>(resource);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->GetDataSize(), 1000u);
    EXPECT_EQ(blob->GetSize(), sizeof(CBinBuffer) + 1000);
    EXPECT_EQ(BytesOf(blob), std::string(1000, 'z'));
    EXPECT_TRUE(blob->IsPurgeable());
    manager.ReleaseResource(resource);
}

TEST_F(BinaryBlobTest, AnEmptyFileGivesAnEmptyDataBlock)
{
    CBinGenerator generator;
    auto item = Item("");
    CResource* empty = nullptr;
    ASSERT_EQ(generator.LoadResource(nullptr, empty, "empty.bin", *item, nullptr, nullptr, 1), 0);
    auto* blob = dynamic_cast<CBinBuffer*>(empty);
    ASSERT_NE(blob, nullptr);
    EXPECT_NE(blob->GetData(), nullptr);
    EXPECT_EQ(blob->GetDataSize(), 0u);
    EXPECT_EQ(blob->GetSize(), sizeof(CBinBuffer));
    generator.DestroyResource(nullptr, empty);
}

TEST_F(BinaryBlobTest, ReloadReplacesTheBytesAndTheSize)
{
    CBinGenerator generator;
    auto first = Item("first bytes");
    CResource* resource = nullptr;
    ASSERT_EQ(generator.LoadResource(nullptr, resource, "b.bin", *first, nullptr, nullptr, 1), 0);
    auto second = Item("two");
    ASSERT_EQ(generator.ReloadResource(nullptr, resource, "b.bin", *second, nullptr, nullptr, 1), 0);
    auto* blob = dynamic_cast<CBinBuffer*>(resource);
    EXPECT_EQ(BytesOf(blob), "two");
    EXPECT_EQ(blob->GetSize(), sizeof(CBinBuffer) + 3);
    blob->Unload();
    EXPECT_EQ(blob->GetData(), nullptr);
    EXPECT_EQ(blob->GetSize(), sizeof(CBinBuffer));
    generator.DestroyResource(nullptr, resource);
}

TEST_F(BinaryBlobTest, AFailingReadLeavesNoBlobAndEmptiesAReloadedOne)
{
    // A store whose reads fail.
    struct CFailingStore : CMemoryStore {
        int32_t Read(void*, uint32_t& count) override
        {
            count = 0;
            return 102;
        }
    };
    CBinGenerator generator;
    CFailingStore failing;
    failing.Open();
    failing.Write("abcd", 4);
    failing.SeekToStart();
    CResource* resource = nullptr;
    EXPECT_EQ(generator.LoadResource(nullptr, resource, "b.bin", failing, nullptr, nullptr, 1), 1);
    EXPECT_EQ(resource, nullptr);

    auto good = Item("good");
    ASSERT_EQ(generator.LoadResource(nullptr, resource, "b.bin", *good, nullptr, nullptr, 1), 0);
    EXPECT_EQ(generator.ReloadResource(nullptr, resource, "b.bin", failing, nullptr, nullptr, 1), 1);
    auto* blob = dynamic_cast<CBinBuffer*>(resource);
    EXPECT_EQ(blob->GetData(), nullptr);
    EXPECT_EQ(blob->GetSize(), sizeof(CBinBuffer));
    generator.DestroyResource(nullptr, resource);
}
