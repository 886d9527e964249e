#include "storage/ResourceGenerator.h"

#include <gtest/gtest.h>

#include "core/StringHash.h"
#include "core/Utilities.h"
#include "storage/MemoryStore.h"
#include "storage/NameWords.h"
#include "storage/ResourceTestSupport.h"

using namespace restest;

namespace {

struct ResourceGeneratorTest : testing::Test, StartupRegistration {
    CTestMeshGenerator meshes;
    CTestTextureGenerator textures;

    // An open memory store holding the text.
    static std::unique_ptr<CMemoryStore> Item(const std::string& text)
    {
        auto store = std::make_unique<CMemoryStore>();
        store->Open();
        store->Write(text.data(), static_cast<uint32_t>(text.size()));
        store->SeekToStart();
        return store;
    }
};

// Arguments that a generator refuses.
struct RefusedArgs : CResCreateArgs {};

class CPickyGenerator : public CTestMeshGenerator {
public:
    int32_t ApplyCreateArgs(CResourceManager*, CResource*, CResCreateArgs* args) override
    {
        return dynamic_cast<RefusedArgs*>(args) ? 7 : 0;
    }
};

}  // namespace

TEST_F(ResourceGeneratorTest, CreatedResourcesGetANormalisedNameAndTheirObjectSize)
{
    const struct {
        const char* given;
        bool hasName;
        const char* name;
    } cases[] = {
        {"  Fighter.MSH", true, "fighter.msh"},
        {"Dir\\Sub\\Ship.msh\r\n", true, "dir\\sub\\ship.msh"},
        {"", false, ""},
        {" \t ", false, ""},
        {" Models/Ships/Heavy-Fighter-Mark-II.MSH ", true, "models/ships/heavy-fighter-mark-ii.msh"},
    };
    for (const auto& c : cases) {
        CResource* resource = nullptr;
        ASSERT_EQ(meshes.CreateResource(nullptr, resource, c.given, nullptr), 0);
        EXPECT_EQ(resource->HasName(), c.hasName) << c.given;
        EXPECT_EQ(resource->GetName() != nullptr, c.hasName);
        EXPECT_EQ(resource->GetNameText(), c.name);
        EXPECT_EQ(resource->GetNameHash().primary, HashName(c.name).primary);
        EXPECT_EQ(resource->GetNameHash().secondary, HashName(c.name).secondary);
        EXPECT_EQ(resource->GetNameWordHash(), HashNameWords(c.name));
        EXPECT_EQ(resource->GetSize(), sizeof(CTestMesh));
        EXPECT_EQ(resource->GetRefCount(), 0);
        EXPECT_EQ(resource->GetGenerator(), &meshes);
        EXPECT_EQ(resource->GetResTypeID(), 0x0501);
        EXPECT_FALSE(resource->IsPinned());
        meshes.DestroyResource(nullptr, resource);
        EXPECT_EQ(resource, nullptr);
    }
    EXPECT_EQ(g_alive, 0);
}

// The tables find a resource by the hashes it keeps: they must follow every
// change of its name.
TEST_F(ResourceGeneratorTest, ANameChangeRenewsTheHashesKeptWithIt)
{
    CResource* resource = nullptr;
    ASSERT_EQ(meshes.CreateResource(nullptr, resource, "first.msh", nullptr), 0);
    for (const char* name : {"Second.MSH", "a-name-longer-than-any-kept-inline.msh", "", "third.msh"}) {
        resource->SetName(name);
        const std::string normal = NormalizedKey(name);
        EXPECT_EQ(resource->GetNameText(), normal);
        EXPECT_EQ(resource->GetNameHash().primary, HashName(normal).primary) << name;
        EXPECT_EQ(resource->GetNameHash().secondary, HashName(normal).secondary) << name;
        EXPECT_EQ(resource->GetNameWordHash(), HashNameWords(normal)) << name;
    }
    resource->SetName("");
    resource->EnsureName();
    EXPECT_TRUE(resource->HasName());
    EXPECT_EQ(*resource->GetName(), "");
    EXPECT_EQ(resource->GetNameHash().primary, HashName("").primary);
    EXPECT_EQ(resource->GetNameWordHash(), HashNameWords(""));
    meshes.DestroyResource(nullptr, resource);
}

TEST_F(ResourceGeneratorTest, LoadedResourcesCountTheBytesTheyRead)
{
    auto item = Item("0123456789");
    CResource* resource = nullptr;
    ASSERT_EQ(meshes.LoadResource(nullptr, resource, "a.msh", *item, nullptr, nullptr, 1), 0);
    EXPECT_EQ(resource->GetSize(), sizeof(CTestMesh) + 10);
    EXPECT_EQ(TextOf(resource), "0123456789");

    // A failing read leaves the first resource intact and writes nothing.
    auto bad = Item("FAIL");
    CResource* second = nullptr;
    EXPECT_EQ(meshes.LoadResource(nullptr, second, "b.msh", *bad, nullptr, nullptr, 1), 1);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(TextOf(resource), "0123456789");
    meshes.DestroyResource(nullptr, resource);
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ResourceGeneratorTest, RefusedArgumentsDestroyTheNewResource)
{
    CPickyGenerator picky;
    RefusedArgs refused;
    CResCreateArgs plain;
    CResource* resource = nullptr;
    EXPECT_EQ(picky.CreateResource(nullptr, resource, "x.msh", &refused), 7);
    EXPECT_EQ(resource, nullptr);
    EXPECT_EQ(g_alive, 0);
    ASSERT_EQ(picky.CreateResource(nullptr, resource, "x.msh", &plain), 0);
    auto item = Item("abc");
    EXPECT_EQ(picky.ReloadResource(nullptr, resource, "y.msh", *item, &refused, nullptr, 1), 7);
    EXPECT_EQ(TextOf(resource), "");
    picky.DestroyResource(nullptr, resource);
}

TEST_F(ResourceGeneratorTest, ReloadReplacesDataInPlaceAndRefusesOtherKinds)
{
    auto first = Item("texture data");
    CResource* texture = nullptr;
    ASSERT_EQ(textures.LoadResource(nullptr, texture, "t.tex", *first, nullptr, nullptr, 1), 0);

    auto other = Item("mesh data");
    EXPECT_EQ(meshes.ReloadResource(nullptr, texture, "t.msh", *other, nullptr, nullptr, 1), 1);
    EXPECT_EQ(TextOf(texture), "texture data");
    EXPECT_EQ(texture->GetNameText(), "t.tex");

    auto second = Item("new");
    ASSERT_EQ(textures.ReloadResource(nullptr, texture, "T2.TEX", *second, nullptr, nullptr, 1), 0);
    EXPECT_EQ(TextOf(texture), "new");
    EXPECT_EQ(texture->GetNameText(), "t2.tex");
    EXPECT_EQ(texture->GetSize(), sizeof(CTestTexture) + 3);

    // A failed reload keeps the object, emptied.
    auto bad = Item("FAIL");
    EXPECT_EQ(textures.ReloadResource(nullptr, texture, "t2.tex", *bad, nullptr, nullptr, 1), 1);
    EXPECT_EQ(TextOf(texture), "");
    EXPECT_EQ(g_alive, 1);
    textures.DestroyResource(nullptr, texture);
}

TEST_F(ResourceGeneratorTest, GeneratorsAnswerTheirClassAndKind)
{
    EXPECT_TRUE(meshes.IsKindOf(CResourceGenerator::kClassID));
    EXPECT_TRUE(meshes.IsKindOf(13));
    EXPECT_FALSE(meshes.IsKindOf(0x0F004E21));
    EXPECT_EQ(meshes.GetDefaultResourceName(), "");
}
