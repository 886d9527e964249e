#include "storage/ResPackageProxy.h"

#include <gtest/gtest.h>

#include "storage/ResourceTestSupport.h"

using namespace restest;

namespace {

struct ResPackageProxyTest : ResourceFixture {
    CResourceManager manager{0};

    void SetUp() override
    {
        LoadTestGenerators(manager);
        GetClassManager()->RegisterObject("ResMgr", &manager);
    }
    void TearDown() override { GetClassManager()->UnregisterObject("ResMgr"); }
};

std::string ReadAll(CStorage& item)
{
    std::string text(item.GetSize(), '\0');
    uint32_t count = item.GetSize();
    item.Read(text.data(), count);
    return text;
}

}  // namespace

TEST_F(ResPackageProxyTest, ResolvesToAPackageLoadedLater)
{
    WritePack("first.pak", {{"other.msh", "other"}});
    LoadedPackage(manager, "first.pak");
    CResPackageProxy proxy(" Later.MSH");
    CStorage* item = nullptr;
    EXPECT_EQ(proxy.OpenItem("later.msh", item), 1);
    EXPECT_EQ(proxy.GetPackage(), nullptr);

    WritePack("later.pak", {{"later.msh", "later"}, {"later.tex", "paint"}});
    LoadedPackage(manager, "later.pak");
    ASSERT_EQ(proxy.OpenItem("later.tex", item), 0);
    EXPECT_EQ(ReadAll(*item), "paint");
    EXPECT_EQ(proxy.CloseItem(item), 0);
    CPackage* later = nullptr;
    manager.GetPackageStore("later", later);
    EXPECT_EQ(proxy.GetPackage(), later);

    std::vector<std::string> names;
    EXPECT_EQ(proxy.GetItemNames(names), 0);
    EXPECT_EQ(names.size(), 2u);
    CPackageInfo info;
    EXPECT_EQ(proxy.GetInfo(info), 0);
    EXPECT_EQ(info.itemCount, 2u);
    // The pack is read-only: the package's own answer comes back.
    EXPECT_EQ(proxy.RemoveItem("later.tex"), later->RemoveItem("later.tex"));
}

TEST_F(ResPackageProxyTest, UnsupportedOperationsAnswerNotSupported)
{
    WritePack("p.pak", {{"x.msh", "xx"}});
    LoadedPackage(manager, "p.pak");
    CResPackageProxy proxy("x.msh");
    ASSERT_EQ(proxy.Resolve(), 0);
    EXPECT_EQ(proxy.Open(), 2);
    EXPECT_EQ(proxy.Close(), 2);
    EXPECT_EQ(proxy.Create(), 2);
    EXPECT_EQ(proxy.Delete(), 2);
    EXPECT_EQ(proxy.Reserved1(), 2);
}

TEST_F(ResPackageProxyTest, UnresolvableProxiesAnswerFailure)
{
    CResPackageProxy empty("");
    CResPackageProxy unknownKind("thing.zzz");
    CStorage* item = nullptr;
    std::vector<std::string> names;
    for (CResPackageProxy* proxy : {&empty, &unknownKind}) {
        EXPECT_EQ(proxy->OpenItem("x", item), 1);
        EXPECT_EQ(proxy->Flush(), 1);
        EXPECT_EQ(proxy->GetItemNames(names), 1);
        EXPECT_EQ(proxy->AddItemFromBuffer("x", "a", 1), 1);
    }
    GetClassManager()->UnregisterObject("ResMgr");
    WritePack("p.pak", {{"x.msh", "xx"}});
    LoadedPackage(manager, "p.pak");
    CResPackageProxy noManager("x.msh");
    EXPECT_EQ(noManager.Resolve(), 1);
}
