#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>

#include "core/ClassMetadata.h"
#include "core/Configuration.h"
#include "core/Factory.h"
#include "engine3d/SGGameObject.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "powers/XGZenthPowerDetails.h"
#include "powers/ZenthLightning.h"
#include "powers/ZenthReflex.h"
#include "powers/ZenthShield.h"
#include "powers/ZenthShockwave.h"
#include "platform/cdvd/CdFileSystem.h"
#include "script/classes/NativeScriptClasses.h"
#include "script/classes/StdScriptObject.h"
#include "storage/CDIndex.h"
#include "storage/MemoryStore.h"
#include "weapons/Explosion.h"
#include "ClassesTestSupport.h"
#include "support/SourceTree.h"

namespace {

const char* const kRegistryKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";

// Counts what the class manager creates.
struct CreationCounter : CClassMgrEventSink {
    int created = 0;
    bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
    {
        if (event.ucKind == CClassMgrEvent::kObjectCreated) ++created;
        return true;
    }
};

using MetabaseTest = MetabaseFixture;

TEST_F(MetabaseTest, StartUpBindsTheNativeClassesAsTheDatabaseNamesThem)
{
    // Found in capitals with blanks around it.
    const CClassInfo* actor = metabase->FindClass("  CACTOR \t");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetClassID(), CActor::kClassID);
    EXPECT_EQ(actor->GetName(), "CActor");
    EXPECT_FALSE(actor->IsScripted());
    ASSERT_NE(actor->GetBaseClass(), nullptr);
    EXPECT_EQ(actor->GetBaseClass()->GetName(), "CSGGameObject");
    EXPECT_EQ(actor->GetBaseClass()->GetBaseClass(), metabase->FindClass("cgameobject"));
    auto* actorClass = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CActor::kClassID));
    EXPECT_EQ(actorClass->GetClassInfo(), actor);

    metabase.reset();
    CMetabase fresh;
    CaptureStdout capture;
    ASSERT_EQ(StartMetabase(fresh), 0);
    // The abstract root has no class object by design and binds quietly.
    EXPECT_EQ(capture.Take(),
              "INFO:  Initializing the metabase...\n"
              "INFO:  Loading default class scripts...\n");
    EXPECT_NE(fresh.FindClass("CGameObject"), nullptr);

    // Any other native class without a class object is reported, and stays
    // bound so that script classes may still derive from it.
    auto* orphan = new CClassInfo();
    orphan->SetClassID(0x7E00CC01);
    orphan->SetName("COrphan");
    orphan->SetBaseClassName("CActor");
    orphan->SetScripted(0);
    CaptureStdout again;
    ASSERT_EQ(fresh.BindClass(orphan, true), 0);
    EXPECT_EQ(again.Take(), "WARN:  Could not find factory object for class \"COrphan\" (2113981441)\n");
    EXPECT_EQ(fresh.FindClass("corphan"), orphan);
}

// One table names the classes the metabase binds and the objects their
// script classes make: every row is bound under its own ID after its base,
// and its maker makes an object of its own kind.
TEST_F(MetabaseTest, EveryNativeScriptClassIsBoundAfterItsBaseAndMakesItsOwnObjects)
{
    std::set<uint32_t> seen;
    for (const SNativeScriptClass& native : NativeScriptClasses()) {
        const CClassInfo* info = metabase->FindClass(native.name);
        ASSERT_NE(info, nullptr) << native.name;
        EXPECT_EQ(info->GetClassID(), native.classID) << native.name;
        if (const CClassInfo* base = info->GetBaseClass()) {
            EXPECT_TRUE(seen.count(base->GetClassID())) << native.name << " before its base " << base->GetName();
        }
        seen.insert(native.classID);
        EXPECT_EQ(FindNativeScriptClass(native.classID), &native);
        CGameObject* object = native.create();
        ASSERT_NE(object, nullptr) << native.name;
        // The object's class ID comes with its class record, at creation by a
        // class; its type is the script object of the row's class.
        EXPECT_NE(dynamic_cast<CScriptObjectPart*>(object), nullptr) << native.name;
        const std::string mangled = std::to_string(std::strlen(native.name)) + native.name;
        EXPECT_NE(std::string(typeid(*object).name()).find(mangled), std::string::npos)
            << native.name << " makes " << typeid(*object).name();
        delete object;
    }
    EXPECT_EQ(seen.size(), NativeScriptClasses().size());
    EXPECT_EQ(FindNativeScriptClass(CCamera::kClassID), nullptr);
}

TEST_F(MetabaseTest, ClassIDsFollowTheOrderOfTheClassFilesOfALibrary)
{
    ClassInfoRecorder events;
    metabase->AddSink(&events);
    std::vector<PackWriterItem> items = Items("class A CActor\nitem a.q8tn\nclass B A\nitem b.Q8TN\n");
    items.push_back({"c.txt", ClassFileBytes("class C CActor\n")});
    WriteLibrary("lib.pak", items);
    ASSERT_EQ(Load("LIB.pak"), 0);
    EXPECT_EQ(IDOf("a"), 226000u);
    EXPECT_EQ(IDOf("B"), 226001u);
    EXPECT_EQ(metabase->FindClass("C"), nullptr);
    EXPECT_EQ(events.log, (std::vector<std::string>{"0 A", "0 B"}));
    const CClassInfo* b = metabase->FindClass("b");
    EXPECT_EQ(b->GetOrigin(), CClassInfo::kOriginClassFile);
    EXPECT_EQ(b->GetSourcePath(), "lib");
    EXPECT_TRUE(b->IsScripted());
    EXPECT_EQ(b->GetNativeClassID(), CActor::kClassID);
    // Registered with the database under their bases.
    EXPECT_EQ(db->GetBaseClassID(226001), 226000u);
    EXPECT_EQ(db->GetBaseClassID(226000), CActor::kClassID);
    std::string name;
    bool isAbstract = true, isScript = false;
    CClassInfo* info = nullptr;
    ASSERT_EQ(db->GetClassInfo(226001, name, isAbstract, isScript, &info), 0);
    EXPECT_EQ(name, "B");
    EXPECT_TRUE(isScript);
    EXPECT_EQ(info, b);
    // Released after the load; a library that is not there answers 1.
    EXPECT_EQ(metabase->FindLibrary("lib"), nullptr);
    EXPECT_EQ(Load("missing.pak"), 1);
    metabase->RemoveSink(&events);
}

TEST_F(MetabaseTest, AClassWaitsForABaseDefinedLaterThenIsAdopted)
{
    // Later in the same library.
    WriteLibrary("later.pak", "class CKid CDad\nclass CDad CActor\n");
    ASSERT_EQ(Load("later.pak"), 0);
    EXPECT_EQ(metabase->FindClass("CKid")->GetBaseClass(), metabase->FindClass("CDad"));
    EXPECT_EQ(db->GetBaseClassID(IDOf("CKid")), IDOf("CDad"));
    EXPECT_NE(dynamic_cast<CStdScriptObject<CActor>*>(Create("CKid", "k")), nullptr);

    // In a later library, after the defaults were resolved.
    WriteLibrary("child.pak", "class CChild CParent\nvar size int32 3\n");
    WriteLibrary("parent.pak", "class CParent CActor\nvar size int32 1\nvar mass int32 7\n");
    ASSERT_EQ(Load("child.pak"), 0);
    CClassInfo* child = metabase->FindClass("CChild");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(metabase->IsWaitingForBase(child));
    EXPECT_EQ(child->GetBaseClass(), nullptr);
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CChild", nullptr), nullptr);
    metabase->RebindScriptClasses();
    CScriptClass* childClass = metabase->FindScriptClass("CChild");
    EXPECT_FALSE(childClass->IsStale());

    ASSERT_EQ(Load("parent.pak"), 0);
    EXPECT_FALSE(metabase->IsWaitingForBase(child));
    EXPECT_EQ(child->GetBaseClass(), metabase->FindClass("CParent"));
    EXPECT_EQ(db->GetBaseClassID(child->GetClassID()), IDOf("CParent"));
    EXPECT_TRUE(childClass->IsStale());
    auto* object = dynamic_cast<CGameObject*>(Create("CChild", "kid"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetProperty("size").AsLong(), 3);
    EXPECT_EQ(object->GetProperty("mass").AsLong(), 7);
}

TEST_F(MetabaseTest, AClassReadAgainKeepsItsIDAndItsObjectsSeeTheNewDefaults)
{
    WriteLibrary("one.pak", "class CShip CActor\nvar speed int32 1\nclass CFighter CShip\n");
    WriteLibrary("two.pak", "class CShip CActor\nvar speed int32 2\n");
    ASSERT_EQ(Load("one.pak"), 0);
    auto* before = dynamic_cast<CGameObject*>(Create("CFighter", "f1"));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetProperty("speed").AsLong(), 1);
    ClassInfoRecorder events;
    metabase->AddSink(&events);
    ASSERT_EQ(Load("two.pak"), 0);
    metabase->RemoveSink(&events);
    EXPECT_EQ(events.log, (std::vector<std::string>{"1 CShip"}));
    EXPECT_EQ(IDOf("CShip"), 226000u);
    EXPECT_EQ(db->FindObjectByName("f1"), before);  // same base: objects stay
    EXPECT_EQ(metabase->FindClass("CFighter")->GetBaseClass(), metabase->FindClass("CShip"));
    auto* after = dynamic_cast<CGameObject*>(Create("CFighter", "f2"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetProperty("speed").AsLong(), 2);
    EXPECT_EQ(before->GetProperty("speed").AsLong(), 2);
}

TEST_F(MetabaseTest, VariablesFlaggedAsCatalogTextsTakeTheirItemsTextWhenTheClassIsRead)
{
    const std::string classes = "class CTalker CActor\n"
                                "var greeting text GREET flags 1\n"
                                "var key text GREET\n"
                                "var unknown text NOSUCH flags 1\n"
                                "var other text SILENT flags 3\n";
    WriteLibrary("talk.pak", classes);
    auto text = [this](const char* className, const char* variable) {
        CValue value;
        EXPECT_EQ(metabase->GetClassVariable(className, variable, value), 0) << variable;
        return value.ToString();
    };
    {
        ClassCatalogs catalogs(host, "greet,Hello there,,0,0,0,100,0,0,0,0,0\n"
                                     "silent,,,0,0,0,100,0,0,0,0,0\n");
        EXPECT_EQ(metabase->GetCatalogManager(), catalogs.catalogs);
        ASSERT_EQ(Load("talk.pak"), 0);
        EXPECT_EQ(text("CTalker", "greeting"), "Hello there");
        EXPECT_EQ(text("CTalker", "key"), "GREET");
        EXPECT_EQ(text("CTalker", "unknown"), "");
        EXPECT_EQ(text("CTalker", "other"), "");
        // Read again, as a class file read twice: the texts are read afresh.
        ASSERT_EQ(Load("talk.pak"), 0);
        EXPECT_EQ(text("CTalker", "greeting"), "Hello there");
    }
    // The manager is withdrawn and gone: the metabase never answers it
    // again, and a class read now keeps its keys.
    EXPECT_EQ(metabase->GetCatalogManager(), nullptr);
    WriteLibrary("quiet.pak", "class CQuiet CActor\nvar greeting text GREET flags 1\n");
    ASSERT_EQ(Load("quiet.pak"), 0);
    EXPECT_EQ(text("CQuiet", "greeting"), "GREET");
}

TEST_F(MetabaseTest, ABaseChangeDestroysTheObjectsOfTheClassAndItsDerivedClasses)
{
    WriteLibrary("one.pak", "class CShip CActor\nclass CFighter CShip\n");
    WriteLibrary("two.pak", "class CShip CSGGameObject\n");
    ASSERT_EQ(Load("one.pak"), 0);
    ASSERT_NE(Create("CShip", "s1"), nullptr);
    ASSERT_NE(Create("CFighter", "f1"), nullptr);
    ASSERT_NE(Create("CActor", "plain"), nullptr);
    CaptureStdout capture;
    ASSERT_EQ(metabase->LoadClassLibraries("two.pak", true, true), 0);
    EXPECT_EQ(capture.Take(),
              "WARN:  The base class of \"CShip\" has been changed from \"CActor\" to \"CSGGameObject\".\n"
              "WARN:  Removing all Game Objects of this type.\n");
    EXPECT_EQ(db->FindObjectByName("s1"), nullptr);
    EXPECT_EQ(db->FindObjectByName("f1"), nullptr);
    EXPECT_NE(db->FindObjectByName("plain"), nullptr);
    EXPECT_EQ(db->GetBaseClassID(226000), CSGGameObject::kClassID);
    EXPECT_EQ(metabase->FindClass("CShip")->GetBaseClass(), metabase->FindClass("CSGGameObject"));
    CZOVObject* ship = Create("CShip", "s2");
    EXPECT_NE(dynamic_cast<CStdScriptObject<CSGGameObject>*>(ship), nullptr);
    EXPECT_FALSE(ship->IsKindOf(CActor::kClassID));
}

TEST_F(MetabaseTest, HeadersAndVersionsAreChecked)
{
    const std::vector<uint8_t> good = ClassFileBytes("class CShip CActor\n");
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> otherCase = good;
    otherCase[0] = 'b';
    std::vector<uint8_t> major6 = good, major5 = good, filler = good;
    major6[21] = 0x5A;
    major6[22] = 6;
    major5[22] = 5;
    filler[21] = 0xFF;
    const Case cases[] = {
        {"header in other case", otherCase, 1},
        {"major version 6", major6, 1},
        {"major version 5", major5, 0},
        {"any filler byte", filler, 0},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 10), 1},
    };
    for (const Case& c : cases) {
        CMetabase fresh;
        {
            CaptureStdout quiet;
            StartMetabase(fresh);
        }
        CMemoryStore store(const_cast<uint8_t*>(c.bytes.data()), static_cast<uint32_t>(c.bytes.size()), true);
        CClassInfo* read = nullptr;
        EXPECT_EQ(fresh.ReadClassFile(store, read), c.result) << c.label;
        EXPECT_EQ(read != nullptr, c.result == 0) << c.label;
    }
    // A file that is no class file is refused with a word; the next is read.
    WriteLibrary("bad.pak", {{"a.q8tn", major6}, {"b.q8tn", ClassFileBytes("class CLater CActor\n")}});
    CaptureStdout capture;
    EXPECT_EQ(metabase->LoadClassLibraries("bad.pak", true, true), 1);
    EXPECT_EQ(capture.Take(), "WARN:  Class library \"bad\" (bad.pak): class file \"a.q8tn\" is skipped: its version "
                              "6.0 is newer than this program reads.\n");
    EXPECT_NE(metabase->FindClass("CLater"), nullptr);
}

// A damaged library is named with what is wrong with it; a damaged class
// file is named with its library, and the classes that read whole are kept.
TEST_F(MetabaseTest, DamagedLibrariesAndClassFilesAreNamedAndTheWholeClassesKept)
{
    const std::vector<PackWriterItem> items = {{"a.q8tn", ClassFileBytes("class CFirst CActor\n")},
                                               {"b.q8tn", ClassFileBytes("class CSecond CActor\n")}};
    std::vector<uint8_t> whole;
    ASSERT_TRUE(BuildPackFile(items, {}, whole));
    std::vector<uint8_t> countAll = whole;
    for (size_t i = 29; i < 33; ++i) countAll[i] = 0xFF;  // the item count, after the magic and 12 header bytes
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* why;
    } libraries[] = {
        {"empty", {}, "it is empty"},
        {"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2), "it is not a whole pack file"},
        {"random", PatternBytes(400, 7), "it is not a whole pack file"},
        {"count 0xFFFFFFFF", countAll, "it is not a whole pack file"},
    };
    for (const auto& c : libraries) {
        host.WriteFile("lib.pak", c.bytes);
        CaptureStdout capture;
        EXPECT_EQ(metabase->LoadClassLibraries("lib.pak", true, true), 1) << c.label;
        const std::string log = capture.Take();
        EXPECT_EQ(log.rfind(std::string("WARN:  Class library \"lib.pak\" is refused: ") + c.why, 0), 0u)
            << c.label << ": " << log;
        EXPECT_EQ(metabase->FindClass("CFirst"), nullptr) << c.label;
    }

    WriteLibrary("mixed.pak", {{"a.q8tn", PatternBytes(300, 3)},
                               {"b.q8tn", ClassFileBytes("class CWhole CActor\n")},
                               {"c.q8tn", {}}});
    CaptureStdout capture;
    EXPECT_EQ(metabase->LoadClassLibraries("mixed.pak", true, true), 1);
    const std::string log = capture.Take();
    EXPECT_NE(log.find("WARN:  Class library \"mixed\" (mixed.pak): class file \"a.q8tn\" is skipped: it is not a "
                       "class file (no class-file header).\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("WARN:  Class library \"mixed\" (mixed.pak): class file \"c.q8tn\" is skipped: "), std::string::npos)
        << log;
    EXPECT_NE(metabase->FindClass("CWhole"), nullptr);
}

TEST_F(MetabaseTest, ClassesWithBlankNamesAreRefused)
{
    // The writer refuses such names: the name's bytes are blanked after.
    std::vector<uint8_t> blank = ClassFileBytes("class QQ CActor\n");
    const auto name = std::search(blank.begin(), blank.end(), std::begin("QQ"), std::begin("QQ") + 2);
    ASSERT_NE(name, blank.end());
    name[0] = ' ';
    name[1] = '\t';
    WriteLibrary("blank.pak", {{"a.q8tn", blank}, {"b.q8tn", ClassFileBytes("class CAfter CActor\n")}});
    {
        CaptureStdout capture;
        ASSERT_EQ(metabase->LoadClassLibraries("blank.pak", true, true), 0);
        // The name is the file's text: its tab is shown escaped.
        EXPECT_EQ(capture.Take(), "WARN:  A class file names a class with a blank name (\" \\t\"); the class is "
                                  "ignored.\nWARN:  Class library \"blank\" (blank.pak): class file \"a.q8tn\" is "
                                  "skipped: its class has a blank name.\n");
    }
    EXPECT_EQ(metabase->FindClass(" \t"), nullptr);
    EXPECT_EQ(metabase->FindClass(""), nullptr);
    EXPECT_EQ(Create("", "nameless"), nullptr);
    EXPECT_EQ(Create(" ", "nameless"), nullptr);
    EXPECT_NE(metabase->FindClass("CAfter"), nullptr);
}

TEST_F(MetabaseTest, LibrariesAreLookedForInTheClassLibsDirectoriesInOrder)
{
    host.WriteFile("ZOV.REG", std::string("REGEDIT4\n[HKEY_LOCAL_MACHINE\\") + kRegistryKey +
                                  "]\n\"ClassLibs\"=\"dirA;dirB/\"\n");
    CConfiguration config(kRegistryKey, kRegistryKey);
    {
        CaptureStdout quiet;
        EXPECT_EQ(metabase->ReadConfiguration(), 0);
    }
    EXPECT_EQ(metabase->GetLibraryDirectories(), (std::vector<std::string>{"dirA", "dirB/"}));

    // None there: the last candidate is tried and fails.
    EXPECT_EQ(metabase->OpenLibrary("Common.pak", true), nullptr);
    WriteLibrary("dirB/Common.pak", "class CFromB CActor\n");
    CClassLibraryRecord* record = metabase->OpenLibrary("Common.pak", true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->path, "dirb/common.pak");
    EXPECT_EQ(record->title, "common");
    // Open already: found again with reuse, refused without.
    EXPECT_EQ(metabase->OpenLibrary("other/COMMON.pak", true), record);
    EXPECT_EQ(metabase->OpenLibrary("Common.pak", false), nullptr);
    metabase->ReleaseLibrary("Common");
    EXPECT_EQ(metabase->FindLibrary("common"), nullptr);

    WriteLibrary("dirA/Common.pak", "class CFromA CActor\n");
    ASSERT_EQ(metabase->LoadClassLibraries("Common.pak", false, true), 0);
    EXPECT_NE(metabase->FindClass("CFromA"), nullptr);
    EXPECT_EQ(metabase->FindClass("CFromB"), nullptr);
    record = metabase->FindLibrary("common");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->path, "dira/common.pak");
    EXPECT_EQ(record->useCount, 1u);
    metabase->ReleaseLibrary("common");
    EXPECT_EQ(metabase->FindLibrary("common"), nullptr);
}

TEST_F(MetabaseTest, ClassVariablesComeFromTheClassOrItsBases)
{
    WriteLibrary("lib.pak", "class CShip CActor\nvar Hull int32 100\nclass CFighter CShip\nvar wing text left\n");
    ASSERT_EQ(Load("lib.pak"), 0);
    CValue value("untouched");
    EXPECT_EQ(metabase->GetClassVariable(" cfighter ", "Hull", value), 0);
    EXPECT_EQ(value.AsLong(), 100);
    value = CValue("untouched");
    EXPECT_EQ(metabase->GetClassVariable("CFighter", "hull", value), 1);  // names are exact
    EXPECT_EQ(metabase->GetClassVariable("CUnknown", "Hull", value), 1);
    EXPECT_EQ(metabase->GetClassVariable("CShip", "wing", value), 1);
    EXPECT_EQ(value.ToString(), "untouched");
}

// The items with every run of one name's bytes replaced by another name of
// the same length: class files classtool would refuse to write.
std::vector<PackWriterItem> Renamed(std::vector<PackWriterItem> items, const std::string& from, const std::string& to)
{
    for (PackWriterItem& item : items)
        for (auto at = std::search(item.data.begin(), item.data.end(), from.begin(), from.end()); at != item.data.end();
             at = std::search(at, item.data.end(), from.begin(), from.end()))
            at = std::copy(to.begin(), to.end(), at);
    return items;
}

// Class files are outside input: a base that would make a class its own
// ancestor is refused, and every walk up a chain ends.
TEST_F(MetabaseTest, BaseLinksThatWouldCloseACycleAreRefused)
{
    WriteLibrary("self.pak", Renamed(Items("class CSelf CSelx\nvar x int32 1\n"), "CSelx", "cself"));
    CaptureStdout capture;
    ASSERT_EQ(metabase->LoadClassLibraries("self.pak", true, true), 0);
    EXPECT_EQ(capture.Take(),
              "WARN:  The base class \"cself\" of \"CSelf\" would make the class its own base; the class waits for its "
              "base.\n");
    CClassInfo* self = metabase->FindClass("CSelf");
    EXPECT_EQ(self->GetBaseClass(), nullptr);
    EXPECT_TRUE(metabase->IsWaitingForBase(self));
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CSelf", nullptr), nullptr);

    // Two classes naming each other: the second to be bound cannot adopt
    // the first.
    std::vector<PackWriterItem> pair = Items("class CA CB\n");
    for (PackWriterItem& item : Items("class CB CA\n")) pair.push_back(std::move(item));
    WriteLibrary("pair.pak", pair);
    ASSERT_EQ(Load("pair.pak"), 0);
    CClassInfo* a = metabase->FindClass("CA");
    CClassInfo* b = metabase->FindClass("CB");
    EXPECT_EQ(b->GetBaseClass(), a);
    EXPECT_EQ(a->GetBaseClass(), nullptr);
    EXPECT_TRUE(metabase->IsWaitingForBase(a));
    EXPECT_EQ(b->GetNativeClassID(), 0u);
    EXPECT_EQ(b->FindVariable("none"), nullptr);

    // A class read again under a base derived from it.
    WriteLibrary("chain.pak", "class CTop CActor\nclass CLow CTop\n");
    WriteLibrary("loop.pak", "class CTop CLow\n");
    ASSERT_EQ(Load("chain.pak"), 0);
    ASSERT_EQ(Load("loop.pak"), 0);
    CClassInfo* top = metabase->FindClass("CTop");
    EXPECT_EQ(top->GetBaseClass(), nullptr);
    EXPECT_TRUE(metabase->IsWaitingForBase(top));
    EXPECT_EQ(db->GetBaseClassID(top->GetClassID()), 0u);
    CZOVObject* low = GetClassManager()->CreateObjectByName("CLow", nullptr);
    EXPECT_EQ(low, nullptr);
    metabase->RebindScriptClasses();
}

// A details class ID creates only a details record; an ID naming any other
// class creates nothing and the class is read without details.
class CTestDetails : public CClassInfoDetails {
public:
    static constexpr uint32_t kClassID = 4343;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }
    CMetadataEntity* Clone() const override { return new CTestDetails(); }
    int32_t Write(CStorage& storage) const override { return storage.Write("d", 2); }
    int32_t Read(CStorage& storage, uint8_t, uint8_t) override { return storage.ReadLine(text); }
    std::string text;
};

std::vector<uint8_t> WithDetails(std::vector<uint8_t> bytes, uint32_t detailsID)
{
    bytes.resize(bytes.size() - 4);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(detailsID >> shift));
    bytes.push_back('d');
    bytes.push_back(0);
    return bytes;
}

TEST_F(MetabaseTest, ADetailsIDCreatesOnlyADetailsRecord)
{
    CStdObjectFactory<CTestDetails, CTestDetails::kClassID> detailsFactory("CTestDetails", "CClassInfoDetails");
    detailsFactory.AddCategory(CClassInfoDetails::kCategory);
    CreationCounter counter;
    GetClassManager()->AddSink(&counter);
    const std::vector<uint8_t> plain = ClassFileBytes("class CShip CActor\n");
    WriteLibrary("lib.pak", {{"a.q8tn", WithDetails(plain, CActor::kClassID)},
                             {"b.q8tn", WithDetails(ClassFileBytes("class CBoat CActor\n"), CTestDetails::kClassID)}});
    ASSERT_EQ(Load("lib.pak"), 0);
    GetClassManager()->RemoveSink(&counter);
    EXPECT_EQ(counter.created, 1);
    EXPECT_EQ(metabase->FindClass("CShip")->GetDetails(), nullptr);
    auto* details = dynamic_cast<CTestDetails*>(metabase->FindClass("CBoat")->GetDetails());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text, "d");
}

TEST_F(MetabaseTest, AClassFileCutInsideItsRecordChangesNothing)
{
    const std::vector<uint8_t> full = ClassFileBytes("class CShip CActor\nvar speed int32 5\n");
    const std::vector<uint8_t> cut(full.begin(), full.end() - 6);
    WriteLibrary("cut.pak", {{"a.q8tn", cut}, {"b.q8tn", ClassFileBytes("class CBoat CActor\n")}});
    CaptureStdout capture;
    ASSERT_EQ(metabase->LoadClassLibraries("cut.pak", true, true), 0);
    EXPECT_EQ(capture.Take(), "WARN:  Class library \"cut\" (cut.pak): class file \"a.q8tn\" is skipped: its class "
                              "record ends early or holds a value out of range.\n");
    EXPECT_EQ(metabase->FindClass("CShip"), nullptr);
    EXPECT_EQ(IDOf("CBoat"), 226000u);

    // Read again from a cut file: the class keeps what it had.
    WriteLibrary("ship.pak", {{"a.q8tn", full}});
    ASSERT_EQ(Load("ship.pak"), 0);
    const std::vector<uint8_t> changed = ClassFileBytes("class CShip CSGGameObject\nvar speed int32 9\n");
    WriteLibrary("again.pak", {{"a.q8tn", std::vector<uint8_t>(changed.begin(), changed.end() - 3)}});
    ASSERT_EQ(Load("again.pak"), 0);
    CValue speed;
    EXPECT_EQ(metabase->GetClassVariable("CShip", "speed", speed), 0);
    EXPECT_EQ(speed.AsLong(), 5);
    EXPECT_EQ(metabase->FindClass("CShip")->GetBaseClassName(), "CActor");
    EXPECT_EQ(IDOf("CShip"), 226001u);
}

// A class file cannot redefine a class of the program, bound or not.
TEST_F(MetabaseTest, ClassFilesCannotRedefineTheProgramsClasses)
{
    WriteLibrary("lib.pak", "class cactor CGameObject\nclass CCamera CActor\nclass CShip CActor\n");
    CaptureStdout capture;
    ASSERT_EQ(metabase->LoadClassLibraries("lib.pak", true, true), 0);
    const std::string log = capture.Take();
    EXPECT_NE(log.find("The class \"cactor\" is defined by the program"), std::string::npos) << log;
    EXPECT_NE(log.find("class file \"ccamera.q8tn\" is skipped"), std::string::npos) << log;
    EXPECT_FALSE(metabase->FindClass("CActor")->IsScripted());
    EXPECT_EQ(metabase->FindClass("CActor")->GetBaseClassName(), "CSGGameObject");
    EXPECT_EQ(metabase->FindClass("CCamera"), nullptr);
    EXPECT_EQ(IDOf("CShip"), 226000u);
    CZOVObject* camera = GetClassManager()->CreateObjectByName("CCamera", nullptr);
    EXPECT_NE(dynamic_cast<CCamera*>(camera), nullptr);
    GetClassManager()->DestroyObject(camera);
}

TEST_F(MetabaseTest, ClosingForgetsTheClassesWaitingForABase)
{
    WriteLibrary("child.pak", "class CChild CParent\n");
    WriteLibrary("parent.pak", "class CParent CActor\n");
    ASSERT_EQ(Load("child.pak"), 0);
    metabase->Close();
    {
        CaptureStdout quiet;
        StartMetabase(*metabase);
    }
    ASSERT_EQ(Load("parent.pak"), 0);
    EXPECT_EQ(metabase->FindClass("CChild"), nullptr);
    EXPECT_EQ(IDOf("CParent"), 226001u);  // IDs are not reused
}

// The class library of the generated sample disc, started as the game
// starts it.
class MetabaseSampleDisc : public testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path disc = SourceDir() / "data/disc";
        ASSERT_TRUE(std::filesystem::exists(disc / "ZOVRNM/CLASSES/COMMON.PAK")) << "run `make disc` first";
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetStorageMedium(kMediumCD);
        SetDiscRoot(disc);
        UnloadCDIndex();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        config = std::make_unique<CConfiguration>(kRegistryKey, kRegistryKey);
        metabase = std::make_unique<CMetabase>();
        CaptureStdout capture;
        ASSERT_EQ(StartMetabase(*metabase), 0);
        capture.Take();
    }
    void TearDown() override
    {
        metabase.reset();
        config.reset();
        CAbsGameObjectDB::DeleteGOD();
    }

    std::unique_ptr<CConfiguration> config;
    std::unique_ptr<CMetabase> metabase;
};

TEST_F(MetabaseSampleDisc, StartUpBindsTheSampleCommonLibraryThroughClassLibs)
{
    EXPECT_EQ(metabase->GetLibraryDirectories(), (std::vector<std::string>{"classes"}));
    EXPECT_EQ(metabase->FindLibrary("common"), nullptr);  // released after the load
    const CClassInfo* beacon = metabase->FindClass("CBeacon");
    const CClassInfo* marker = metabase->FindClass("CMarker");
    const CClassInfo* distress = metabase->FindClass("CDistressBeacon");
    ASSERT_NE(beacon, nullptr);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(distress, nullptr);
    EXPECT_EQ(beacon->GetClassID(), 226000u);
    EXPECT_EQ(beacon->GetSourcePath(), "common");
    EXPECT_EQ(beacon->GetNativeClassID(), CActor::kClassID);
    EXPECT_EQ(marker->GetNativeClassID(), CSGGameObject::kClassID);
    EXPECT_EQ(distress->GetBaseClass(), beacon);
    CValue value;
    ASSERT_EQ(metabase->GetClassVariable("CDistressBeacon", "blinkrate", value), 0);
    EXPECT_FLOAT_EQ(value.AsFloat(), 4.0f);
    ASSERT_EQ(metabase->GetClassVariable("CBeacon", "blinkrate", value), 0);
    EXPECT_FLOAT_EQ(value.AsFloat(), 1.5f);
    EXPECT_FALSE(metabase->FindScriptClass("CDistressBeacon")->IsStale());
    CGOBCreateArgs args("sos");
    auto* object = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CDistressBeacon", &args));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetProperty("transparency").AsULong(), 200u);
    EXPECT_EQ(object->GetProperty("label").ToString(), "Distress beacon");

    // The beacon's detail record: its model and its one weapon group,
    // whose weapon class carries two weapon properties.
    const auto* beaconDetails = dynamic_cast<const CXGClassDetails*>(beacon->GetDetails());
    ASSERT_NE(beaconDetails, nullptr);
    EXPECT_EQ(beaconDetails->GetModelName(), "bomblet.pmdl");
    ASSERT_EQ(beaconDetails->GetWeaponList().size(), 1u);
    const XGWeaponGroupSpec& group = beaconDetails->GetWeaponList()[0];
    EXPECT_EQ(group.name, "flares");
    ASSERT_EQ(group.entries.size(), 1u);
    EXPECT_EQ(group.entries[0].partName, "top");
    const CClassInfo* flare = metabase->FindClass(group.entries[0].weaponClassName);
    ASSERT_NE(flare, nullptr);
    const auto* flareDetails = dynamic_cast<const CXGWeaponDetails*>(flare->GetDetails());
    ASSERT_NE(flareDetails, nullptr);
    ASSERT_EQ(flareDetails->GetProperties().size(), 2u);
    EXPECT_EQ(flareDetails->GetProperties().at("damage")->GetDefaultValue().ToString(), "5,8,12");
    EXPECT_FLOAT_EQ(flareDetails->GetProperties().at("velocitymag")->GetDefaultValue().AsFloat(), 300.0f);
}

TEST_F(MetabaseSampleDisc, TheSampleFireballIsAnExplosionScriptClassWithItsOwnModel)
{
    const CClassInfo* fireball = metabase->FindClass("CFireball");
    ASSERT_NE(fireball, nullptr);
    EXPECT_EQ(fireball->GetNativeClassID(), CExplosion::kClassID);
    const auto* details = dynamic_cast<const CXGClassDetails*>(fireball->GetDetails());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->GetModelName(), "bomblet.pmdl");
    CGOBCreateArgs args("boom");
    auto* explosion = dynamic_cast<CExplosion*>(GetClassManager()->CreateObjectByName("CFireball", &args));
    ASSERT_NE(explosion, nullptr);
    EXPECT_FLOAT_EQ(explosion->GetProperty("duration").AsFloat(), 2.0f);
    EXPECT_NEAR(explosion->GetProperty("xexpansion").AsFloat(), 3.0f, 0.01f);
    const CClassInfo* wreckage = metabase->FindClass("CWreckage");
    ASSERT_NE(wreckage, nullptr);
    EXPECT_EQ(wreckage->GetNativeClassID(), CActor::kClassID);
    const auto* wreckageDetails = dynamic_cast<const CXGClassDetails*>(wreckage->GetDetails());
    ASSERT_NE(wreckageDetails, nullptr);
    EXPECT_EQ(wreckageDetails->GetModelName(), "debris.pmdl");
}

TEST_F(MetabaseSampleDisc, TheSampleFighterCarriesTheLightningAndTheReflexPowers)
{
    // The player's fighter adds only its HUD page to the sample craft, whose
    // record it carries: the nearest record up its chain is the one it flies with.
    const CClassInfo* fighter = metabase->FindClass("CSampleFighter");
    ASSERT_NE(fighter, nullptr);
    const CXGClassDetails* details = nullptr;
    for (const CClassInfo* link = fighter; link && !details; link = link->GetBaseClass())
        details = dynamic_cast<const CXGClassDetails*>(link->GetDetails());
    ASSERT_NE(details, nullptr);
    // Each bundle's powers, "standard" and "perfect", by the native class its power class names.
    std::vector<std::pair<std::string, uint32_t>> powers;
    for (const XGZenthBundleSpec& bundle : details->GetZenthPowerList())
        for (const XGZenthPowerPair& pair : bundle.powers) {
            CClassInfo* powerClass = metabase->FindClass(pair.className);
            auto* powerDetails =
                powerClass ? dynamic_cast<CXGZenthPowerDetails*>(powerClass->GetDetails()) : nullptr;
            powers.emplace_back(pair.key, powerDetails ? powerDetails->GetPowerClass() : 0u);
        }
    using Power = std::pair<std::string, uint32_t>;
    EXPECT_EQ(powers, (std::vector<Power>{{"standard", CZenthLightning::kClassID},
                                          {"perfect", CZenthLightning::kClassID},
                                          {"standard", CZenthReflex::kClassID},
                                          {"perfect", CZenthReflex::kClassID},
                                          {"standard", CZenthShield::kClassID},
                                          {"perfect", CZenthShield::kClassID},
                                          {"standard", CZenthShockwave::kClassID},
                                          {"perfect", CZenthShockwave::kClassID}}));
}

}  // namespace
