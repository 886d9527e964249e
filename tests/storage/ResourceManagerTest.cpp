#include "storage/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "storage/BinaryBlob.h"
#include "storage/ResourceTestSupport.h"
#include "storage/Package.h"
#include "support/CaptureStdout.h"
#include "support/SourceTree.h"

using namespace restest;

namespace {

struct ResourceManagerTest : ResourceFixture {};

// Records every resource event.
struct EventLog : CResourceEventSink {
    struct Entry {
        uint8_t kind;
        std::string name;
        CResource* resource;
    };
    std::vector<Entry> entries;
    bool HandleEvent(CResourceEvent& event, SourceType*) override
    {
        entries.push_back({event.ucKind, event.name, event.pResource});
        return true;
    }
    std::vector<uint8_t> Kinds() const
    {
        std::vector<uint8_t> kinds;
        for (const Entry& entry : entries) kinds.push_back(entry.kind);
        return kinds;
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A text that makes a test mesh exactly size bytes in all.
std::string MeshTextOfSize(uint32_t size) { return std::string(size - sizeof(CTestMesh), 'x'); }

// A named resource made by the manager and added to its live table.
CResource* AddMade(CResourceManager& manager, uint16_t type, const std::string& name, uint32_t size,
                   uint8_t pinned = 0)
{
    CResource* resource = nullptr;
    EXPECT_EQ(manager.CreateResource(type, resource, nullptr), 0);
    resource->SetName(name);
    resource->SetSize(size);
    resource->SetPinned(pinned);
    EXPECT_EQ(manager.AddResource(resource), 0);
    return resource;
}

}  // namespace

TEST_F(ResourceManagerTest, ConfigureLoadsConfiguredPackagesInOrderAndStopsAtTheFirstGap)
{
    for (const char* file : {"a.pak", "b.pak", "c.pak", "d.pak"}) WritePack(file, {{"x.msh", "x"}});
    WriteRegistry("\"Packages\"=\" A.pak;b.pak \"\r\n\"Packages1\"=\"C.pak\"\r\n\"Packages3\"=\"d.pak\"\r\n",
                  "\"MaxCache\"=dword:000003e8\r\n");
    CConfiguration config(kConfigKey, kConfigKey);
    CResourceManager manager(1);
    CaptureStdout capture;
    ASSERT_EQ(manager.Configure(), 0);
    const std::string out = capture.Take();

    EXPECT_EQ(manager.GetPackageListText(), "a.pak;b.pak;c.pak");
    std::vector<std::string> names;
    for (const CResPackageRecord* record : manager.GetPackageList()) names.push_back(record->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(manager.GetCacheLimit(), 1000u);
    EXPECT_EQ(manager.GetActiveFlag(), 1);
    EXPECT_EQ(FindNamedObject<CResourceManager>("ResMgr"), &manager);
    EXPECT_NE(out.find("INFO:  Loaded generator for resource \"Meshes\" (ResType 1281, Extension \"msh\")\n"),
              std::string::npos);
    EXPECT_NE(out.find("INFO:  Loading resource pakfile \"c.pak\"\n"), std::string::npos);
    EXPECT_NE(out.find("INFO:  Maximum resource cache size is 1000\n"), std::string::npos);
    EXPECT_EQ(out.find("d.pak"), std::string::npos);
    // The blob generator registers itself with the program's classes.
    ASSERT_NE(manager.FindGeneratorByExtension("BIN"), nullptr);
    EXPECT_EQ(manager.FindGeneratorByType(0x0801), manager.FindGeneratorByExtension("bin"));
}

TEST_F(ResourceManagerTest, AnEmptyNumberedPackageValueEndsTheList)
{
    for (const char* file : {"a.pak", "b.pak"}) WritePack(file, {{"x.msh", "x"}});
    WriteRegistry("\"Packages\"=\"a.pak\"\r\n\"Packages1\"=\"\"\r\n\"Packages2\"=\"b.pak\"\r\n");
    CConfiguration config(kConfigKey, kConfigKey);
    CResourceManager manager(0);
    CaptureStdout capture;
    ASSERT_EQ(manager.Configure(), 0);
    capture.Take();
    ASSERT_EQ(manager.GetPackageList().size(), 1u);
    EXPECT_EQ(manager.GetPackageList()[0]->name, "a");
    EXPECT_EQ(manager.GetCacheLimit(), CResourceManager::kDefaultCacheLimit);
    EXPECT_EQ(FindNamedObject<CResourceManager>("ResMgr"), nullptr);
}

TEST_F(ResourceManagerTest, ConfigureWithoutAConfigurationDoesNothing)
{
    CResourceManager manager(1);
    CaptureStdout capture;
    EXPECT_EQ(manager.Configure(), 1);
    EXPECT_EQ(capture.Take(), "ERR:   Resource Manager could not retrieve configuration object.\n");
    EXPECT_EQ(manager.FindGeneratorByExtension("msh"), nullptr);
    EXPECT_EQ(FindNamedObject<CResourceManager>("ResMgr"), nullptr);
}

TEST_F(ResourceManagerTest, LookupFollowsPackagePriorityAndResourcePaths)
{
    WritePack("low.pak", {{"fighter.msh", "low bare"}, {"other.msh", "low other"}});
    WritePack("high.pak", {{"Package.info", "name=High\r\npriority=80\r\npath=msh,meshes;meshes\\old\r\n"},
                           {"meshes/old/fighter.msh", "high old"},
                           {"fighter.msh", "high bare"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    EXPECT_EQ(LoadedPackage(manager, "low.pak"), "low");
    EXPECT_EQ(LoadedPackage(manager, "high.pak"), "high");

    CResource* fighter = nullptr;
    ASSERT_EQ(manager.GetResource("  Fighter.MSH", fighter, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(fighter), "high old");
    EXPECT_EQ(*fighter->GetName(), "fighter.msh");
    CResource* other = nullptr;
    ASSERT_EQ(manager.GetResource("other.msh", other, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(other), "low other");

    CaptureStdout capture;
    manager.TraceResource("fighter.msh", 0);
    EXPECT_EQ(capture.Take(),
              "INFO:  \n"
              "INFO:  Beginning trace on resource \"fighter.msh\" -\n"
              "INFO:  \n"
              "INFO:      Looking up generator for extension \"msh\"...\n"
              "INFO:      Generator found. Resource type is \"Meshes\", ID = 1281\n"
              "INFO:      Beginning package iteration...\n"
              "INFO:          Processing package \"high\" (Priority = 80)\n"
              "INFO:              Processing resource paths...\n"
              "INFO:              Searching for (high)::\"meshes/fighter.msh\"...\n"
              "INFO:              Searching for (high)::\"meshes/old/fighter.msh\"...\n"
              "INFO:              Item found.\n");

    // Raising the low package puts it first; the search reads its bare name.
    ASSERT_EQ(manager.SetPackagePriority("LOW", 90), 0);
    CStorage* item = nullptr;
    CPackage* package = nullptr;
    ASSERT_EQ(manager.FindInPackages("fighter.msh", 0x0501, item, package, 0), 0);
    CPackage* low = nullptr;
    ASSERT_EQ(manager.GetPackageStore("low", low), 0);
    EXPECT_EQ(package, low);
    EXPECT_EQ(item->GetSize(), 8u);
    package->CloseItem(item);
    EXPECT_EQ(manager.SetPackagePriority("missing", 1), 1);

    manager.ReleaseResource(fighter);
    manager.ReleaseResource(other);
}

// A lookup skips items too short to open; the listings still show the one
// the lookup order meets first, so a caller can tell empty from missing.
TEST_F(ResourceManagerTest, ItemInfoFindsWhatTheLookupSkipsInTheSameOrder)
{
    WritePack("low.pak", {{"fighter.msh", "low bare"}});
    WritePack("high.pak", {{"Package.info", "name=High\r\npriority=80\r\npath=msh,meshes\r\n"},
                           {"meshes/fighter.msh", ""},
                           {"fighter.msh", "x"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "low.pak");
    LoadedPackage(manager, "high.pak");

    CStorage* item = nullptr;
    CPackage* package = nullptr;
    ASSERT_EQ(manager.FindInPackages("fighter.msh", 0x0501, item, package, 0), 0);
    EXPECT_EQ(item->GetSize(), 8u);
    package->CloseItem(item);

    CPackageItemInfo info;
    info.length = 99;
    CResPackageRecord* record = nullptr;
    ASSERT_EQ(manager.FindItemInfo("fighter.msh", 0x0501, info, record), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "high");
    EXPECT_EQ(info.length, 0u);
    ASSERT_EQ(manager.SetPackagePriority("high", 10), 0);
    ASSERT_EQ(manager.FindItemInfo("fighter.msh", 0x0501, info, record), 0);
    EXPECT_EQ(record->name, "low");
    EXPECT_EQ(info.length, 8u);
    EXPECT_EQ(manager.FindItemInfo("bomber.msh", 0x0501, info, record), 1);
    EXPECT_EQ(record, nullptr);
}

TEST_F(ResourceManagerTest, EqualPrioritiesKeepTheOrderOfLoading)
{
    WritePack("one.pak", {{"x.msh", "one"}});
    WritePack("two.pak", {{"x.msh", "two"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "one.pak");
    LoadedPackage(manager, "two.pak");
    // Raising and lowering again restores the loading order, not the last one.
    manager.SetPackagePriority("one", 90);
    manager.SetPackagePriority("one", 50);
    CResource* x = nullptr;
    ASSERT_EQ(manager.GetResource("x.msh", x, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(x), "one");
    manager.ReleaseResource(x);
}

TEST_F(ResourceManagerTest, AlternateExtensionsFindATgaNameAsTex)
{
    WritePack("tex.pak", {{"ship.tex", "ship tex"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "tex.pak");
    EXPECT_EQ(manager.AddExtensionAlternates(1, "tga", "tex;tga"), 0);
    EXPECT_EQ(manager.FindExtensionAlternates("tga"), nullptr);
    manager.AddExtensionAlternates(9, " TGA", "Tex;tga");
    manager.AddExtensionAlternates(5, "tex", "tex;tga");

    CResource* ship = nullptr;
    ASSERT_EQ(manager.GetResource(" Textures/Ship.TGA", ship, nullptr, nullptr), 0);
    EXPECT_EQ(*ship->GetName(), "ship.tex");
    EXPECT_EQ(TextOf(ship), "ship tex");
    // The directory is dropped: any "<dir>/ship.tga" is looked up as ship.tex.
    CResource* again = nullptr;
    ASSERT_EQ(manager.GetResource("other/ship.tga", again, nullptr, nullptr), 0);
    EXPECT_EQ(again, ship);
    EXPECT_EQ(ship->GetRefCount(), 2);
    manager.ReleaseResource(again);
    manager.ReleaseResource(ship);

    // A name whose extension has no generator nor alternates: 1, no message.
    CaptureStdout capture;
    CResource* none = nullptr;
    EXPECT_EQ(manager.GetResource("a.zzz", none, nullptr, nullptr), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(capture.Take(), "");
}

TEST_F(ResourceManagerTest, MissingResourcesGetTheDefaultWithAWarning)
{
    WritePack("tex.pak", {{"default.tex", "default tex"}, {"fallback.tex", "fallback"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "tex.pak");
    manager.AddExtensionAlternates(9, "tga", "tex;tga");

    CaptureStdout capture;
    CResource* gone = nullptr;
    ASSERT_EQ(manager.GetResource("Gone.tga", gone, nullptr, nullptr), 0);
    EXPECT_EQ(capture.Take(), "WARN:  Could not find resource \"Gone.tga\". Using default \"default.tex\" instead.\n");
    EXPECT_EQ(*gone->GetName(), "default.tex");
    EXPECT_EQ(TextOf(gone), "default tex");

    // A default that no package holds is refused; the old one stays.
    EXPECT_EQ(manager.SetDefaultResourceByExtension("nowhere.tex", "tex"), 1);
    std::string name = "unchanged";
    EXPECT_EQ(manager.GetDefaultResourceByExtension("tex", name), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(manager.SetDefaultResourceByType("fallback.tex", 0x0204), 0);
    EXPECT_EQ(manager.GetDefaultResourceByType(0x0204, name), 0);
    EXPECT_EQ(name, "fallback.tex");
    EXPECT_EQ(manager.GetDefaultResourceByType(0x0999, name), 1);

    CaptureStdout second;
    CResource* missing = nullptr;
    ASSERT_EQ(manager.GetResource("missing.tex", missing, nullptr, nullptr), 0);
    EXPECT_EQ(second.Take(),
              "WARN:  Could not find resource \"missing.tex\". Using default \"fallback.tex\" instead.\n");
    EXPECT_EQ(TextOf(missing), "fallback");
    // A live default is handed out again without a message.
    CaptureStdout third;
    CResource* other = nullptr;
    ASSERT_EQ(manager.GetResource("other.tex", other, nullptr, nullptr), 0);
    EXPECT_EQ(other, missing);
    EXPECT_EQ(third.Take(), "");

    // Without any default the lookup fails and hands out nothing.
    CResource* mesh = nullptr;
    EXPECT_EQ(manager.GetResource("nothing.msh", mesh, nullptr, nullptr), 1);
    EXPECT_EQ(mesh, nullptr);

    manager.ReleaseResource(gone);
    manager.ReleaseResource(missing);
    manager.ReleaseResource(other);
}

TEST_F(ResourceManagerTest, ReferencesAreCountedAndEventsSentInOrder)
{
    WritePack("p.pak", {{"ship.msh", "ship"}});
    CResourceManager manager(0);
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "p.pak");
    EventLog events;
    manager.AddSink(&events);
    manager.mucEvents = 1;

    CResource* made = AddMade(manager, 0x0501, "Made.MSH", 100);  // 5, 6
    CResource* twin = AddMade(manager, 0x0501, "made.msh", 100);   // 5, 7
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(twin->GetRefCount(), 1);

    CResource* ship = nullptr;
    CResource* same = nullptr;
    ASSERT_EQ(manager.GetResource("Ship.MSH", ship, nullptr, nullptr), 0);  // 2
    ASSERT_EQ(manager.GetResource("ship.msh", same, nullptr, nullptr), 0);  // nothing
    EXPECT_EQ(ship, same);
    EXPECT_EQ(ship->GetRefCount(), 2);
    EXPECT_TRUE(manager.IsResourceLoaded("ship.msh"));
    EXPECT_FALSE(manager.IsResourceLoaded("SHIP.MSH"));

    CResource* held = same;
    EXPECT_EQ(manager.ReleaseResource(same), 0);  // 3
    EXPECT_EQ(same, held);
    EXPECT_EQ(ship->GetRefCount(), 1);
    EXPECT_EQ(manager.ReleaseResource(ship), 0);  // 4, cached
    EXPECT_EQ(ship, nullptr);
    EXPECT_TRUE(manager.IsResourceLoaded("ship.msh"));
    EXPECT_EQ(manager.GetLiveCount(), 1u);

    ASSERT_EQ(manager.GetResource("ship.msh", ship, nullptr, nullptr), 0);  // 2 from the cache
    EXPECT_EQ(ship, held);
    EXPECT_EQ(manager.LoadResourceInPlace("ship.msh", ship, nullptr, nullptr), 0);  // 1

    // The twin never entered the table: its release leaves made's entry.
    manager.ReleaseResource(twin);  // 4
    CResource* found = nullptr;
    ASSERT_EQ(manager.GetResource("made.msh", found, nullptr, nullptr), 0);
    EXPECT_EQ(found, made);
    manager.ReleaseResource(found);  // 3

    EXPECT_EQ(events.Kinds(), (std::vector<uint8_t>{5, 6, 5, 7, 2, 3, 4, 2, 1, 4, 3}));
    EXPECT_EQ(events.entries[4].name, "ship.msh");
    EXPECT_EQ(events.entries[7].name, "ship.msh");
    EXPECT_EQ(events.entries[7].resource, held);
    EXPECT_EQ(events.entries[8].name, "ship.msh");
    EXPECT_EQ(events.entries[1].name, "");

    manager.mucEvents = 0;
    manager.ReleaseResource(ship);
    manager.ReleaseResource(made);
    EXPECT_EQ(events.entries.size(), 11u);
    manager.RemoveSink(&events);
}

// "az!" and "beq" agree in both name hashes, so the table takes them for
// one name: a lookup by either finds the resource stored under the first,
// whether it is live or comes back from the cache by the other name, and
// whatever the case the name is asked in.
TEST_F(ResourceManagerTest, NamesAgreeingInBothHashesFindTheSameResourceLiveOrCached)
{
    CResourceManager manager(0);
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    LoadTestGenerators(manager);
    CResource* const made = AddMade(manager, 0x0501, "az!.msh", 100);
    CResource* added = made;
    for (int round = 0; round < 2; ++round) {
        // Round 1: made rests in the cache and "beq.msh" brings it back.
        std::vector<CResource*> found;
        for (const char* name : {"beq.msh", "az!.msh", " AZ!.Msh ", "BEQ.MSH", "az!.msh"}) {
            CResource* resource = nullptr;
            ASSERT_EQ(manager.GetResource(name, resource, nullptr, nullptr), 0) << name;
            EXPECT_EQ(resource, made) << name;
            found.push_back(resource);
        }
        EXPECT_EQ(made->GetRefCount(), round == 0 ? 6 : 5);
        for (CResource*& resource : found) EXPECT_EQ(manager.ReleaseResource(resource), 0);
        if (round == 0) {
            EXPECT_EQ(manager.ReleaseResource(added), 0);
        }
        EXPECT_EQ(manager.GetLiveCount(), 0u);
        EXPECT_EQ(manager.GetCacheCount(), 1u);
    }
}

// Names asked exactly as stored take a shorter path than others; both must
// give the same answers while the live table grows and loses entries.
TEST_F(ResourceManagerTest, ExactAndUnnormalisedNamesAgreeThroughGrowthAndReleases)
{
    CResourceManager manager(0);
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    LoadTestGenerators(manager);
    constexpr int kCount = 300;
    std::vector<CResource*> made;
    for (int i = 0; i < kCount; ++i) made.push_back(AddMade(manager, 0x0501, "part" + std::to_string(i) + ".msh", 100));
    // Every third rests in the cache: asked for again, it comes back to life.
    for (int i = 0; i < kCount; i += 3) EXPECT_EQ(manager.ReleaseResource(made[i]), 0);
    EXPECT_EQ(manager.GetLiveCount(), uint32_t(kCount - 100));
    EXPECT_EQ(manager.GetCacheCount(), 100u);
    std::vector<CResource*> exact(kCount), other(kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(manager.GetResource("part" + std::to_string(i) + ".msh", exact[i], nullptr, nullptr), 0);
    EXPECT_EQ(manager.GetLiveCount(), uint32_t(kCount));
    EXPECT_EQ(manager.GetCacheCount(), 0u);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(manager.GetResource(" Part" + std::to_string(i) + ".MSH\t", other[i], nullptr, nullptr), 0);
        EXPECT_EQ(other[i], exact[i]) << i;
        EXPECT_EQ(exact[i]->GetNameText(), "part" + std::to_string(i) + ".msh");
        EXPECT_EQ(exact[i]->GetRefCount(), i % 3 ? 3 : 2) << i;
    }
    std::vector<CResource*> held = exact;
    held.insert(held.end(), other.begin(), other.end());
    for (CResource*& resource : held) EXPECT_EQ(manager.ReleaseResource(resource), 0);
    for (int i = 1; i < kCount; i += 3) EXPECT_EQ(manager.ReleaseResource(made[i]), 0);
    for (int i = 2; i < kCount; i += 3) EXPECT_EQ(manager.ReleaseResource(made[i]), 0);
    EXPECT_EQ(manager.GetLiveCount(), 0u);
    EXPECT_EQ(manager.GetCacheCount(), uint32_t(kCount));
}

TEST_F(ResourceManagerTest, CacheOfLimit1000EvictsTheLeastRecentlyReleased)
{
    WritePack("p.pak", {{"a.msh", MeshTextOfSize(600)}, {"b.msh", MeshTextOfSize(600)}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "p.pak");
    manager.SetCacheLimit(1000);

    CResource* a = nullptr;
    CResource* b = nullptr;
    ASSERT_EQ(manager.GetResource("a.msh", a, nullptr, nullptr), 0);
    ASSERT_EQ(manager.GetResource("b.msh", b, nullptr, nullptr), 0);
    EXPECT_EQ(a->GetSize(), 600u);
    EXPECT_EQ(manager.GetLiveBytes(), 1200u);
    EXPECT_EQ(g_alive, 2);

    EXPECT_EQ(manager.ReleaseResource(a), 0);
    EXPECT_EQ(manager.GetCacheBytes(), 600u);
    EXPECT_TRUE(manager.IsResourceLoaded("a.msh"));
    EXPECT_EQ(manager.ReleaseResource(b), 0);
    EXPECT_EQ(g_alive, 1);
    EXPECT_FALSE(manager.IsResourceLoaded("a.msh"));
    EXPECT_TRUE(manager.IsResourceLoaded("b.msh"));
    EXPECT_EQ(manager.GetCacheBytes(), 600u);
    EXPECT_EQ(manager.GetLiveBytes(), 0u);

    CaptureStdout capture;
    manager.DumpCache(1);
    EXPECT_EQ(capture.Take(),
              "INFO:  \n"
              "INFO:  Resource Cache - \n"
              "INFO:  \n"
              "INFO:       Main Cache\n"
              "INFO:           \"b.msh\", 600 bytes\n"
              "INFO:  \n"
              "INFO:       LRU List\n"
              "INFO:           \"b.msh\", 600 bytes\n"
              "INFO:  \n"
              "INFO:  Summary:\n"
              "INFO:       Main Cache has 1 items\n"
              "INFO:       LRU List has 1 items\n"
              "INFO:       600 bytes total\n"
              "INFO:  \n");

    // A resource larger than the whole cache empties the LRU list and goes too.
    manager.SetCacheLimit(500);
    ASSERT_EQ(manager.GetResource("a.msh", a, nullptr, nullptr), 0);
    EXPECT_EQ(manager.ReleaseResource(a), 0);
    EXPECT_EQ(g_alive, 0);
    EXPECT_TRUE(manager.GetLRUList().empty());
    EXPECT_EQ(manager.GetCacheBytes(), 0u);
}

TEST_F(ResourceManagerTest, CacheDumpsTellEmptyAndDisabledCaches)
{
    CResourceManager manager(0);
    CaptureStdout capture;
    manager.DumpCache(1);
    manager.mucCaching = 0;
    manager.DumpCache(1);
    EXPECT_EQ(capture.Take(),
              "INFO:  \n"
              "INFO:  Resource Cache - \n"
              "INFO:  \n"
              "INFO:       The resource cache is empty.\n"
              "INFO:  \n"
              "INFO:       The LRU list is empty.\n"
              "INFO:  \n"
              "INFO:  Summary:\n"
              "INFO:       Main Cache has 0 items\n"
              "INFO:       LRU List has 0 items\n"
              "INFO:       0 bytes total\n"
              "INFO:  \n"
              "INFO:  \n"
              "INFO:  Resource Cache - \n"
              "INFO:  \n"
              "INFO:       Resource caching is disabled.\n"
              "INFO:  \n");
}

TEST_F(ResourceManagerTest, CachingTakesTableAndListNodesFromTheManagersPool)
{
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    EXPECT_EQ(manager.GetCacheNodesInUse(), 0u);
    CResource* texture = AddMade(manager, 0x0204, "t.tex", 50);
    CResource* pinned = AddMade(manager, 0x0501, "p.msh", 70, 1);
    // The table's entries live in its array, made with room for the whole
    // pool; the LRU list takes its nodes from the pool.
    ASSERT_EQ(manager.ReleaseResource(texture), 0);
    EXPECT_EQ(manager.GetCacheNodesInUse(), 1u);   // its LRU node
    ASSERT_EQ(manager.ReleaseResource(pinned), 0);
    EXPECT_EQ(manager.GetCacheNodesInUse(), 1u);   // pinned: no LRU node
    CResource* revived = nullptr;
    ASSERT_EQ(manager.GetResource("T.TEX", revived, nullptr, nullptr), 0);
    EXPECT_EQ(manager.GetCacheNodesInUse(), 0u);   // the node back in the pool
    EXPECT_EQ(manager.ReleaseResource(revived), 0);
    EXPECT_EQ(manager.GetCacheNodesInUse(), 1u);
    manager.FlushCache(255, 1);
    EXPECT_EQ(manager.GetCacheNodesInUse(), 0u);
}

TEST_F(ResourceManagerTest, PinnedResourcesSurviveFlushesUntilUnpinned)
{
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    CResource* texture = AddMade(manager, 0x0204, "t.tex", 50);
    CResource* mesh = AddMade(manager, 0x0501, "m.msh", 60);
    CResource* pinned = AddMade(manager, 0x0501, "p.msh", 70, 1);
    CResource* kept = AddMade(manager, 0x0501, "q.msh", 80, 1);
    for (CResource** r : {&texture, &mesh, &pinned, &kept}) EXPECT_EQ(manager.ReleaseResource(*r), 0);
    EXPECT_EQ(manager.GetCacheBytes(), 260u);
    EXPECT_EQ(manager.GetLRUList().size(), 2u);

    manager.FlushCache(2, 0);
    EXPECT_FALSE(manager.IsResourceLoaded("t.tex"));
    EXPECT_TRUE(manager.IsResourceLoaded("m.msh"));
    manager.FlushCache(255, 0);
    EXPECT_FALSE(manager.IsResourceLoaded("m.msh"));
    EXPECT_TRUE(manager.IsResourceLoaded("p.msh"));
    EXPECT_EQ(g_alive, 2);

    EXPECT_EQ(manager.UnpinResource("P.MSH"), 0);
    EXPECT_EQ(manager.GetLRUList().size(), 1u);
    manager.FlushCache(255, 0);
    EXPECT_FALSE(manager.IsResourceLoaded("p.msh"));
    EXPECT_TRUE(manager.IsResourceLoaded("q.msh"));
    manager.FlushCache(255, 1);
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(manager.GetCacheBytes(), 0u);
    EXPECT_EQ(CResourceManager::GetCachePoolInfo().ulFree, CResourceManager::kCachePoolSize);
}

TEST_F(ResourceManagerTest, UncachableResourcesAreDestroyedAtTheirLastRelease)
{
    WritePack("p.pak", {{"level.scene", "scene"}, {"ship.msh", "ship"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "p.pak");
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);

    CResource* scene = nullptr;
    ASSERT_EQ(manager.GetResource("level.scene", scene, nullptr, nullptr), 0);
    EXPECT_EQ(manager.ReleaseResource(scene), 0);
    EXPECT_EQ(g_alive, 0);
    EXPECT_FALSE(manager.IsResourceLoaded("level.scene"));

    manager.mucCaching = 0;
    CResource* ship = nullptr;
    ASSERT_EQ(manager.GetResource("ship.msh", ship, nullptr, nullptr), 0);
    manager.ReleaseResource(ship);
    EXPECT_EQ(g_alive, 0);
    ASSERT_EQ(manager.GetResource("ship.msh", ship, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(ship), "ship");
    manager.ReleaseResource(ship);

    // Inactive (after Shutdown) behaves the same.
    manager.mucCaching = 1;
    EXPECT_EQ(manager.Shutdown(), 0);
    ASSERT_EQ(manager.GetResource("ship.msh", ship, nullptr, nullptr), 0);
    manager.ReleaseResource(ship);
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ResourceManagerTest, TheCacheHoldsAtMost700Resources)
{
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    manager.SetCacheLimit(0xFFFFFFFFu);
    for (uint32_t i = 0; i < CResourceManager::kCachePoolSize; ++i) {
        CResource* resource = AddMade(manager, 0x0501, "r" + std::to_string(i) + ".msh", 10);
        ASSERT_EQ(manager.ReleaseResource(resource), 0);
    }
    EXPECT_EQ(CResourceManager::GetCachePoolInfo().ulFree, 0u);
    CResource* extra = AddMade(manager, 0x0501, "extra.msh", 10);
    EXPECT_EQ(manager.ReleaseResource(extra), 1);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(g_alive, 700);
    manager.FlushCache(255, 0);
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(CResourceManager::GetCachePoolInfo().ulFree, CResourceManager::kCachePoolSize);
}

TEST_F(ResourceManagerTest, AddingANameAtRestReplacesTheCachedResource)
{
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    CResource* first = AddMade(manager, 0x0501, "x.msh", 10);
    manager.ReleaseResource(first);
    EXPECT_EQ(g_alive, 1);
    CResource* second = AddMade(manager, 0x0501, "x.msh", 20);
    EXPECT_EQ(g_alive, 1);  // the cached one is gone, not leaked
    EXPECT_EQ(manager.GetCacheBytes(), 0u);
    EXPECT_EQ(manager.GetLiveBytes(), 20u);
    CResource* found = nullptr;
    ASSERT_EQ(manager.GetResource("x.msh", found, nullptr, nullptr), 0);
    EXPECT_EQ(found, second);
    manager.ReleaseResource(found);
    manager.ReleaseResource(second);
}

TEST_F(ResourceManagerTest, CachedResourcesTakeTheirDependenciesBackFromTheGivenPackage)
{
    WritePack("p.pak", {{"hull.msh", "dep:hull.tex"}, {"hull.tex", "paint"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "p.pak");
    manager.SetCacheLimit(CResourceManager::kDefaultCacheLimit);
    CPackage* package = nullptr;
    ASSERT_EQ(manager.GetPackageStore("p", package), 0);

    CResource* hull = nullptr;
    ASSERT_EQ(manager.GetResource("hull.msh", hull, nullptr, nullptr), 0);
    auto* mesh = As<CTestMesh>(hull);
    EXPECT_EQ(mesh->lastPackage, package);  // the package its item came from
    ASSERT_EQ(mesh->deps.size(), 1u);
    EXPECT_EQ(*mesh->deps[0]->GetName(), "hull.tex");

    manager.ReleaseResource(hull);
    EXPECT_TRUE(mesh->deps.empty());
    EXPECT_EQ(manager.GetLiveCount(), 0u);
    EXPECT_EQ(manager.GetCacheCount(), 2u);

    EventLog events;
    manager.AddSink(&events);
    manager.mucEvents = 1;
    ASSERT_EQ(manager.GetResource("hull.msh", hull, nullptr, package), 0);
    EXPECT_EQ(hull, mesh);
    EXPECT_EQ(hull->GetRefCount(), 1);
    EXPECT_EQ(mesh->lastPackage, package);
    EXPECT_EQ(mesh->dependencyLoads, 2);
    ASSERT_EQ(mesh->deps.size(), 1u);
    EXPECT_EQ(manager.GetLiveCount(), 2u);
    ASSERT_EQ(events.entries.size(), 2u);
    EXPECT_EQ(events.entries[0].name, "hull.tex");
    EXPECT_EQ(events.entries[1].name, "hull.msh");
    manager.RemoveSink(&events);
    manager.ReleaseResource(hull);
}

TEST_F(ResourceManagerTest, ReloadReplacesDataAndKeepsTheObjectAndItsName)
{
    WritePack("one.pak", {{"ship.msh", "old"}, {"hull.msh", "hull"}, {"t.tex", "tex"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "one.pak");
    CResource* ship = nullptr;
    CResource* hull = nullptr;
    CResource* texture = nullptr;
    ASSERT_EQ(manager.GetResource("ship.msh", ship, nullptr, nullptr), 0);
    ASSERT_EQ(manager.GetResource("hull.msh", hull, nullptr, nullptr), 0);
    ASSERT_EQ(manager.GetResource("t.tex", texture, nullptr, nullptr), 0);

    // A new pack: ship changed, hull is gone and only a default remains.
    ASSERT_EQ(manager.UnloadPackage("one"), 0);
    WritePack("two.pak", {{"ship.msh", "brand new"}, {"default.msh", "default"}, {"t.tex", "new tex"}});
    LoadedPackage(manager, "two.pak");
    const uint32_t before = manager.GetLiveBytes();

    CaptureStdout capture;
    EXPECT_EQ(manager.ReloadAllResources(5), 0);
    EXPECT_EQ(capture.Take(), "WARN:  Could not find resource \"hull.msh\". Using default \"default.msh\" instead.\n");
    EXPECT_EQ(TextOf(ship), "brand new");
    EXPECT_EQ(TextOf(hull), "default");
    EXPECT_EQ(*hull->GetName(), "hull.msh");
    EXPECT_TRUE(manager.IsResourceLoaded("hull.msh"));
    EXPECT_EQ(TextOf(texture), "tex");  // another category
    EXPECT_EQ(manager.GetLiveBytes(), before + 6 + 3);

    // A generator of another kind refuses the texture and leaves it loaded.
    EXPECT_NE(manager.LoadResourceInPlace("ship.msh", texture, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(texture), "tex");
    EXPECT_EQ(manager.LoadResourceInPlace("t.tex", texture, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(texture), "new tex");

    for (CResource** r : {&ship, &hull, &texture}) manager.ReleaseResource(*r);
}

TEST_F(ResourceManagerTest, HeapDumpListsResourcesAndTotalsByTypeName)
{
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    CaptureStdout empty;
    manager.DumpHeap();
    EXPECT_EQ(empty.Take(),
              "INFO:  \n"
              "INFO:  Resource Heap - \n"
              "INFO:  \n"
              "INFO:       The resource heap is empty.\n"
              "INFO:  \n"
              "INFO:  Memory Usage by Type:\n"
              "INFO:  \n"
              "INFO:  Summary:\n"
              "INFO:       Heap has 0 items\n"
              "INFO:       0 bytes total\n"
              "INFO:  \n");

    CResource* one = AddMade(manager, 0x0501, "one.msh", 100);
    CResource* two = AddMade(manager, 0x0501, "two.msh", 200);
    CResource* tex = AddMade(manager, 0x0204, "t.tex", 50);
    CResource* more = nullptr;
    manager.GetResource("two.msh", more, nullptr, nullptr);
    manager.GetResource("two.msh", more, nullptr, nullptr);

    CaptureStdout capture;
    manager.DumpHeap();
    std::vector<std::string> lines = Lines(capture.Take());
    ASSERT_EQ(lines.size(), 15u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 3);
    EXPECT_EQ(head, (std::vector<std::string>{"INFO:  ", "INFO:  Resource Heap - ", "INFO:  "}));
    // Resources come in table order.
    const std::set<std::string> items(lines.begin() + 3, lines.begin() + 6);
    EXPECT_EQ(items, (std::set<std::string>{"INFO:       \"one.msh\", 100 bytes, 1 ref",
                                            "INFO:       \"two.msh\", 200 bytes, 3 refs",
                                            "INFO:       \"t.tex\", 50 bytes, 1 ref"}));
    const std::vector<std::string> tail(lines.begin() + 6, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"INFO:  ", "INFO:  Memory Usage by Type:",
                                              "INFO:       Meshes : 300 bytes", "INFO:       Tex Texture : 50 bytes",
                                              "INFO:  ", "INFO:  Summary:", "INFO:       Heap has 3 items",
                                              "INFO:       350 bytes total", "INFO:  "}));
    for (CResource* r : {one, two, two, two, tex}) manager.ReleaseResource(r);
}

TEST_F(ResourceManagerTest, PackageDumpListsPackagesInSearchOrder)
{
    WritePack("low.pak", {{"x.msh", "x"}});
    WritePack("high.pak",
              {{"Package.info", "// a comment\r\nName=High\r\nname=ignored\r\nDescription=Test pack\r\npriority=70\r\n"
                                "priority=80\r\npath=msh,meshes;meshes\\old\r\npath=0x0204\r\npath=1281,x,y\r\n"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    CaptureStdout none;
    manager.DumpPackages();
    EXPECT_EQ(none.Take(), "INFO:  There are no resource packages loaded.\n");

    std::string lowName;
    ASSERT_EQ(manager.LoadPackage("low.pak", lowName, 1), 0);
    LoadedPackage(manager, "high.pak");
    CaptureStdout capture;
    manager.DumpPackages();
    EXPECT_EQ(capture.Take(),
              "INFO:  \n"
              "INFO:  Loaded packages (2 total) -\n"
              "INFO:  \n"
              "INFO:      Package \"high\"\n"
              "INFO:          Description: \"Test pack\"\n"
              "INFO:          Priority: 80\n"
              "INFO:          Filename: \"high.pak\"\n"
              "INFO:          Locked: False\n"
              "INFO:          Paths for resource ID 1281:\n"
              "INFO:              \"meshes/\"\n"
              "INFO:              \"meshes/old/\"\n"
              "INFO:  \n"
              "INFO:      Package \"low\"\n"
              "INFO:          Priority: 50\n"
              "INFO:          Filename: \"low.pak\"\n"
              "INFO:          Locked: True\n"
              "INFO:          This package has no resource paths.\n"
              "INFO:  \n");

    EXPECT_EQ(manager.UnloadPackage("low"), 1);
    EXPECT_EQ(manager.UnlockPackage("low"), 0);
    EXPECT_EQ(manager.UnloadPackage("LOW"), 0);
    EXPECT_EQ(manager.UnloadPackage("low"), 0);
    EXPECT_EQ(manager.FindPackage("low"), nullptr);
    EXPECT_EQ(manager.LockPackage("low"), 1);
}

TEST_F(ResourceManagerTest, FaultyPathLinesAreReportedAndSkipped)
{
    WritePack("p.pak", {{"Package.info", "path=zzz,dir\r\npath=9999,dir\r\npath=msh,a\r\npath=MSH,b\\\r\n"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    CaptureStdout capture;
    std::string name = "Given";
    ASSERT_EQ(manager.LoadPackage("p.pak", name, 0), 0);
    EXPECT_EQ(capture.Take(),
              "INFO:  Loading resource pakfile \"p.pak\"\n"
              "WARN:  Bad resource extension (\"zzz\") in Package.info\n"
              "ERR:   Bad resource ID (9999) in Package.info\n"
              "WARN:  Multiple paths for resource 1281 in Package.info\n");
    EXPECT_EQ(name, "given");
    const CResPackageRecord* record = manager.FindPackage("given");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->resourcePaths.size(), 1u);
    EXPECT_EQ(record->resourcePaths.at(0x0501), (std::vector<std::string>{"b/"}));
}

TEST_F(ResourceManagerTest, PackFilesThatCannotBeLoadedAreReported)
{
    WritePack("p.pak", {{"x.msh", "x"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "p.pak");

    const struct {
        const char* file;
        int32_t result;
        const char* log;
    } cases[] = {
        {"p.pak", 1, "INFO:  Loading resource pakfile \"p.pak\"\nERR:   Error opening packfile. Err = 1\n"},
        {"levels", 1, "WARN:  Attempted to load a directory package on non-Windows platform.\n"},
        {"p.PAK", 1, "WARN:  Attempted to load a directory package on non-Windows platform.\n"},
    };
    for (const auto& c : cases) {
        CaptureStdout capture;
        std::string name;
        EXPECT_EQ(manager.LoadPackage(c.file, name, 0), c.result) << c.file;
        EXPECT_EQ(capture.Take(), c.log) << c.file;
    }
    CaptureStdout capture;
    std::string name;
    EXPECT_NE(manager.LoadPackage("missing.pak", name, 0), 0);
    EXPECT_NE(capture.Take().find("ERR:   Error opening packfile. Err = "), std::string::npos);
    EXPECT_EQ(manager.GetPackageList().size(), 1u);
}

TEST_F(ResourceManagerTest, TraceReportsMissingGeneratorsAndDefaults)
{
    WritePack("p.pak", {{"default.msh", "dd"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "p.pak");

    CaptureStdout noGenerator;
    manager.TraceResource("Thing.ZZZ", 0);
    EXPECT_EQ(noGenerator.Take(),
              "INFO:  \n"
              "INFO:  Beginning trace on resource \"Thing.ZZZ\" -\n"
              "INFO:  \n"
              "INFO:      Looking up generator for extension \"zzz\"...\n"
              "ERR:       Generator not found.\n"
              "INFO:      Trace complete.\n");

    // The number wins over the extension.
    CaptureStdout byNumber;
    manager.TraceResource("gone.zzz", 0x0501);
    EXPECT_EQ(byNumber.Take(),
              "INFO:  \n"
              "INFO:  Beginning trace on resource \"gone.zzz\" -\n"
              "INFO:  \n"
              "INFO:      Looking up generator for resource type 1281...\n"
              "INFO:      Generator found. Resource type is \"Meshes\", ID = 1281\n"
              "INFO:      Beginning package iteration...\n"
              "INFO:          Processing package \"p\" (Priority = 50)\n"
              "INFO:              Searching for default ID (p)::\"gone.zzz\"...\n"
              "INFO:      This generator has no registered default resource.\n"
              "INFO:      Last chance. Trying for default resource \"Default.msh\".\n"
              "INFO:      Beginning package iteration...\n"
              "INFO:          Processing package \"p\" (Priority = 50)\n"
              "INFO:              Searching for default ID (p)::\"Default.msh\"...\n"
              "INFO:              Item found.\n");

    CaptureStdout failing;
    manager.TraceResource("gone.tex", 0);
    const std::string out = failing.Take();
    EXPECT_NE(out.find("INFO:      Last chance. Trying for default resource \"Default.tex\".\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("INFO:              Searching for default ID (p)::\"Default.tex\"...\n"
                              "ERR:       Resource manager failed to find the item.\n"))
        << out;
}

TEST_F(ResourceManagerTest, GeneratorsWithTakenNumbersOrExtensionsAreRefused)
{
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    EXPECT_EQ(manager.LoadGenerator(kMeshGeneratorID, nullptr), 1);
    EXPECT_EQ(manager.LoadGenerator(0x12345678, nullptr), 1);  // no such class
    EXPECT_EQ(manager.LoadGenerator(CBinGenerator::kClassID, "Bin; DAT"), 0);
    const CValueList* alternates = manager.FindExtensionAlternates("bin");
    ASSERT_NE(alternates, nullptr);
    ASSERT_EQ(alternates->GetCount(), 2u);
    EXPECT_EQ(alternates->GetAt(1).ToString(), "dat");
}

TEST_F(ResourceManagerTest, CleanupDestroysResourcesThatReferToEachOther)
{
    WritePack("p.pak", {{"hull.msh", "dep:hull.tex"}, {"hull.tex", "paint"}, {"a.msh", "dep:hull.tex"}});
    {
        CResourceManager manager(0);
        LoadTestGenerators(manager);
        LoadedPackage(manager, "p.pak");
        CResource* hull = nullptr;
        CResource* a = nullptr;
        ASSERT_EQ(manager.GetResource("hull.msh", hull, nullptr, nullptr), 0);
        ASSERT_EQ(manager.GetResource("a.msh", a, nullptr, nullptr), 0);
        EXPECT_EQ(g_alive, 3);
    }
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ResourceManagerTest, TheSampleDiscPackDescribesItselfAndServesItsBlob)
{
    SetHostRoot(SourceDir() / "data/disc/ZOVRNM");
    CResourceManager manager(0);
    ASSERT_EQ(manager.LoadGenerator(CBinGenerator::kClassID, nullptr), 0);
    std::string name;
    ASSERT_EQ(manager.LoadPackage("base.pak", name, 0), 0);
    EXPECT_EQ(name, "base");
    const CResPackageRecord* record = manager.FindPackage("base");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->description, "Sample disc resources");
    CResource* sample = nullptr;
    ASSERT_EQ(manager.GetResource("Sample.bin", sample, nullptr, nullptr), 0);
    auto* blob = dynamic_cast<CBinBuffer*>(sample);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetDataSize()),
              "Voskar sample binary blob\n");
    manager.ReleaseResource(sample);
}

TEST_F(ResourceManagerTest, InPlaceReloadsFollowTheAlternatesAndTheirDefaults)
{
    WritePack("tex.pak", {{"ship.tex", "first"}, {"default.tex", "default tex"}});
    CResourceManager manager(0);
    LoadTestGenerators(manager);
    LoadedPackage(manager, "tex.pak");
    manager.AddExtensionAlternates(9, "tga", "tex;tga");

    CResource* texture = nullptr;
    ASSERT_EQ(manager.GetResource("ship.tex", texture, nullptr, nullptr), 0);
    WritePack("new.pak", {{"ship.tex", "second"}});
    std::string name;
    ASSERT_EQ(manager.LoadPackage("new.pak", name, 0), 0);
    ASSERT_EQ(manager.SetPackagePriority("new", 90), 0);

    // The directory is dropped and the name read as a "tex" resource.
    EXPECT_EQ(manager.LoadResourceInPlace(" Textures/Ship.TGA", texture, nullptr, nullptr), 0);
    EXPECT_EQ(TextOf(texture), "second");
    EXPECT_EQ(*texture->GetName(), "ship.tex");

    // Nothing under the alternative: its generator's default, named as asked.
    CaptureStdout capture;
    EXPECT_EQ(manager.LoadResourceInPlace("hull.tga", texture, nullptr, nullptr), 0);
    EXPECT_EQ(capture.Take(), "WARN:  Could not find resource \"hull.tga\". Using default \"default.tex\" instead.\n");
    EXPECT_EQ(TextOf(texture), "default tex");
    EXPECT_TRUE(manager.IsResourceLoaded("ship.tex"));

    // Alternates of which none has a generator: 1, the resource untouched.
    manager.AddExtensionAlternates(9, "img", "png;bmp");
    EXPECT_EQ(manager.LoadResourceInPlace("hull.img", texture, nullptr, nullptr), 1);
    EXPECT_EQ(TextOf(texture), "default tex");
    manager.ReleaseResource(texture);
}
